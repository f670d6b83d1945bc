// The RTF code generator: the parser tells it the start and the end of
// every element and hands it every piece of character data and every
// entity; the routines of each element's form compose its RTF, which the
// RTF writer (codegen/rtfwriter) writes at once.
#pragma once

#include <string_view>
#include <vector>

#include "codegen/rtfwriter.hpp"
#include "common/text.hpp"
#include "common/types.hpp"
#include "common/vocabulary.hpp"
#include "diagnostics/error.hpp"
#include "links/links.hpp"
#include "pictures/pictures.hpp"
#include "platform/dosfile.hpp"
#include "scan/defs.hpp"
#include "settings/sizes.hpp"
#include "text/ftext.hpp"

// The pictures of a run, which images show; without a set, an image writes
// only its id and colour.
struct RunPictures {
    PictureSet* set = nullptr;
    std::string_view page;  // the DOS name of the page, which an image's source is read against
};

class CodeGen {
public:
    using Element = vocabulary::Element;
    using TextWay = vocabulary::TextWay;

    CodeGen(const Sizes& sizes, Links& links, TextBuffers& buffers, Diagnostics& diag, const DocumentNames& names,
            RunPictures pictures = {});
    // An output still open is given up: the RTF stays as far as it was written.
    ~CodeGen();
    CodeGen(const CodeGen&) = delete;
    CodeGen& operator=(const CodeGen&) = delete;

    // The RTF output.
    void openOutput(std::string_view fileName);  // "Outputfile not create!"
    void closeOutput();                          // "Outputfile not closed"

    // The start and the end of an element: the routines of its form, which
    // the two switches below (begin and end, side by side) name. The start
    // takes the element's attribute list, the end whether white space
    // followed its end tag (none where the element ended implicitly).
    void begin(const Element& e, ElementEntry* list);
    void end(const Element& e, bool spaceBehind);
    // The row definition of a table, from the right edges of its columns
    // (in width units); the table's start, once it has been measured.
    void cgBeginTable(const int* rightEdges, int columns, ElementEntry* list);

    // Character data in the text buffer h, or lent from the input as it
    // stands (Scanner::takeTextRun; the run lies in the reader's buffer,
    // with kDosPadding readable bytes behind it, and unmarked tells that it
    // holds no line end and none of the TextMarks), and entities: written
    // or collected as the way of the element they stand in asks.
    void characterData(TextWay way, int h);
    void characterRun(TextWay way, std::string_view run, bool unmarked);
    void entity(TextWay way, std::string_view name);

    // The line of the tag of the empty element that begins next, which its
    // picture's warning names.
    void tagLine(unsigned line) { tagLine_ = line; }

    // The width of an image in a table's measuring pass, in width units at
    // the current font size: its picture's, or its stand-in text's; 0
    // without pictures.
    long long imageWidth(ElementEntry* list);

    // Paragraph attributes.
    void idGen(ElementEntry* list);
    void colGen(ElementEntry* list);
    void align(ElementEntry* list);

    // For tests: the font size last set for running text, whether the
    // output stands right behind a paragraph break with its spacing, and
    // the topic label last made for a footnote.
    const SizeText& fontSize() const { return FontSize; }
    bool behindBreak() const { return spaceFlag != 0; }
    const LabelText& lastLabel() const { return RLF; }

private:
    using Look = vocabulary::Look;
    struct StackEntry;  // an open ul or ol
    struct JumpEntry;   // an open anchor

    // Document frame and character data.
    void cgBeginHtml();
    void cgEndHtml();
    void cgBeginTitle();
    void cgEndTitle();
    void cgPcdata_in_title(int h);
    void cgEntity_in_title(std::string_view name);
    void cgPcdata(int h);
    void cgEntity(std::string_view name);
    void cgPcdata_in_pre(int h);
    void cgPcdataRun(std::string_view run, bool unmarked);
    void cgPcdataRun_in_pre(std::string_view run, bool unmarked);

