#include "html5/writer.hpp"

#include <algorithm>

#include "common/vocabulary.hpp"
#include "html5/ansi.hpp"
#include "html5/encoding.hpp"
#include "html5/tableshape.hpp"
#include "platform/ascii.hpp"

namespace html5 {

namespace {

// The most containers open at once; deeper blocks are written as running
// text of the innermost one. The translator follows a nesting of 1000.
constexpr std::size_t kBoxesMax = 48;

// The most columns of a table that the help compiler takes; the cells of
// a row beyond them join its last cell.
constexpr int kHelpColumnsMost = 32;

// The longest paragraph, in bytes of its RTF, well below the 32,000 that
// the help compiler takes; a longer one is cut into paragraphs at a place
// in its second half. The writer weighs a paragraph by the bytes of its
// translation and what the RTF adds to them (escapes, line breaks), and
// leaves a thousand bytes for what it does not weigh: the control words
// around the paragraph, the labels of its links.
constexpr std::size_t kParagraphMost = 30000 - 1000;
constexpr std::size_t kCutsFrom = kParagraphMost / 2;
// What the RTF of a jump target or of a jump adds to its tag at most: the
// path and name in front of its label, and the footnote or hidden group.
constexpr std::size_t kLabelWeight = 48;

// Characters that render as a blank between words.
bool isOtherSpace(char32_t c) {
    return (c >= 0x2000 && c <= 0x200A) || c == 0x205F || c == 0x3000 || c == 0x1680 || c == 0x2028 ||
           c == 0x2029 || c == 0x0085;
}

// Characters that render as nothing.
bool isInvisible(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || c == 0x00AD ||
           c == 0x034F || c == 0x180E || (c >= 0xFE00 && c <= 0xFE0F);
}

bool isCombining(char32_t c) { return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x20D0 && c <= 0x20FF); }

// Printable ASCII that goes into the translated document as it is.
bool isPlainAscii(unsigned char b) { return b > 0x20 && b < 0x7F && b != '<' && b != '>' && b != '&'; }

// End tags behind which the white space shows in the translation: as text,
// or as the blank that the translator writes for it.
bool keepsSpaceBehind(std::string_view tag) { return vocabulary::spaceBehindEndShows(tag); }

const char* alignValue(Align a) {
    switch (a) {
    case Align::Left: return "align=left";
    case Align::Right: return "align=right";
    case Align::Center: return "align=center";
    default: return "";
    }
}

// The alt text of a picture as the translator's attribute can hold it: in
// Windows-1252, its runs of white space as one no-break space (a blank
// would end the value), without the characters that would end the tag or
// open a comment, at most as long as a value may be.
std::string translationAlt(std::string_view utf8) {
    constexpr std::size_t kValueMost = 79;
    std::string out;
    bool space = false;
    for (char c : ansiText(utf8)) {
        if (isHtmlSpace(c) || c == '\xA0') {
            space = !out.empty();
            continue;
        }
        if (c == '<' || c == '>' || c == '"' || c == '\'' || (c == '-' && !out.empty() && out.back() == '-')) continue;
        if (out.size() + (space ? 2 : 1) > kValueMost) break;
        if (space) out.push_back('\xA0');
        space = false;
        out.push_back(c);
    }
    return out;
}

// Blocks that may follow a list item or a definition as their sibling in
// the list; any other block inside one becomes a line break.
bool isSiblingBlock(Role r) {
    return r == Role::List || r == Role::DefList || r == Role::Pre || r == Role::Table || r == Role::Quote;
}

}  // namespace

DocumentWriter::DocumentWriter(int maxColumns) : maxColumns_(std::min(maxColumns, kHelpColumnsMost)) {
    boxes_.push_back(OpenBox{Box::Body});
    Frame body{Role::Body};
    frames_.push_back(body);
    lines_.push_back(1);
}

bool DocumentWriter::isRunningText(Box b) {
    switch (b) {
    case Box::Li: case Box::Dt: case Box::Dd: case Box::P: case Box::H:
    case Box::Address: case Box::Caption: case Box::Td: case Box::Th:
        return true;
    default:
        return false;
    }
}

const char* DocumentWriter::tagOf(Box b) {
    switch (b) {
    case Box::Body: return "body";
    case Box::Blockquote: return "blockquote";
    case Box::Ul: return "ul";
    case Box::Ol: return "ol";
    case Box::Li: return "li";
    case Box::Dl: return "dl";
    case Box::Dt: return "dt";
    case Box::Dd: return "dd";
    case Box::Pre: return "pre";
    case Box::P: return "p";
    case Box::H: return "h";
    case Box::Address: return "address";
    case Box::Table: return "table";
    case Box::Caption: return "caption";
    case Box::Tr: return "tr";
    case Box::Td: return "td";
    case Box::Th: return "th";
    }
    return "";
}

