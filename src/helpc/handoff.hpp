// The hand-off between the RTF reader and the help-file writer: the reader
// reads on a thread of its own, and every call it makes of its TopicSink and
// its Messages is passed on, in the order made, to the writer and the run's
// messages on the calling thread, so that the writer makes its records
// while the reader reads on. The calls go as bytes in pieces, a bounded
// number of them on their way at once: what the hand-off keeps does not
// grow with the text.
//
// Every message of the reading goes the same way (the reader's, and those
// of the compilation between its files), so that the messages come out in
// the order a run on one thread gives. Without a thread of its own (the
// plain build, or a machine of one core) the reading makes its calls of the
// writer and the messages itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "helpc/hlpbytes.hpp"
#include "helpc/model.hpp"
#include "helpc/pipe.hpp"
#include "helpc/topicsink.hpp"
#include "platform/blocks.hpp"

namespace helpc {

class HandOff final : public TopicSink, public Messages {
public:
    // What a reading does with the sink and the messages it is given; false
    // when it ends in a fatal fault.
    using Reading = std::function<bool(TopicSink& sink, Messages& messages)>;

    // The sink and the messages are the caller's and outlive the hand-off.
    HandOff(TopicSink& sink, Messages& messages);
    HandOff(const HandOff&) = delete;
    HandOff& operator=(const HandOff&) = delete;

    // Does the reading, on a thread of its own where ownThread, its calls
    // passed on here; returns what the reading returns, once every call is
    // passed on. A failure of either side (running out of memory) ends
    // both and is thrown here.
    bool run(const Reading& reading, bool ownThread);

    void beginFile(const std::string& rtfFile) override;
    void beginTopic(const TopicStart& topic) override;
    void endTopic() override;
    void context(const std::string& name, const Place& place) override;
    void keyword(const std::string& keyword, const Place& place) override;
    void font(const Font& font) override;
    void slotFont(const Font& font, unsigned slot, bool fresh) override;
    void text(std::string_view text) override;
    void lineBreak() override;
    void tab() override;
    void nonBreakingSpace() override;
    void nonBreakingHyphen() override;
    void beginHotspot(const Hotspot& hotspot) override;
    void endHotspot() override;
    void picture(const PictureRef& picture) override;
    void endParagraph(const ParagraphFormat& format) override;
    void beginRow(const RowFormat& row) override;
    void endCell(const ParagraphFormat& lastParagraph) override;
    void endRow() override;

    void warning(const Place& place, std::string_view message) override;
    void error(const Place& place, std::string_view message) override;

    // The calls, as the bytes of a piece name them.
    enum class Call : std::uint8_t {
        BeginFile,
        BeginTopic,
        EndTopic,
        Context,
        Keyword,
        Font,
        FreshSlotFont,  // a slot's new font: the slot, then the font
        SlotFont,       // the slot's font again: the slot
        Text,
        LineBreak,
        Tab,
        NonBreakingSpace,
        NonBreakingHyphen,
        BeginHotspot,
        EndHotspot,
        Picture,
        EndParagraph,
        BeginRow,
        EndCell,
        EndRow,
        Warning,
        Error,
    };

private:
    // The bytes of a call: its code, then its values, each number in four
    // bytes, each string its length and its bytes; the room for them is
    // taken at once, and a call's first values with its code.
    static void put(char*& p, std::uint32_t v) {
        std::memcpy(p, &v, 4);
        p += 4;
    }
    static void put(char*& p, std::string_view s) {
        put(p, static_cast<std::uint32_t>(s.size()));
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    }
    static void put(char*& p, const Font& f);
    static constexpr std::size_t room(std::string_view s) { return 4 + s.size(); }
    // A font: its face, its family, its size in four bytes, its attributes and colour.
    static std::size_t room(const Font& f) { return room(f.face) + 1 + 4 + 4; }
    char* call(Call c, std::size_t room) {
        char* p = pipe_.piece().extend(1 + room);
        *p = static_cast<char>(c);
        return p + 1;
    }
    void string(std::string_view s) {
        char* p = pipe_.piece().extend(room(s));
        put(p, s);
    }
    void place(const Place& p);
    void format(const ParagraphFormat& f);
    // A call is made: the piece goes when it is full.
    void made() {
        if (pipe_.full()) pipe_.send();
    }
    void play(std::string_view piece);

    TopicSink& sink_;
    Messages& messages_;
    Pipe pipe_;

    // What the calls are read back into, kept for the next: in cache
    // lines of their own, away from the reading thread's.
    alignas(kCacheLine) TopicStart topic_;
    Font font_;
    std::array<Font, kFontSlots> slotFonts_;
    Hotspot hotspot_;
    PictureRef picture_;
    ParagraphFormat format_;
    RowFormat row_;
    Place place_;
    std::string name_;
};

}  // namespace helpc
