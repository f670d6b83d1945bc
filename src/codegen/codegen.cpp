#include "codegen/codegen.hpp"

#include <array>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>

#include "common/images.hpp"
#include "common/utils.hpp"

namespace {

int number(const SizeText& setting) { return sizeValue(setting); }

// Constant fragments, prepared once.
constexpr RtfConstant kBreakAndSpacing = rtfConstant("\\par\\par\\pard\\plain\n");
constexpr RtfConstant kParagraphEnd = rtfConstant("\\par\\pard\\plain\n");
constexpr RtfConstant kPar = rtfConstant("\\par\n");
constexpr RtfConstant kLine = rtfConstant("\\line\n");
constexpr RtfConstant kBoldGroup = rtfConstant("{\\b ");
constexpr RtfConstant kItalicGroup = rtfConstant("{\\i ");
constexpr RtfConstant kTypewriter = rtfConstant("\\f1 ");
constexpr RtfConstant kGroupEnd = rtfConstant("}");
constexpr RtfConstant kColourEnd = rtfConstant("\\cf0\n");
constexpr RtfConstant kBlank = rtfConstant(" ");
constexpr RtfConstant kJumpGroup = rtfConstant("{\\uldb ");
constexpr RtfConstant kHiddenLabel = rtfConstant("}{\\v ");
constexpr RtfConstant kGroupEndBlank = rtfConstant("} ");
constexpr RtfConstant kFootnote = rtfConstant("#{\\footnote ");
constexpr RtfConstant kIdFootnote = rtfConstant("\\cf0#{\\footnote ");
constexpr RtfConstant kInTable = rtfConstant("\\intbl");
constexpr RtfConstant kRowEnd = rtfConstant("\\row\n");
constexpr RtfConstant kCellEnd = rtfConstant("\\cell");
constexpr RtfConstant kCellStart = rtfConstant("\\pard\\plain\\intbl\\ql");
constexpr RtfConstant kRowDefinition = rtfConstant("\\pard\\trowd\\trgaph");
constexpr RtfConstant kCellBoundary = rtfConstant("\\cellx");
constexpr RtfConstant kTableEnd = rtfConstant("\\pard\n");
constexpr RtfConstant kSa = rtfConstant("\\sa");
constexpr RtfConstant kFs = rtfConstant("\\fs");
constexpr RtfConstant kBold = rtfConstant("\\b");
constexpr RtfConstant kLineFs = rtfConstant("\n\\fs");
constexpr RtfConstant kLi = rtfConstant("\\li");
constexpr RtfConstant kRi = rtfConstant("\\ri");
constexpr RtfConstant kTx = rtfConstant("\\tx");
constexpr RtfConstant kCf = rtfConstant("\\cf");
constexpr RtfConstant kMinus = rtfConstant("-");
constexpr RtfConstant kZero = rtfConstant("0");
constexpr RtfConstant kNewLine = rtfConstant("\n");
constexpr RtfConstant kHangingIndent = rtfConstant("\\fi-");
constexpr RtfConstant kTabBlank = rtfConstant("\\tab ");
constexpr RtfConstant kFontZero = rtfConstant("\\f0 ");
constexpr RtfConstant kParBlank = rtfConstant("\\par ");
constexpr RtfConstant kParPlain = rtfConstant("\\par\\pard\\plain\n");
constexpr RtfConstant kParWord = rtfConstant("\\par");
constexpr RtfConstant kPreGroup = rtfConstant("{\\f1\\fs");
constexpr RtfConstant kRuleGroup = rtfConstant("{\\qc\\f0 ");
constexpr RtfConstant kLeft = rtfConstant("\\ql\n");
constexpr RtfConstant kRight = rtfConstant("\\qr\n");
constexpr RtfConstant kCentre = rtfConstant("\\qc\n");
constexpr RtfConstant kGroupEndLine = rtfConstant("}\n");
constexpr RtfConstant kTitleFootnote = rtfConstant("\n${\\footnote ");
constexpr RtfConstant kKeywordFootnote = rtfConstant("\nK{\\footnote ");
constexpr RtfConstant kBrowseFootnote = rtfConstant("\n+{\\footnote ");
constexpr RtfConstant kColourTable = rtfConstant("{\\colortbl\n");
constexpr RtfConstant kColourEntryEnd = rtfConstant(";\n");

// A picture by reference, which the help compiler stores in the help file:
// in the line of text, or at the left or right margin with the text
// flowing beside it. Its braces are text of the RTF, the help compiler's
// own markup.
struct PictureReference {
    ImageSide side;
    RtfConstant start;
};
constexpr PictureReference kPictureReferences[] = {
    {ImageSide::Inline, rtfConstant("\\{bmc ")},
    {ImageSide::Left, rtfConstant("\\{bml ")},
    {ImageSide::Right, rtfConstant("\\{bmr ")},
};
static_assert(std::size(kPictureReferences) == static_cast<std::size_t>(ImageSide::Right) + 1 &&
                  kPictureReferences[static_cast<std::size_t>(ImageSide::Left)].side == ImageSide::Left &&
                  kPictureReferences[static_cast<std::size_t>(ImageSide::Right)].side == ImageSide::Right,
              "one reference for each side, in the order of the sides");
constexpr RtfConstant kPictureEnd = rtfConstant("\\}");

// The pixels of a picture on the help window's screen, as twips.
constexpr int kTwipsPerPixel = 15;

// The RTF header up to the colour table: the document and its fonts.
constexpr std::string_view kHeader =
    "{\\rtf1 \\ansi\n\\deff0\n{\\fonttbl\n{\\f0\\froman Times New Roman;}{\\f1\\fmodern LinePrinter;}\n"
    "{\\f2\\froman Symbol;}\n}\n";

// Bullets by the depth of bulleted lists, UlCtr modulo 4.
constexpr std::string_view kBullets[] = {
    "{\\f2 *}",     // 0: asterisk (fourth level)
    "{\\f2\\'b7}",  // 1: bullet (outermost)
    "{\\f2\\'a8}",  // 2: diamond
    "{\\f2 -}",     // 3: minus
};
static_assert(sizeof(kBullets) / sizeof(kBullets[0]) == 4, "bullets repeat every four levels");

// ---------------------------------------------------------------------------
// Headings.

constexpr int kHeadingLevels = 6;
static_assert(sizeof(fsHeading) / sizeof(fsHeading[0]) == kHeadingLevels, "a font size per heading level");
static_assert(sizeof(vsHeading) / sizeof(vsHeading[0]) == kHeadingLevels, "a spacing per heading level");

bool isHeadingLevel(int level) { return level >= 1 && level <= kHeadingLevels; }

// The rule line of hr.
constexpr std::string_view kRuleLine =
    "____________________________________________________________________________";
static_assert(kRuleLine.size() == 76, "the rule is 76 underscores");

// Colour numbers 0 to 15 index the colour table.
bool isColourNumber(const WholeNumber& number) {
    const std::string_view d = number.digits;
    return !number.negative && (d.size() == 1 || (d.size() == 2 && d[0] == '1' && d[1] <= '5'));
}

// The font size, in half-points, at which the widths of table cells are measured.
constexpr int kReferenceSize = 24;
// The space between a cell's text and either of its boundaries, in twips
// (\trgaph): a column is as wide as its widest text and twice the gap.
constexpr int kCellGap = 150;

// Appends the bytes that text mode writes for the text to a prepared
// fragment; false when they do not fit.
bool appendAsWritten(RtfConstant& fragment, std::string_view text) {
    for (char c : text) {
        if (fragment.size + (c == '\n' ? 2 : 1) > kDosConstantMost) return false;
        if (c == '\n') fragment.bytes[fragment.size++] = '\r';
        fragment.bytes[fragment.size++] = c;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists: the depth counters and the stack of open ul and ol.

struct CodeGen::StackEntry {
    StackEntry() {}  // the texts start empty; nothing else is cleared for a list
    Text<12> sym;    // a bullet group, or the number of the last item and "."
};

// ---------------------------------------------------------------------------
// Open jump targets, one entry per open anchor, innermost on top, so that a
// label written into RLF by an id inside the link text, or by an anchor
// nested in the link, does not change where this link jumps.

struct CodeGen::JumpEntry {
    JumpEntry() {}       // the label starts empty; nothing else is cleared for an anchor
    LabelText target;    // the resolved label; empty when the anchor is no jump
    bool escapeFree = false;  // target is known to need no escape
};

CodeGen::CodeGen(const Sizes& sizes, Links& links, TextBuffers& buffers, Diagnostics& diag,
                 const DocumentNames& names, RunPictures pictures)
    : sizes_(sizes),
      links_(links),
      buffers_(buffers),
      diag_(diag),
      names_(names),
      pictures_(pictures),
      out_(buffers, diag) {}

CodeGen::~CodeGen() = default;

// ---------------------------------------------------------------------------
// The RTF output.

void CodeGen::openOutput(std::string_view fileName) { out_.open(fileName); }

void CodeGen::closeOutput() { out_.close(); }

// ---------------------------------------------------------------------------
// Lists.

// The entries of lists that have ended keep their room for the next lists
// of the run, so that a list costs no heap call.
void CodeGen::push(std::string_view sym) {
    try {
        stack_.emplace_back();
    } catch (const std::bad_alloc&) {
        diag_.fatalError("out of Memory");
    }
    stack_.back().sym.assignCut(sym);
}

void CodeGen::pop() {
    if (!stack_.empty()) stack_.pop_back();
}

// The symbol of the next item of the innermost list: a bullet as it stands,
// or the next number, which the entry then keeps.
const Text<12>& CodeGen::getStackSym() {
    Text<12>& sym = stack_.back().sym;
    if (!sym.empty() && sym[0] == '{') return sym;
    // Held below the largest int, so that the next number is one.
    const int count = static_cast<int>(leadingDigits(sym.view(), INT_MAX - 1).value);
    sym.assignCut(my_itoa(count + 1, diag_));
    sym.push('.');
    return sym;
}

// The paragraph break that sets a list off from running text before it.
void CodeGen::listStart() {
    if (spaceFlag == 0) {
        out_ << kBreakAndSpacing;
        spaceFlag = 1;
    }
}

// The closing break of a list, unless its last item has written one.
void CodeGen::listEnd() {
    if (spaceFlag == 0) {
        out_ << kParagraphEnd;
        spaceFlag = 1;
    }
}

void CodeGen::closingBreak() {
    out_ << kParagraphEnd;
    spaceFlag = 1;
}

// Where the text of an item (and of a description) begins.
int CodeGen::itemIndent() const {
    return number(sizes_.listDelta) * (listCtr - 1) + number(sizes_.BlLeftIndent) * BlCtr +
           number(sizes_.firstLineIndent);
}

// ---------------------------------------------------------------------------
// Jump targets.

// The entry of an anchor that starts, on top of the open ones, its target
// empty. The room of anchors that have ended is kept, so that an anchor
// costs no heap call.
CodeGen::JumpEntry& CodeGen::pushJump() {
    try {
        jumps_.emplace_back();
    } catch (const std::bad_alloc&) {
        diag_.fatalError("out of Memory");
    }
    return jumps_.back();
}

// A message with the target text as url2rlf left it.
void CodeGen::linkWarning(std::string_view message, std::string_view target) {
    Text<32 + LabelText::capacity> text(message);
    text.appendCut(target);
    diag_.warning(text);
}

// ---------------------------------------------------------------------------
// Paragraph attributes.

void CodeGen::idGen(ElementEntry* list) {
    if (list == nullptr) return;  // most tags come without attributes
    NameText id;
    if (!whichValue("id", id, list)) return;
    links_.label2rlf(id, RLF);
    out_ << kIdFootnote;
    out_.label(RLF) << kGroupEnd;
}

void CodeGen::colGen(ElementEntry* list) {
    if (list == nullptr) return;  // most tags come without attributes
    NameText value;
    if (!whichValue("color", value, list)) return;
    // Only the number goes into the switch: any other character of the value
    // would stand in the help text or start a control word of its own.
    WholeNumber number;
    if (!wholeNumber(value, number)) {
        diag_.warning("incorrect color number");
        return;
    }
    if (!isColourNumber(number)) diag_.warning("incorrect color number");
    out_ << kCf;
    if (number.negative) out_ << kMinus;
    out_.bytes(number.digits) << kNewLine;  // digits, no line end
}

void CodeGen::align(ElementEntry* list) {
    if (list == nullptr) return;  // most tags come without attributes
    if (!whichValue("align", wert, list)) return;
    if (equalsIgnoringCase(wert, "left")) {
        out_ << kLeft;
    } else if (equalsIgnoringCase(wert, "right")) {
        out_ << kRight;
    } else if (equalsIgnoringCase(wert, "center")) {
        out_ << kCentre;
    } else {
        diag_.warning("unknown align");
    }
}

// ---------------------------------------------------------------------------
// Document frame and character data.

void CodeGen::cgBeginHtml() {
    out_ << kHeader << kColourTable;
    for (const auto& colour : sizes_.colors) out_ << colour << kColourEntryEnd;
    out_ << kGroupEndLine;
    links_.label2rlf(names_.HeadLabel, RLF);
    out_ << kFootnote;
    out_.label(RLF) << kGroupEndLine << kFs << sizes_.fsDefault << kNewLine;
    FontSize = sizes_.fsDefault;
}

void CodeGen::cgEndHtml() { out_ << kGroupEndLine; }

void CodeGen::cgBeginTitle() {
    ftitle = buffers_.create();
    if (ftitle == -1) diag_.fatalError("no free handler");
    if (ftitle < 0) diag_.fatalError("out of memory");
}

void CodeGen::cgPcdata_in_title(int h) {
    out_.escapeInPlace(h);
    if (buffers_.addftext(ftitle, h) != 0) diag_.fatalError("out of memory");
    buffers_.deleteText(h);
}

void CodeGen::cgEntity_in_title(std::string_view name) {
    if (buffers_.addstr(ftitle, whichEntity(name, diag_)) != 0) diag_.fatalError("out of memory");
}

// The title is the topic's title and one of its keywords.
void CodeGen::cgEndTitle() {
    out_ << kTitleFootnote;
    out_.escapedBuffer(ftitle);
    out_ << kGroupEndLine;
    if (names_.keywords.empty()) {
        out_ << kKeywordFootnote;
        out_.escapedBuffer(ftitle);
        out_ << kGroupEndLine;
    }
    for (const std::string& keywords : names_.keywords) {
        out_ << kKeywordFootnote;
        out_.escapedText(keywords);
        out_ << kGroupEndLine;
    }
    if (!names_.browse.empty()) out_ << kBrowseFootnote << names_.browse << kGroupEndLine;
    buffers_.deleteAll(ftitle);
    ftitle = -1;
}

void CodeGen::cgPcdata(int h) {
    out_.buffered(h, RtfWriter::Escaping::Running);
    spaceFlag = 0;
}

void CodeGen::cgPcdataRun(std::string_view run, bool unmarked) {
    out_.run(run, RtfWriter::Escaping::Running, unmarked);
    spaceFlag = 0;
}

// The RTF of an entity holds no line end: its bytes are what text mode
// writes, in running and in preformatted text alike.
void CodeGen::cgEntity(std::string_view name) {
    out_.bytes(whichEntity(name, diag_));
    spaceFlag = 0;
}

void CodeGen::cgPcdata_in_pre(int h) {
    out_.buffered(h, RtfWriter::Escaping::Preformatted);
    spaceFlag = 0;
}

void CodeGen::cgPcdataRun_in_pre(std::string_view run, bool unmarked) {
    out_.run(run, RtfWriter::Escaping::Preformatted, unmarked);
    spaceFlag = 0;
}

// ---------------------------------------------------------------------------
// Lists and nested blocks.

void CodeGen::cgBeginUl(ElementEntry* list) {
    idGen(list);
    colGen(list);
    listStart();
    ++listCtr;
    ++UlCtr;
    push(kBullets[UlCtr % 4]);
}

void CodeGen::cgEndUl() {
    --listCtr;
    --UlCtr;
    pop();
    listEnd();
}

void CodeGen::cgBeginOl(ElementEntry* list) {
    idGen(list);
    colGen(list);
    listStart();
    ++listCtr;
    push("0.");
}

void CodeGen::cgEndOl() {
    --listCtr;
    pop();
    listEnd();
}

// The start of an item depends only on the depth of lists and quotes and on
// the settings, which stay for the run: it is prepared once for a depth as
// the bytes that writing it gives, until the depth changes. An indent that
// is not positive is written every time, as my_itoa reports it then; so is
// a start longer than a prepared fragment holds.
void CodeGen::prepareItemStart() {
    itemStartDepth_ = {listCtr, BlCtr};
    itemStart_ = RtfConstant{};
    if (itemIndent() <= 0) return;
    const NumText indent = my_itoa(itemIndent(), diag_);
    RtfConstant start{};
    for (std::string_view piece : {kHangingIndent.text, sizes_.firstLineIndent.view(), kLi.text, indent.view(),
                                   kTx.text, indent.view(), kBlank.text}) {
        if (!appendAsWritten(start, piece)) return;
    }
    itemStart_ = start;
}

// A hanging first line: the symbol, then a tab to where the item's text begins.
void CodeGen::cgBeginLi(ElementEntry* list) {
    idGen(list);
    colGen(list);
    if (kFastRoads && (itemStartDepth_.lists != listCtr || itemStartDepth_.quotes != BlCtr)) prepareItemStart();
    if (kFastRoads && itemStart_.size != 0) {
        out_ << itemStart_;
    } else {
        const NumText indent = my_itoa(itemIndent(), diag_);
        out_ << kHangingIndent << sizes_.firstLineIndent << kLi << indent << kTx << indent << kBlank;
    }
    if (!stack_.empty()) out_ << getStackSym();
    out_ << kTabBlank;
}

void CodeGen::cgEndLi() { closingBreak(); }

void CodeGen::cgBeginDl(ElementEntry* list) {
    idGen(list);
    colGen(list);
    listStart();
    ++listCtr;
}

void CodeGen::cgEndDl() {
    --listCtr;
    listEnd();
}

void CodeGen::cgBeginDt(ElementEntry* list) {
    idGen(list);
    colGen(list);
    if (spaceFlag == 0) {
        out_ << kPar;
        spaceFlag = 1;
    }
    out_ << kLi;
    if (listCtr == 1) {
        if (BlCtr == 0) {
            out_ << kZero;  // literal: an outermost term outside quotes starts at the margin
        } else {
            out_.number(number(sizes_.BlLeftIndent) * BlCtr);
        }
    } else {
        out_.number(number(sizes_.listDelta) * (listCtr - 2) + number(sizes_.BlLeftIndent) * BlCtr +
                    number(sizes_.firstLineIndent));
    }
    out_ << kBlank;
}

void CodeGen::cgEndDt() { closingBreak(); }

void CodeGen::cgBeginDd(ElementEntry* list) {
    idGen(list);
    colGen(list);
    out_ << kLi;
    out_.number(itemIndent()) << kBlank;
}

void CodeGen::cgEndDd() { closingBreak(); }

void CodeGen::cgBeginBlockquote(ElementEntry* list) {
    idGen(list);
    colGen(list);
    if (spaceFlag == 0) {
        out_ << kPar;
        spaceFlag = 1;
    }
    ++BlCtr;
    int left = number(sizes_.BlLeftIndent) * BlCtr;
    if (listCtr != 0) left += number(sizes_.listDelta) * (listCtr - 1) + number(sizes_.firstLineIndent);
    out_ << kLi;
    out_.number(left) << kRi;
    out_.number(number(sizes_.BlRightIndent) * BlCtr) << kBlank;
}

void CodeGen::cgEndBlockquote() {
    --BlCtr;
    closingBreak();
}

// ---------------------------------------------------------------------------
// Headings, paragraphs, preformatted text, rules, breaks, addresses.

// The alignment goes before the break that ends running text in front of
// the heading, so it also applies to that text.
void CodeGen::cgBeginHeading(int level, ElementEntry* list) {
    if (!isHeadingLevel(level)) return;
    idGen(list);
    colGen(list);
    align(list);
    const SizeText& size = sizes_.*fsHeading[level - 1];
    out_ << kLineFs << size;
    FontSize = size;
    if (spaceFlag == 0) {
        out_ << kSa << sizes_.vsPara << kParWord;
        spaceFlag = 1;
    }
    out_ << kBlank;
}

void CodeGen::cgEndHeading(int level) {
    if (!isHeadingLevel(level)) return;
    out_ << kFs << sizes_.fsDefault;
    FontSize = sizes_.fsDefault;
    out_ << kSa << sizes_.*vsHeading[level - 1] << kParPlain;
    spaceFlag = 1;
}

// The alignment comes after the break, so it applies to this paragraph only.
void CodeGen::cgBeginP(ElementEntry* list) {
    idGen(list);
    colGen(list);
    if (spaceFlag == 0) {
        out_ << kSa << sizes_.vsPara << kPar;
        spaceFlag = 1;
    }
    align(list);
}

void CodeGen::cgEndP() {
    out_ << kSa << sizes_.vsPara << kParPlain;
    spaceFlag = 1;
}

// A group in font 1 at the preformatted size, with twelve equal tab stops.
void CodeGen::cgBeginPre(ElementEntry* list) {
    idGen(list);
    colGen(list);
    if (spaceFlag == 0) {
        out_ << kSa << sizes_.vsPara << kParBlank;
        spaceFlag = 1;
    }
    out_ << kPreGroup << sizes_.fsPre << kNewLine;
    FontSize = sizes_.fsPre;
    for (int k = 1; k <= 12; ++k) {
        out_ << kTx;
        out_.number(k * number(sizes_.tabDelta));
    }
    out_ << kNewLine;
}

// The font size stays at the preformatted size.
void CodeGen::cgEndPre() {
    out_ << kGroupEnd << kSa << sizes_.vsPara << kParPlain;
    spaceFlag = 1;
}

// A paragraph of its own: a centred line of underscores in font 0.
void CodeGen::cgBeginHr(ElementEntry* list) {
    idGen(list);
    colGen(list);
    if (spaceFlag == 0) {
        out_ << kSa << sizes_.vsPara << kParPlain;
        spaceFlag = 1;
    } else {
        out_ << kNewLine;
    }
    out_ << kSa << sizes_.vsPara << kRuleGroup << kRuleLine << kGroupEnd << kParPlain;
}

void CodeGen::cgBeginBr(ElementEntry* list) {
    idGen(list);
    out_ << kLine;
}

// Italic text in the running paragraph; no break follows its end.
void CodeGen::cgBeginAddress(ElementEntry* list) {
    if (spaceFlag == 0) {
        out_ << kPar;
        spaceFlag = 1;
    }
    cgBeginFormat(Look::Italic, list);
}

void CodeGen::cgEndAddress() { cgEndFormat(Look::Italic, false); }

// ---------------------------------------------------------------------------
// Character formatting. Bold and italic are groups, so they nest freely and
// everything set inside them reverts at their end; a colour given on them
// stands before the group and outlasts it.

void CodeGen::cgBeginFormat(Look look, ElementEntry* list) {
    if (look != Look::Colour) idGen(list);
    colGen(list);
    switch (look) {
        case Look::Bold: out_ << kBoldGroup; break;
        case Look::Italic: out_ << kItalicGroup; break;
        case Look::Typewriter: out_ << kTypewriter; break;
        case Look::Colour: break;
        case Look::None: break;
    }
}

// The blank in front of the switch back to colour 0 is text: it stands for
// the white space that the scanner skipped behind the end tag.
void CodeGen::cgEndFormat(Look look, bool spaceBehind) {
    switch (look) {
        case Look::Bold:
        case Look::Italic: out_ << kGroupEnd; break;
        case Look::Typewriter:
            out_ << kFs << sizes_.fsDefault << kFontZero;
            FontSize = sizes_.fsDefault;
            break;
        case Look::Colour:
            if (spaceBehind) out_ << kBlank;
            out_ << kColourEnd;
            break;
        case Look::None: break;
    }
}

// ---------------------------------------------------------------------------
// Hyperlinks and images. An anchor's id, colour and alignment have no effect.

void CodeGen::cgBeginA(ElementEntry* list) {
    static constexpr AttributeName kNames[] = {AttributeName("name"), AttributeName("href")};
    AttributeFound found[std::size(kNames)];
    whichValues(kNames, found, list);
    const AttributeFound& name = found[0];
    const AttributeFound& href = found[1];
    if (name.found) anchorFootnote(name.value);
    JumpEntry& jump = pushJump();
    if (!href.found) {
        RLF.clear();
        return;
    }
    // Most targets have a label learnt from an earlier link, read where the
    // value stands; the others are resolved by resolveJump. The label goes
    // straight into the anchor's entry, which holds it to the anchor's end
    // and writes it there. RLF is not given a copy: nothing reads it there,
    // and reading back the label a block at a time right after it was made
    // would wait for the bytes just written.
    const int result = links_.learntLink(href.value, href.node->value.data(), jump.target, jump.escapeFree);
    if (result == 0) {
        out_ << kJumpGroup;
        return;
    }
    resolveJump(href.value, result, jump);
}

// The footnote that makes the anchor's name a topic label. Out of line, as
// resolveJump: the road of most anchors, a link with a learnt label, stays
// short, with few registers to keep.
void CodeGen::anchorFootnote(std::string_view name) {
    links_.label2rlf(name, RLF);
    out_ << kFootnote;
    out_.label(RLF) << kGroupEnd;
}

// A link whose label learntLink did not give (result -1), resolved in a
// copy of its target, which url2rlf rewrites; or one that it found
// unusable (result 2, the file does not exist).
void CodeGen::resolveJump(std::string_view href, int result, JumpEntry& jump) {
    LabelText& label = jump.target;
    LabelText target;
    std::string_view shown = href;  // the target as url2rlf leaves it
    if (result < 0) {
        target.assign(href);
        result = links_.url2rlf(target, label);
        shown = target;
    }
    if (result == 0) {
        out_ << kJumpGroup;
        return;
    }
    label.clear();
    if (result != kLinkLeavesManual) linkWarning(result == 1 ? "undefined URL: " : "File not found: ", shown);
    RLF.clear();
}

// The underlined group closes and the label follows as hidden text. Then,
// behind every anchor, a blank as text stands for the white space that the
// scanner skipped behind the end tag; where there was none, none is written.
static_assert(kHiddenLabel.size <= kBlock && kGroupEnd.size <= kBlock && kGroupEndBlank.size <= kBlock,
              "the fragments around a hidden label hold a block each");
void CodeGen::cgEndA(bool spaceBehind) {
    if (jumps_.empty()) return;
    const JumpEntry& entry = jumps_.back();
    if (!entry.target.empty()) {
        out_.between(kHiddenLabel, entry.target, entry.escapeFree, spaceBehind ? kGroupEndBlank : kGroupEnd);
        RLF.clear();
    } else if (spaceBehind) {
        out_ << kBlank;
    }
    jumps_.pop_back();
}

// What an image shows: the picture of its source (a mark of the front
// end's, or an address read against the page) at the size its width and
// height ask for, at its side.
struct CodeGen::ImageShown {
    PictureResult result;
    std::string_view source;
    std::string_view alt;
    ImageSide side = ImageSide::Inline;
};

// An image of a run with pictures: its picture, or the text that stands in
// for it with a warning of why; the white space behind it stands in the
// text as behind a link. Without pictures it writes only its id and colour.
void CodeGen::cgBeginImg(ElementEntry* list) {
    idGen(list);
    colGen(list);
    imageWritten_ = false;
    if (pictures_.set == nullptr) return;
    const ImageShown shown = showImage(list);
    if (shown.result.fault == PictureFault::None) {
        out_ << kPictureReferences[static_cast<std::size_t>(shown.side)].start << shown.result.name << kPictureEnd;
    } else {
        diag_.warningAt(tagLine_, pictureWarning(shown.result, shown.source));
        const int h = buffers_.create();
        if (h == -1) diag_.fatalError("no free handler");
        if (h < 0 || buffers_.addstr(h, imageStandIn(shown.alt)) != 0) diag_.fatalError("out of memory");
        out_.buffered(h, RtfWriter::Escaping::Running);
        buffers_.deleteAll(h);
    }
    spaceFlag = 0;
    imageWritten_ = true;
}

void CodeGen::cgEndImg(bool spaceBehind) {
    if (imageWritten_ && spaceBehind) out_ << kBlank;
    imageWritten_ = false;
}

CodeGen::ImageShown CodeGen::showImage(ElementEntry* list) {
    static constexpr AttributeName kNames[] = {AttributeName("src"),    AttributeName("alt"),
                                               AttributeName("width"),  AttributeName("height"),
                                               AttributeName("align"),  AttributeName("style")};
    AttributeFound found[std::size(kNames)];
    whichValues(kNames, found, list);
    ImageShown shown;
    shown.source = found[0].value;
    shown.alt = found[1].value;
    shown.side = imageSide(found[4].value, found[5].value);
    std::optional<PictureResult> translated = pictures_.set->translated(shown.source);
    shown.result = translated ? std::move(*translated)
                              : pictures_.set->convert({pictures_.page, shown.source, imageLength(found[2].value),
                                                        imageLength(found[3].value)});
    return shown;
}

long long CodeGen::imageWidth(ElementEntry* list) {
    if (pictures_.set == nullptr) return 0;
    const ImageShown shown = showImage(list);
    if (shown.result.fault != PictureFault::None) return lineWidth(imageStandIn(shown.alt));
    // Twips at the current font size, as a cell's right edge turns width
    // units into twips.
    const double units = static_cast<double>(shown.result.width) * kTwipsPerPixel * kReferenceSize /
                         (static_cast<double>(sizeValue(FontSize)) * static_cast<double>(sizes_.Unit2Twips));
    return units > 0 && units < 1e15 ? static_cast<long long>(units) + 1 : 0;
}

// ---------------------------------------------------------------------------
// Table output

// "\pard\plain\intbl\ql" + kind + "\fs" + FontSize + " ", then the alignment.
void CodeGen::beginCell(ElementEntry* list, bool header) {
    idGen(list);
    colGen(list);
    out_ << kCellStart;
    if (header) out_ << kBold;
    out_ << kFs << FontSize << kBlank;
    align(list);
}

void CodeGen::cgBeginTable(const int* rightEdges, int columns, ElementEntry* list) {
    idGen(list);
    if (spaceFlag == 0) {
        out_ << kSa << sizes_.vsPara << kPar;
        spaceFlag = 1;
    }
    out_ << kRowDefinition;
    out_.number(kCellGap) << kNewLine;
    // "\cellx" and the boundary of every column, then a line end.
    const int fontSize = sizeValue(FontSize);
    for (int k = 0; k < columns; ++k) {
        out_ << kCellBoundary;
        out_.number(cellBoundary(fontSize, sizes_.Unit2Twips, rightEdges[k], k));
    }
    out_ << kNewLine;
}

// The paragraph properties of the last cell end with the table, or the text
// behind it would go on as a cell of it, which a reader drops. The next
// block starts with its spacing paragraph.
void CodeGen::cgEndTable() {
    out_ << kTableEnd;
    spaceFlag = 0;
}

// The caption has no RTF of its own: its text stands between the row
// definition and the first row.
void CodeGen::cgBeginCaption(ElementEntry* list) {
    idGen(list);
    colGen(list);
    align(list);
}

void CodeGen::cgBeginTr(ElementEntry* list) {
    idGen(list);
    out_ << kInTable;
}

void CodeGen::cgEndTr() { out_ << kRowEnd; }

void CodeGen::cgBeginTh(ElementEntry* list) { beginCell(list, true); }

void CodeGen::cgBeginTd(ElementEntry* list) { beginCell(list, false); }

void CodeGen::cgEndCell() { out_ << kCellEnd; }

int cellBoundary(int fontSize, float unit2Twips, int rightEdge, int column) {
    const double twips = static_cast<double>(fontSize) * static_cast<double>(unit2Twips) *
                             static_cast<double>(rightEdge) / kReferenceSize +
                         2.0 * kCellGap * (static_cast<double>(column) + 1);
    // Out of the range of an int (or not a number): no usable boundary.
    if (!(twips > -2147483649.0 && twips < 2147483648.0)) return 0;
    return static_cast<int>(twips);  // cut towards zero
}