// ---------------------------------------------------------------------------
// Tags

void DocumentWriter::raw(std::string_view s) { body_.append(s.data(), s.size()); }

// A line end where the translator skips it keeps the translated document's
// lines close to the source's.
void DocumentWriter::maybeNewline() {
    if (newlineOk_ && line_ > lines_.back()) {
        body_.push_back('\n');
        lines_.push_back(line_);
    }
}

void DocumentWriter::startTag(std::string_view tag, std::string_view attributes) {
    maybeNewline();
    body_.push_back('<');
    raw(tag);
    if (!attributes.empty()) {
        body_.push_back(' ');
        raw(attributes);
    }
    body_.push_back('>');
    // Inside preformatted text the translator skips no white space at all;
    // behind a picture it writes a blank for it.
    newlineOk_ = top() != Box::Pre && tag != "pre" && !vocabulary::spaceBehindStartShows(tag);
}

void DocumentWriter::endTag(std::string_view tag) {
    maybeNewline();
    raw("</");
    raw(tag);
    body_.push_back('>');
    newlineOk_ = tag == "pre" || (top() != Box::Pre && !keepsSpaceBehind(tag));
}

void DocumentWriter::openBox(Box b, int level, Align align) {
    closeInline(0);
    std::string tag = tagOf(b);
    if (b == Box::H) tag += static_cast<char>('0' + level);
    const bool aligns = b == Box::P || b == Box::H || b == Box::Td || b == Box::Th || b == Box::Caption;
    const std::size_t tagAt = body_.size();
    startTag(tag, aligns ? alignValue(align) : "");
    if (b == Box::Td || b == Box::Th || b == Box::Tr) ++boxes_.back().cells;
    boxes_.push_back(OpenBox{b, level});
    // A caption stays one paragraph: a table has one.
    if ((isRunningText(b) && b != Box::Caption) || b == Box::Pre) {
        paragraph_ = Paragraph{};
        paragraph_.depth = boxes_.size();
        paragraph_.from = body_.size();
        paragraph_.start = body_.substr(tagAt);
        if (!paragraph_.start.empty() && paragraph_.start[0] == '\n') paragraph_.start.erase(0, 1);
    }
    atLineStart_ = true;
    pendingSpace_ = pendingBreak_ = spaceHadNewline_ = false;
    pendingPreNewlines_ = 0;
    preColumn_ = 0;
    ready_ = false;
}

void DocumentWriter::closeBox() {
    closeInline(0);
    // Every row of a table has its columns: a short one ends in empty cells.
    if (top() == Box::Tr && boxes_.size() >= 2 && boxes_[boxes_.size() - 2].box == Box::Table) {
        while (boxes_.back().cells < boxes_[boxes_.size() - 2].columns) emptyCell();
    }
    OpenBox& b = boxes_.back();
    if (b.box == Box::Pre) flushPreNewlines(true);
    // An empty cell would give its column no width but its gaps.
    if ((b.box == Box::Td || b.box == Box::Th) && !b.hasText) raw("&nbsp;");
    std::string tag = tagOf(b.box);
    if (b.box == Box::H) tag += static_cast<char>('0' + b.level);
    const int spanned = b.box == Box::Td || b.box == Box::Th ? b.span - 1 : 0;
    boxes_.pop_back();
    endTag(tag);
    atLineStart_ = true;
    pendingSpace_ = pendingBreak_ = spaceHadNewline_ = false;
    pendingPreNewlines_ = 0;
    ready_ = false;
    // A cell that spans columns is followed by an empty cell for each
    // column beyond its first, up to the row's last column.
    for (int k = 0; k < spanned && top() == Box::Tr && boxes_.back().cells < maxColumns_; ++k) emptyCell();
}

// ---------------------------------------------------------------------------
// Paragraphs within the limit

// A place to cut in the second half of the paragraph, as the last of its kind.
void DocumentWriter::noteCut(Cut kind, std::size_t at, std::size_t size, bool newline) {
    if (!inParagraph() || paragraphWeight() < kCutsFrom) return;
    CutPlace& c = paragraph_.cuts[static_cast<int>(kind)];
    c.at = at;
    c.size = size;
    c.newline = newline;
    c.open = open_;
}