    // Lists and nested blocks.
    void cgBeginUl(ElementEntry* list);
    void cgEndUl();
    void cgBeginOl(ElementEntry* list);
    void cgEndOl();
    void cgBeginLi(ElementEntry* list);
    void cgEndLi();
    void cgBeginDl(ElementEntry* list);
    void cgEndDl();
    void cgBeginDt(ElementEntry* list);
    void cgEndDt();
    void cgBeginDd(ElementEntry* list);
    void cgEndDd();
    void cgBeginBlockquote(ElementEntry* list);
    void cgEndBlockquote();

    // Headings (level 1 to 6), paragraphs, preformatted text, rules, breaks, addresses.
    void cgBeginHeading(int level, ElementEntry* list);
    void cgEndHeading(int level);
    void cgBeginP(ElementEntry* list);
    void cgEndP();
    void cgBeginPre(ElementEntry* list);
    void cgEndPre();
    void cgBeginHr(ElementEntry* list);
    void cgBeginBr(ElementEntry* list);
    void cgBeginAddress(ElementEntry* list);
    void cgEndAddress();

    // Character formatting, by its look; the end of coloured text is told
    // whether white space followed its end tag.
    void cgBeginFormat(Look look, ElementEntry* list);
    void cgEndFormat(Look look, bool spaceBehind);

    // Hyperlinks and images.
    void cgBeginA(ElementEntry* list);
    void cgEndA(bool spaceBehind);  // white space followed the end tag
    void cgBeginImg(ElementEntry* list);
    void cgEndImg(bool spaceBehind);  // white space followed its tag
    struct ImageShown;
    ImageShown showImage(ElementEntry* list);

    // Tables.
    void cgEndTable();
    void cgBeginCaption(ElementEntry* list);
    void cgBeginTr(ElementEntry* list);
    void cgEndTr();
    void cgBeginTh(ElementEntry* list);
    void cgBeginTd(ElementEntry* list);
    void cgEndCell();

    void push(std::string_view sym);
    void pop();
    const Text<12>& getStackSym();
    void listStart();
    void listEnd();
    void closingBreak();
    int itemIndent() const;
    void prepareItemStart();
    JumpEntry& pushJump();
    __attribute__((noinline)) void anchorFootnote(std::string_view name);
    __attribute__((noinline)) void resolveJump(std::string_view href, int result, JumpEntry& jump);
    void linkWarning(std::string_view message, std::string_view target);
    void beginCell(ElementEntry* list, bool header);

    const Sizes& sizes_;
    Links& links_;
    TextBuffers& buffers_;
    Diagnostics& diag_;
    const DocumentNames& names_;
    const RunPictures pictures_;
    bool imageWritten_ = false;     // the last image wrote a picture or its stand-in
    unsigned tagLine_ = 0;          // the line of the last empty element's tag
    RtfWriter out_;                 // the RTF output, from openOutput to closeOutput
    LabelText RLF;                  // the topic label last made for a footnote; an open link keeps its own
    SizeText FontSize;              // the font size last set for running text
    int spaceFlag = 1;              // 1 right behind a paragraph break with its spacing
    NameText wert;                  // (value) the value of "align"
    int ftitle = -1;                // the title buffer, from the title's start to its end
    int listCtr = 0;                // open ul, ol and dl
    int UlCtr = 0;                  // open ul
    int BlCtr = 0;                  // open blockquote
    std::vector<StackEntry> stack_;  // the open ul and ol, the innermost last
    std::vector<JumpEntry> jumps_;   // the open anchors, the innermost last
    // The start of an item as composed for the depth it names (size 0: none).
    struct Depth {
        int lists;
        int quotes;
    };
    Depth itemStartDepth_ = {-1, -1};
    RtfConstant itemStart_;
};

