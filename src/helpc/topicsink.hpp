// Where the RTF reader hands the topics of a project, one piece after the
// other: the help-file writer, or a test's record of the calls.
//
// The order of the calls: for every RTF file beginFile, and for every topic
// beginTopic, its paragraphs and rows, endTopic. A paragraph is its pieces
// (text, fonts, breaks, tabs, hotspots, pictures, context strings and
// keywords at their places) closed by endParagraph with its formatting. A
// row is beginRow, then for every cell its paragraphs, the last closed by
// endCell instead of endParagraph, then endRow.
#pragma once

#include <string>
#include <string_view>

#include "helpc/model.hpp"

namespace helpc {

// The slots of slotFont: enough that the looks of a document seldom share
// one; a slot is named by a byte.
constexpr unsigned kFontSlotBits = 8;
constexpr unsigned kFontSlots = 1u << kFontSlotBits;

class TopicSink {
public:
    virtual ~TopicSink() = default;

    // The RTF file whose topics follow, as the project names it.
    virtual void beginFile(const std::string& rtfFile) = 0;

    virtual void beginTopic(const TopicStart& topic) = 0;
    virtual void endTopic() = 0;

    // A context string or a keyword at the current place of the topic.
    virtual void context(const std::string& name, const Place& place) = 0;
    virtual void keyword(const std::string& keyword, const Place& place) = 0;

    // The pieces of a paragraph.
    virtual void font(const Font& font) = 0;          // the font of the text that follows
    // The font of the text that follows, from a reader that keeps the fonts
    // it hands on in kFontSlots slots: fresh when the slot holds a font it
    // did not hold before (the first time it is named, always). A sink that
    // keeps what it made of each slot's font looks a font up once per
    // change; the others take it as font(font).
    virtual void slotFont(const Font& font, unsigned slot, bool fresh) {
        (void)slot;
        (void)fresh;
        this->font(font);
    }
    virtual void text(std::string_view text) = 0;     // ANSI bytes, no NUL
    virtual void lineBreak() = 0;                     // \line
    virtual void tab() = 0;                           // \tab
    virtual void nonBreakingSpace() = 0;              // \~
    virtual void nonBreakingHyphen() = 0;             // \_
    virtual void beginHotspot(const Hotspot& hotspot) = 0;
    virtual void endHotspot() = 0;
    virtual void picture(const PictureRef& picture) = 0;
    virtual void endParagraph(const ParagraphFormat& format) = 0;

    // Table rows.
    virtual void beginRow(const RowFormat& row) = 0;
    virtual void endCell(const ParagraphFormat& lastParagraph) = 0;
    virtual void endRow() = 0;
};

}  // namespace helpc