// What the RTF adds to the bytes written from `from` on: the escape of a
// byte above 127, a line break of running text, the line ends and tabs of
// preformatted text.
void DocumentWriter::weigh(std::size_t from) {
    const bool pre = top() == Box::Pre;
    for (std::size_t i = from; i < body_.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(body_[i]);
        if (b >= 0x80) paragraph_.extra += 3;      // \'hh
        else if (b == '\t' && pre) paragraph_.extra += 5;  // \tab and a line end
    }
}

// Makes room for n more bytes of text in the paragraph: one that would pass
// the limit is cut first, at its last line break, else at its last
// sentence's end, else at its last blank in its second half, else where
// the text has come to.
void DocumentWriter::room(std::size_t n) {
    if (!inParagraph() || paragraphWeight() + n <= kParagraphMost) return;
    cutParagraph();
}

void DocumentWriter::cutParagraph() {
    const CutPlace* place = nullptr;
    for (const CutPlace& c : paragraph_.cuts) {
        if (c.at != 0) {
            place = &c;
            break;
        }
    }
    const std::vector<InlineFormat>& open = place != nullptr ? place->open : open_;
    const Box b = boxes_.back().box;
    std::string cut;
    for (std::size_t i = open.size(); i > 0; --i) cut += "</" + open[i - 1].tag + ">";
    std::string end = tagOf(b);
    if (b == Box::H) end += static_cast<char>('0' + boxes_.back().level);
    cut += "</" + end + ">";
    std::string between;  // a cell goes on in the same column of a row of its own
    if ((b == Box::Td || b == Box::Th) && boxes_.size() >= 3) {
        const int cells = boxes_[boxes_.size() - 2].cells;
        const int columns = std::max(boxes_[boxes_.size() - 3].columns, cells);
        for (int k = cells; k < columns; ++k) cut += "<td>&nbsp;</td>";
        cut += "</tr>";
        for (int k = 1; k < cells; ++k) between += "<td>&nbsp;</td>";
        between = "<tr>" + between;
    }
    if (place != nullptr && place->newline) cut += '\n';
    cut += between + paragraph_.start;
    const std::size_t textFrom = cut.size();
    for (const InlineFormat& f : open) {
        std::string attributes;
        if (f.look == Look::Link) attributes = " href=" + f.value;
        if (f.look == Look::Colour) attributes = " color=" + f.value;
        cut += "<" + f.tag + attributes + ">";
    }
    const std::size_t at = place != nullptr ? place->at : body_.size();
    body_.replace(at, place != nullptr ? place->size : 0, cut);
    const std::size_t depth = paragraph_.depth;
    std::string start = std::move(paragraph_.start);
    paragraph_ = Paragraph{};
    paragraph_.depth = depth;
    paragraph_.start = std::move(start);
    paragraph_.from = at + textFrom;
    weigh(paragraph_.from);
}

// A line break of running text: "\line" and a line end in the RTF, and a
// place to cut its paragraph.
void DocumentWriter::breakTag() {
    startTag("br");
    paragraph_.extra += 4;
    noteCut(Cut::Break, body_.size() - 4, 4, false);
}

void DocumentWriter::emptyCell() {
    openBox(Box::Td);
    closeBox();
}

void DocumentWriter::closeBoxesAbove(std::size_t depth) {
    if (depth < 1) depth = 1;  // the body stays
    while (boxes_.size() > depth) closeBox();
}

void DocumentWriter::closeParagraph() {
    if (top() == Box::P) closeBox();
}

bool DocumentWriter::blockCanOpen() const { return boxes_.size() < kBoxesMax; }

// ---------------------------------------------------------------------------
// Blocks