// What the code generator writes at the start of each form of element.
// Inline, so that a rule whose element is known when the program is
// compiled calls its routine directly.
__attribute__((always_inline)) inline void CodeGen::begin(const Element& e, ElementEntry* list) {
    using vocabulary::Form;
    switch (e.form) {
    case Form::Document: cgBeginHtml(); break;
    case Form::Head: break;  // the head and the body write nothing of their own
    case Form::Body: break;
    case Form::Title: cgBeginTitle(); break;
    case Form::BulletList: cgBeginUl(list); break;
    case Form::NumberList: cgBeginOl(list); break;
    case Form::Item: cgBeginLi(list); break;
    case Form::DefinitionList: cgBeginDl(list); break;
    case Form::Term: cgBeginDt(list); break;
    case Form::Description: cgBeginDd(list); break;
    case Form::Quote: cgBeginBlockquote(list); break;
    case Form::Preformatted: cgBeginPre(list); break;
    case Form::Address: cgBeginAddress(list); break;
    case Form::Heading: cgBeginHeading(e.level, list); break;
    case Form::Paragraph: cgBeginP(list); break;
    case Form::Format: cgBeginFormat(e.look, list); break;
    case Form::Anchor: cgBeginA(list); break;
    case Form::LineBreak: cgBeginBr(list); break;
    case Form::Image: cgBeginImg(list); break;
    case Form::Rule: cgBeginHr(list); break;
    case Form::Table: break;  // the row definition, written once the table is measured (cgBeginTable)
    case Form::Caption: cgBeginCaption(list); break;
    case Form::Row: cgBeginTr(list); break;
    case Form::HeaderCell: cgBeginTh(list); break;
    case Form::DataCell: cgBeginTd(list); break;
    }
}

// What the code generator writes at the end of each form of element.
__attribute__((always_inline)) inline void CodeGen::end(const Element& e, bool spaceBehind) {
    using vocabulary::Form;
    switch (e.form) {
    case Form::Document: cgEndHtml(); break;
    case Form::Head: break;
    case Form::Body: break;
    case Form::Title: cgEndTitle(); break;
    case Form::BulletList: cgEndUl(); break;
    case Form::NumberList: cgEndOl(); break;
    case Form::Item: cgEndLi(); break;
    case Form::DefinitionList: cgEndDl(); break;
    case Form::Term: cgEndDt(); break;
    case Form::Description: cgEndDd(); break;
    case Form::Quote: cgEndBlockquote(); break;
    case Form::Preformatted: cgEndPre(); break;
    case Form::Address: cgEndAddress(); break;
    case Form::Heading: cgEndHeading(e.level); break;
    case Form::Paragraph: cgEndP(); break;
    case Form::Format: cgEndFormat(e.look, spaceBehind); break;
    case Form::Anchor: cgEndA(spaceBehind); break;
    case Form::LineBreak: break;  // the empty elements write nothing at their end, but a picture
    case Form::Image: cgEndImg(spaceBehind); break;
    case Form::Rule: break;
    case Form::Table: cgEndTable(); break;
    case Form::Caption: break;
    case Form::Row: cgEndTr(); break;
    case Form::HeaderCell: cgEndCell(); break;
    case Form::DataCell: cgEndCell(); break;
    }
}

// Character data as its way asks: escaped for running or preformatted
// text and written, or collected for the title.
__attribute__((always_inline)) inline void CodeGen::characterData(TextWay way, int h) {
    switch (way) {
    case TextWay::Running: cgPcdata(h); break;
    case TextWay::Preformatted: cgPcdata_in_pre(h); break;
    case TextWay::Title: cgPcdata_in_title(h); break;
    }
}

// A lent run: one that holds nothing to replace goes out as it stands.
// The title takes no lent run (its text is collected in a buffer).
__attribute__((always_inline)) inline void CodeGen::characterRun(TextWay way, std::string_view run, bool unmarked) {
    if (way == TextWay::Preformatted)
        cgPcdataRun_in_pre(run, unmarked);
    else
        cgPcdataRun(run, unmarked);
}

// An entity's RTF text is the same in running and in preformatted text.
__attribute__((always_inline)) inline void CodeGen::entity(TextWay way, std::string_view name) {
    if (way == TextWay::Title)
        cgEntity_in_title(name);
    else
        cgEntity(name);
}

// The boundary in twips of the column's right edge in width units at a font
// size, with the gaps on both sides of the text of every column up to it
// (column counted from 0), cut towards zero; 0 when it does not fit an int.
int cellBoundary(int fontSize, float unit2Twips, int rightEdge, int column);