void DocumentWriter::begin(Role role, Align align, int level) {
    const Frame& parent = frames_.back();
    Frame f{role};
    f.table = parent.table;
    f.pre = parent.pre;
    f.preAsText = parent.preAsText;
    f.align = align != Align::None ? align : parent.align;
    f.inlineMark = desired_.size();
    ready_ = false;

    // A row, caption or cell of a table that is written as a table.
    if (isTablePart(role) && f.table >= 0 && !frames_[f.table].asText) {
        Frame& t = frames_[f.table];
        if (role == Role::Caption && !t.tableOpen && !t.captionSeen) {
            // The caption is a paragraph of its own in front of the table,
            // centred as a browser shows it: a caption of the translator's
            // table would stand in the paragraph of the first cell.
            t.captionSeen = true;
            closeBoxesAbove(t.depth);
            f.depth = boxes_.size();
            openBox(Box::P, 0, f.align != Align::None ? f.align : Align::Center);
            frames_.push_back(f);
            return;
        }
        const bool tableBoxOpen =
            t.tableOpen && boxes_.size() > t.depth && boxes_[t.depth].box == Box::Table;
        if (!t.tableOpen) {
            closeBoxesAbove(t.depth);
            openBox(Box::Table);
            boxes_.back().columns = t.columns;
            t.tableOpen = true;
        } else if (!tableBoxOpen) {
            f.asText = true;  // the table was closed under it: its parts become text
        }
        if (!f.asText) {
            const std::size_t tableDepth = t.depth + 1;  // boxes up to and with the table's own
            if (role == Role::Row) {
                closeBoxesAbove(tableDepth);
                f.depth = boxes_.size();
                frames_.push_back(f);
                return;
            }
            if (role == Role::Caption && top() == Box::Table && boxes_.back().cells == 0 && !t.captionSeen) {
                t.captionSeen = true;  // a table has one caption; a second one is text of a cell
                f.depth = boxes_.size();
                openBox(Box::Caption, 0, f.align);
                frames_.push_back(f);
                return;
            }
            if (role == Role::DataCell || role == Role::HeaderCell) {
                if (top() == Box::Td || top() == Box::Th) {
                    // The columns of the row so far, those that the open cell spans included.
                    const int cells = boxes_[boxes_.size() - 2].cells + boxes_.back().span - 1;
                    if (cells >= maxColumns_) {
                        // Beyond the row's last column: the text joins the last cell.
                        f.asText = true;
                        if (!atLineStart_) pendingSpace_ = true;
                        f.depth = boxes_.size();
                        frames_.push_back(f);
                        return;
                    }
                    closeBox();
                }
                if (top() != Box::Tr) {
                    closeBoxesAbove(tableDepth);
                    openBox(Box::Tr);
                }
                openBox(role == Role::HeaderCell ? Box::Th : Box::Td, 0, f.align);
                boxes_.back().span = std::max(level, 1);
                f.depth = boxes_.size();  // the cell stays open until the next cell or the row's end
                frames_.push_back(f);
                return;
            }
            // A caption behind rows: text of the last cell.
            ensureTextContainer();
            f.asText = true;
        }
    }

    if (!f.asText) {
        // Every block ends a paragraph of running text; a preformatted block
        // ends at any other block, and its text reopens it afterwards; a
        // list item or definition gives way to a block that may follow it.
        closeParagraph();
        for (;;) {
            Box t = top();
            if (t == Box::Pre && role != Role::Boundary && role != Role::Pre) {
                closeBox();
            } else if ((t == Box::Li || t == Box::Dt || t == Box::Dd) && isSiblingBlock(role) && blockCanOpen()) {
                closeBox();
            } else if ((t == Box::Dt || t == Box::Dd) && (role == Role::Term || role == Role::Description)) {
                closeBox();
            } else {
                break;
            }
        }
    }

    const Box t = top();
    f.depth = boxes_.size();
    const bool inText = f.asText || isRunningText(t) || t == Box::Table || t == Box::Tr;
    const bool flow = t == Box::Body || t == Box::Blockquote;
    const bool list = t == Box::Ul || t == Box::Ol;

    if (t == Box::Pre && !f.asText) {
        // A boundary inside preformatted text ends its line.
        if (role == Role::Boundary && preColumn_ > 0) pendingPreNewlines_ = std::max(pendingPreNewlines_, 1);
        frames_.push_back(f);
        return;
    }
    if (inText || !blockCanOpen()) {
        // Running text: the block is set off by line breaks.
        if ((t == Box::Table || t == Box::Tr) && role != Role::Boundary) ensureTextContainer();
        f.asText = true;
        if (role == Role::DataCell || role == Role::HeaderCell) {
            if (!atLineStart_) pendingSpace_ = true;
        } else if (!atLineStart_) {
            pendingBreak_ = true;
        }
        const bool inHeading = top() == Box::H;
        if (role == Role::Heading && !inHeading) pushInline(Look::Bold, "b");
        if (role == Role::Address) pushInline(Look::Italic, "i");
        if (role == Role::Pre) {
            f.pre = false;
            f.preAsText = true;
            if (!inHeading) pushInline(Look::Typewriter, "tt");
        }
        if (role == Role::Table) f.table = static_cast<int>(frames_.size());
        frames_.push_back(f);
        return;
    }

    switch (role) {
    case Role::Heading:
        if (flow)
            openBox(Box::H, level < 1 ? 1 : level > 6 ? 6 : level, f.align);
        else
            pushInline(Look::Bold, "b");  // a list holds no headings: bold text
        break;
    case Role::List: openBox(level == 1 ? Box::Ol : Box::Ul); break;
    case Role::Item:
        if (list) openBox(Box::Li);
        break;
    case Role::DefList: openBox(Box::Dl); break;
    case Role::Term:
        if (t == Box::Dl) openBox(Box::Dt);
        break;
    case Role::Description:
        if (t == Box::Dl) openBox(Box::Dd);
        break;
    case Role::Pre:
        openBox(Box::Pre);
        f.pre = true;
        f.preAsText = false;
        break;
    case Role::Quote: openBox(Box::Blockquote); break;
    case Role::Address:
        if (flow)
            openBox(Box::Address);
        else
            pushInline(Look::Italic, "i");
        break;
    case Role::Table:
        f.table = static_cast<int>(frames_.size());
        f.asText = maxColumns_ < 1;  // no column fits: the table is running text
        f.tableOpen = false;
        f.columns = std::min(level, maxColumns_);
        break;
    default:  // a boundary, or a table part outside a table: nothing to open
        break;
    }
    frames_.push_back(f);
}

void DocumentWriter::end() {
    if (frames_.size() <= 1) return;
    const Frame f = frames_.back();
    closeBoxesAbove(f.depth);
    while (desired_.size() > f.inlineMark) popInline();
    frames_.pop_back();
    ready_ = false;
    if (f.asText && f.role != Role::DataCell && f.role != Role::HeaderCell && !atLineStart_) pendingBreak_ = true;
    if (f.role == Role::Boundary && top() == Box::Pre && preColumn_ > 0)
        pendingPreNewlines_ = std::max(pendingPreNewlines_, 1);
}

void DocumentWriter::rule() {
    ready_ = false;
    closeParagraph();
    if (top() == Box::Pre) closeBox();
    Box t = top();
    if (t == Box::Body || t == Box::Blockquote) {
        closeInline(0);
        startTag("hr");
        atLineStart_ = true;
        pendingSpace_ = pendingBreak_ = false;
    } else if (isRunningText(t) && !atLineStart_) {
        pendingBreak_ = true;
    }
}

// ---------------------------------------------------------------------------
// Inline formatting

void DocumentWriter::pushInline(Look look, std::string_view tag, std::string_view value) {
    desired_.push_back(InlineFormat{look, std::string(tag), std::string(value), nextInlineId_++});
    LookChoice c;
    if (choices_.empty())
        std::fill(std::begin(c.of), std::end(c.of), -1);
    else
        c = choices_.back();
    const int at = static_cast<int>(desired_.size()) - 1;
    const int l = static_cast<int>(look);
    if (look == Look::Link || look == Look::Colour || c.of[l] < 0) c.of[l] = at;
    choices_.push_back(c);
    ready_ = false;
}

void DocumentWriter::popInline() {
    if (desired_.empty()) return;
    desired_.pop_back();
    choices_.pop_back();
    ready_ = false;
}

// The formatting that running text needs here, outermost first: one element
// per look, the links and colours innermost of their kind; coloured text
// last (it holds characters only, never a line break); preformatted text
// keeps only its link, and headings no typewriter text (its end would set
// the rest of the heading at the default size).
void DocumentWriter::effectiveInline(std::vector<const InlineFormat*>& out, bool forBreak) const {
    out.clear();
    if (choices_.empty()) return;
    const LookChoice& c = choices_.back();
    const Box t = top();
    int picked[4];
    int n = 0;
    for (Look look : {Look::Bold, Look::Italic, Look::Typewriter, Look::Link}) {
        int at = c.of[static_cast<int>(look)];
        if (at < 0) continue;
        if (t == Box::Pre && look != Look::Link) continue;
        if (t == Box::H && look == Look::Typewriter) continue;
        picked[n++] = at;
    }
    for (int i = 1; i < n; ++i)  // document order: outermost first
        for (int j = i; j > 0 && picked[j - 1] > picked[j]; --j) std::swap(picked[j - 1], picked[j]);
    for (int i = 0; i < n; ++i) out.push_back(&desired_[picked[i]]);
    int colour = c.of[static_cast<int>(Look::Colour)];
    if (colour >= 0 && !forBreak && t != Box::Pre) out.push_back(&desired_[colour]);
}

void DocumentWriter::closeInline(std::size_t keep) {
    while (open_.size() > keep) {
        std::string tag = open_.back().tag;
        open_.pop_back();
        endTag(tag);
    }
}

// The text container that running text needs where the writer stands.
void DocumentWriter::ensureTextContainer() {
    const Box t = top();
    const bool pre = frames_.back().pre;
    switch (t) {
    case Box::Body:
    case Box::Blockquote:
    case Box::Ul:
    case Box::Ol:
        if (pre)
            openBox(Box::Pre);
        else
            openBox(Box::P, 0, frames_.back().align);
        break;
    case Box::Dl:
        if (pre)
            openBox(Box::Pre);
        else
            openBox(Box::Dd);
        break;
    case Box::Table:
        openBox(Box::Tr);
        openBox(Box::Td);
        break;
    case Box::Tr: openBox(Box::Td); break;
    default: break;
    }
}

void DocumentWriter::flushTargets() {
    for (const std::string& label : pendingTargets_) {
        startTag("a", "name=" + label);
        endTag("a");
        paragraph_.extra += kLabelWeight;
    }
    pendingTargets_.clear();
}

// Makes everything ready for the next content: its container, a line break
// or blank that is due, the jump targets, and its formatting.
void DocumentWriter::prepareContent(bool forBreak) {
    ensureTextContainer();
    std::vector<const InlineFormat*>& want = want_;
    if (pendingBreak_ && !atLineStart_) {
        effectiveInline(want, true);
        std::size_t k = 0;
        while (k < open_.size() && k < want.size() && open_[k].id == want[k]->id) ++k;
        closeInline(k);
        breakTag();
        atLineStart_ = true;
        pendingSpace_ = false;
    }
    pendingBreak_ = false;
    if (forBreak) pendingSpace_ = false;  // a blank before a line break does not show
    effectiveInline(want, forBreak);
    std::size_t k = 0;
    while (k < open_.size() && k < want.size() && open_[k].id == want[k]->id) ++k;
    closeInline(k);
    if (pendingSpace_ && !atLineStart_) {
        // The blank stands in front of a tag (behind a start tag the
        // translator would skip it) and behind the end tags it keeps.
        if (spaceHadNewline_) {
            body_.push_back('\n');
            lines_.push_back(line_);
            paragraph_.extra += 2;  // a blank and a line end
        } else {
            body_.push_back(' ');
        }
        newlineOk_ = false;
        const bool sentence = lastContent_ == '.' || lastContent_ == '!' || lastContent_ == '?';
        noteCut(sentence ? Cut::Sentence : Cut::Blank, body_.size() - 1, 1, spaceHadNewline_);
    }
    pendingSpace_ = spaceHadNewline_ = false;
    flushTargets();
    for (std::size_t i = k; i < want.size(); ++i) {
        const InlineFormat& s = *want[i];
        std::string attributes;
        if (s.look == Look::Link) {
            attributes = "href=" + s.value;
            paragraph_.extra += kLabelWeight;
        }
        if (s.look == Look::Colour) attributes = "color=" + s.value;
        startTag(s.tag, attributes);
        open_.push_back(s);
    }
    ready_ = !forBreak;
}

void DocumentWriter::target(const std::string& label) {
    if (label.empty()) return;
    std::string key;
    key.reserve(label.size());
    for (char c : label) key.push_back(lowerAscii(c));
    if (!targetsSeen_.insert(key).second) return;
    // A target behind line ends of preformatted text that wait for more
    // text stands on the line after them, where a jump to it lands.
    if (pendingPreNewlines_ > 0) {
        if (frames_.back().preAsText)
            flushPreBreaks();
        else if (top() == Box::Pre)
            flushPreNewlines(false);
    }
    pendingTargets_.push_back(label);
    targets_.push_back(label);
    ready_ = false;
}

// ---------------------------------------------------------------------------
// Text

void DocumentWriter::content(char32_t c) {
    if (!ready_) prepareContent(false);
    room(8);
    atLineStart_ = false;
    boxes_.back().hasText = true;
    const std::size_t from = body_.size();
    appendCharacter(body_, c);
    weigh(from);
    lastContent_ = body_.back();
    newlineOk_ = false;
}

// A run of text without blanks or escapes, in pieces that keep the
// paragraph within the limit.
void DocumentWriter::appendText(std::string_view run) {
    constexpr std::size_t kPiece = 4096;
    while (!run.empty()) {
        const std::string_view piece = run.substr(0, kPiece);
        room(piece.size());
        const std::size_t from = body_.size();
        body_.append(piece.data(), piece.size());
        if (top() == Box::Pre) weigh(from);
        run.remove_prefix(piece.size());
    }
    lastContent_ = body_.back();
}

void DocumentWriter::text(std::string_view utf8) {
    if (utf8.empty()) return;
    const Frame& f = frames_.back();
    const Box t = top();
    if (f.preAsText || (f.pre && (isRunningText(t) || t == Box::Table || t == Box::Tr))) {
        writePreAsText(utf8);
    } else if (f.pre || t == Box::Pre) {
        if (t != Box::Pre) {
            // Only line ends left behind a block inside preformatted text
            // open no new block of it.
            if (utf8.find_first_not_of("\r\n") == std::string_view::npos) {
                for (char c : utf8) line_ += c == '\n' ? 1 : 0;
                return;
            }
            closeInline(0);
            openBox(Box::Pre);
        }
        writePreText(utf8);
    } else {
        writeRunningText(utf8);
    }
}

void DocumentWriter::writeRunningText(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (isHtmlSpace(b)) {
            if (b == '\n') {
                ++line_;
                spaceHadNewline_ = true;
            }
            pendingSpace_ = true;
            ready_ = false;
            ++i;
            continue;
        }
        if (isPlainAscii(b)) {
            if (!ready_) prepareContent(false);
            std::size_t j = i + 1;
            while (j < n && isPlainAscii(static_cast<unsigned char>(s[j]))) ++j;
            appendText(s.substr(i, j - i));
            atLineStart_ = false;
            boxes_.back().hasText = true;
            newlineOk_ = false;
            i = j;
            continue;
        }
        char32_t c = decodeUtf8At(s, i);
        if (isOtherSpace(c)) {
            pendingSpace_ = true;
            ready_ = false;
            continue;
        }
        if (c < 0x20 || c == 0x7F || isInvisible(c) || (c >= 0x80 && c < 0xA0)) continue;
        content(c);
    }
}

// Line ends of preformatted text wait until more text follows: the last one
// before the end of the block is not shown, as in HTML. A link never spans
// a line end (its text would be running text).
void DocumentWriter::flushPreNewlines(bool atEnd) {
    int n = pendingPreNewlines_ - (atEnd ? 1 : 0);
    pendingPreNewlines_ = 0;
    if (n <= 0) return;
    closeInline(0);
    for (int k = 0; k < n; ++k) {
        room(8);
        body_.push_back('\n');
        lines_.push_back(line_ - static_cast<unsigned>(n - 1 - k));
        paragraph_.extra += 7;  // \line and a line end
        if (!atEnd) noteCut(Cut::Break, body_.size() - 1, 1, true);
    }
    preColumn_ = 0;
}

void DocumentWriter::writePreText(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == '\n') {
            ++pendingPreNewlines_;
            ++line_;
            ready_ = false;
            ++i;
            continue;
        }
        if (b == '\r' || b == '\f') {
            ++i;
            continue;
        }
        if (pendingPreNewlines_ > 0) flushPreNewlines(false);
        if (!ready_) prepareContent(false);
        if (isPlainAscii(b) || b == ' ' || b == '\t') {
            std::size_t j = i + 1;
            while (j < n && (isPlainAscii(static_cast<unsigned char>(s[j])) || s[j] == ' ' || s[j] == '\t')) ++j;
            appendText(s.substr(i, j - i));
            preColumn_ += static_cast<int>(j - i);
            atLineStart_ = false;
            boxes_.back().hasText = true;
            i = j;
            continue;
        }
        char32_t c = decodeUtf8At(s, i);
        if (isOtherSpace(c)) c = ' ';
        if (c < 0x20 || c == 0x7F || isInvisible(c) || (c >= 0x80 && c < 0xA0)) continue;
        content(c);
        ++preColumn_;
    }
}

// The line ends of preformatted text inside running text that wait for
// more text, as line breaks; none at the start of the container.
void DocumentWriter::flushPreBreaks() {
    for (; pendingPreNewlines_ > 0; --pendingPreNewlines_) {
        if (atLineStart_ && !boxes_.back().hasText) continue;
        prepareContent(true);
        breakTag();
        atLineStart_ = true;
        ready_ = false;
    }
}

// Preformatted text inside running text: its line ends become line
// breaks, its runs of blanks no-break spaces.
void DocumentWriter::writePreAsText(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    int spaces = 0;
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == '\n') {
            ++line_;
            ++pendingPreNewlines_;
            preColumn_ = 0;
            spaces = 0;
            ++i;
            continue;
        }
        if (b == ' ' || b == '\t') {
            spaces += b == '\t' ? 8 - (preColumn_ + spaces) % 8 : 1;
            ++i;
            continue;
        }
        if (b == '\r' || b == '\f') {
            ++i;
            continue;
        }
        flushPreBreaks();
        if (spaces > 0) {
            if (!atLineStart_) {
                pendingSpace_ = true;
                ready_ = false;
                --spaces;
            }
            if (!ready_) prepareContent(false);
            for (; spaces > 0; --spaces) {
                room(6);
                raw("&nbsp;");
                ++preColumn_;
            }
            atLineStart_ = false;
            newlineOk_ = false;
        }
        char32_t c = decodeUtf8At(s, i);
        if (isOtherSpace(c)) c = 0xA0;
        if (c < 0x20 || c == 0x7F || isInvisible(c) || (c >= 0x80 && c < 0xA0)) continue;
        content(c);
        ++preColumn_;
    }
    // Blanks at the end of a piece of text join the next piece.
    if (spaces > 0) {
        pendingSpace_ = true;
        ready_ = false;
    }
}

// The translator takes no image in preformatted text: there the picture
// stands between two of its blocks, in a paragraph of its own.
void DocumentWriter::picture(std::string_view source, std::string_view alt, ImageSide side) {
    Frame& f = frames_.back();
    const Box t = top();
    const bool inPre =
        t == Box::Pre || (f.pre && !f.preAsText && !isRunningText(t) && t != Box::Table && t != Box::Tr);
    if (inPre) {
        if (t == Box::Pre) closeBox();
        f.pre = false;
    }
    if (!ready_) prepareContent(false);
    std::string attributes = "src=";
    attributes += source;
    const std::string shownAlt = translationAlt(alt);
    if (!shownAlt.empty()) attributes += " alt=" + shownAlt;
    if (side != ImageSide::Inline) attributes += side == ImageSide::Left ? " align=left" : " align=right";
    startTag("img", attributes);
    atLineStart_ = false;
    boxes_.back().hasText = true;
    if (inPre) {
        frames_.back().pre = true;
        closeParagraph();
    }
}

void DocumentWriter::lineBreak() {
    ready_ = false;
    const Frame& f = frames_.back();
    if (top() == Box::Pre || (f.pre && !isRunningText(top()) && top() != Box::Table && top() != Box::Tr)) {
        if (top() != Box::Pre) openBox(Box::Pre);
        ++pendingPreNewlines_;
        return;
    }
    if (f.preAsText) {
        ++pendingPreNewlines_;
        return;
    }
    prepareContent(true);
    breakTag();
    atLineStart_ = true;
    boxes_.back().hasText = true;
    pendingSpace_ = false;
    ready_ = false;
}

std::string DocumentWriter::finish() {
    closeBoxesAbove(1);
    closeInline(0);
    flushTargets();
    frames_.resize(1);
    desired_.clear();
    choices_.clear();
    return std::move(body_);
}

// ---------------------------------------------------------------------------
// Characters

namespace {

// The form of a character that the set lacks: its ASCII form, or "?", or
// nothing for a combining mark, whose base letter stands for both.
std::string lackingForm(char32_t c) {
    if (isCombining(c)) return std::string();
    std::string_view form = asciiForm(c);
    return form.empty() ? std::string("?") : std::string(form);
}

}  // namespace

void DocumentWriter::appendCharacter(std::string& out, char32_t c) {
    switch (c) {
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '&': out += "&amp;"; return;
    case 0xA0:
    case 0x2007:
    case 0x202F: out += "&nbsp;"; return;
    default: break;
    }
    if (c < 0x20 || c == 0x7F) return;
    if (unsigned char b = ansiByte(c); b != 0) {
        out.push_back(static_cast<char>(b));
        return;
    }
    const std::string written = lackingForm(c);
    for (char a : written) appendCharacter(out, static_cast<unsigned char>(a));
    if (noted_.insert(c).second) notes_.push_back(CharacterNote{line_, c, written});
}

std::string ansiText(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = decodeUtf8At(utf8, i);
        if (c == 0x2007 || c == 0x202F) c = 0xA0;
        if (c < 0x20 || c == 0x7F) continue;
        if (unsigned char b = ansiByte(c); b != 0) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        for (char a : lackingForm(c)) out.push_back(a);
    }
    return out;
}

}  // namespace html5
