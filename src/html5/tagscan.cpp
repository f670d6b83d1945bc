#include "html5/tagscan.hpp"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "html5/elements.hpp"
#include "platform/ascii.hpp"
#include "platform/hash.hpp"

namespace html5 {

namespace {

// What an element is to the parser's tree construction, as far as the model
// of its open elements needs to know.
enum : std::uint32_t {
    kVoid = 1u << 0,         // never open: it has no content and no end tag
    kSpecial = 1u << 1,      // an end tag of another name that meets it stops there
    kFormatting = 1u << 2,   // kept among the active formatting elements, to be opened again
    kScope = 1u << 3,        // bounds every scope
    kButtonScope = 1u << 4,  // bounds the button scope besides (button)
    kListScope = 1u << 5,    // bounds the list item scope besides (ol, ul)
    kClosesP = 1u << 6,      // its start tag closes a p in button scope
    kRawText = 1u << 7,      // its content is text up to its end tag
    kPlainText = 1u << 8,    // everything behind its start tag is text
    kHeading = 1u << 9,
    kItem = 1u << 10,        // li
    kDefinition = 1u << 11,  // dd, dt
    kCell = 1u << 12,        // td, th
    kRow = 1u << 13,         // tr
    kSection = 1u << 14,     // tbody, thead, tfoot
    kTable = 1u << 15,
    kTablePart = 1u << 16,   // caption, colgroup, col: parts of a table besides its rows
    kMarker = 1u << 17,      // the formatting elements opened inside it end with it
    kForeign = 1u << 18,     // svg, math: the content of another namespace
    kBreakout = 1u << 19,    // its start tag ends foreign content
    kFrame = 1u << 20,       // html, head, body, frameset: no start tag opens them in the body
    kHeadContent = 1u << 21, // may stand in the head: does not start the body
    kLookedPast = 1u << 22,  // address, div, p: special, yet li and dd start tags look past them
    kForm = 1u << 23,
    kOption = 1u << 24,      // option, optgroup
    kButton = 1u << 25,
    kTitle = 1u << 26,
    kContainer = 1u << 27,  // a block that only holds blocks and text: a piece may start inside it
};

struct TagRow {
    GumboTag tag;
    std::uint32_t flags;
};

constexpr std::uint32_t kBlock = kSpecial | kClosesP;
constexpr TagRow kTagRows[] = {
    {GUMBO_TAG_HTML, kSpecial | kScope | kFrame | kHeadContent},
    {GUMBO_TAG_HEAD, kSpecial | kFrame | kHeadContent | kBreakout},
    {GUMBO_TAG_BODY, kSpecial | kFrame | kBreakout},
    {GUMBO_TAG_FRAMESET, kSpecial | kFrame},
    {GUMBO_TAG_TITLE, kSpecial | kRawText | kHeadContent | kTitle},
    {GUMBO_TAG_BASE, kSpecial | kVoid | kHeadContent},
    {GUMBO_TAG_BASEFONT, kSpecial | kVoid | kHeadContent},
    {GUMBO_TAG_BGSOUND, kSpecial | kVoid | kHeadContent},
    {GUMBO_TAG_LINK, kSpecial | kVoid | kHeadContent},
    {GUMBO_TAG_META, kSpecial | kVoid | kHeadContent | kBreakout},
    {GUMBO_TAG_STYLE, kSpecial | kRawText | kHeadContent},
    {GUMBO_TAG_SCRIPT, kSpecial | kRawText | kHeadContent},
    {GUMBO_TAG_NOSCRIPT, kSpecial | kHeadContent},
    {GUMBO_TAG_NOFRAMES, kSpecial | kRawText | kHeadContent},
    {GUMBO_TAG_TEMPLATE, kSpecial | kScope | kMarker | kHeadContent},
    {GUMBO_TAG_ADDRESS, kBlock | kLookedPast},
    {GUMBO_TAG_ARTICLE, kBlock | kContainer},
    {GUMBO_TAG_ASIDE, kBlock | kContainer},
    {GUMBO_TAG_BLOCKQUOTE, kBlock | kContainer | kBreakout},
    {GUMBO_TAG_CENTER, kBlock | kContainer | kBreakout},
    {GUMBO_TAG_DETAILS, kBlock},
    {GUMBO_TAG_DIR, kBlock},
    {GUMBO_TAG_DIV, kBlock | kContainer | kLookedPast | kBreakout},
    {GUMBO_TAG_DL, kBlock | kBreakout},
    {GUMBO_TAG_FIELDSET, kBlock},
    {GUMBO_TAG_FIGCAPTION, kBlock},
    {GUMBO_TAG_FIGURE, kBlock | kContainer},
    {GUMBO_TAG_FOOTER, kBlock | kContainer},
    {GUMBO_TAG_HEADER, kBlock | kContainer},
    {GUMBO_TAG_HGROUP, kBlock},
    {GUMBO_TAG_MAIN, kBlock | kContainer},
    {GUMBO_TAG_MENU, kBlock | kBreakout},
    {GUMBO_TAG_NAV, kBlock | kContainer},
    {GUMBO_TAG_OL, kBlock | kListScope | kBreakout},
    {GUMBO_TAG_UL, kBlock | kListScope | kBreakout},
    {GUMBO_TAG_P, kBlock | kLookedPast | kBreakout},
    {GUMBO_TAG_SECTION, kBlock | kContainer},
    {GUMBO_TAG_SUMMARY, kBlock},
    {GUMBO_TAG_PRE, kBlock | kBreakout},
    {GUMBO_TAG_LISTING, kBlock | kBreakout},
    {GUMBO_TAG_FORM, kBlock | kForm},
    {GUMBO_TAG_PLAINTEXT, kBlock | kPlainText},
    {GUMBO_TAG_XMP, kBlock | kRawText},
    {GUMBO_TAG_HR, kBlock | kVoid | kBreakout},
    {GUMBO_TAG_H1, kBlock | kHeading | kBreakout},
    {GUMBO_TAG_H2, kBlock | kHeading | kBreakout},
    {GUMBO_TAG_H3, kBlock | kHeading | kBreakout},
    {GUMBO_TAG_H4, kBlock | kHeading | kBreakout},
    {GUMBO_TAG_H5, kBlock | kHeading | kBreakout},
    {GUMBO_TAG_H6, kBlock | kHeading | kBreakout},
    {GUMBO_TAG_LI, kSpecial | kItem | kBreakout},
    {GUMBO_TAG_DD, kSpecial | kDefinition | kBreakout},
    {GUMBO_TAG_DT, kSpecial | kDefinition | kBreakout},
    {GUMBO_TAG_TABLE, kSpecial | kScope | kTable | kBreakout},
    {GUMBO_TAG_CAPTION, kSpecial | kScope | kMarker | kTablePart},
    {GUMBO_TAG_COLGROUP, kSpecial | kTablePart},
    {GUMBO_TAG_COL, kSpecial | kVoid | kTablePart},
    {GUMBO_TAG_TBODY, kSpecial | kSection},
    {GUMBO_TAG_THEAD, kSpecial | kSection},
    {GUMBO_TAG_TFOOT, kSpecial | kSection},
    {GUMBO_TAG_TR, kSpecial | kRow},
    {GUMBO_TAG_TD, kSpecial | kScope | kMarker | kCell},
    {GUMBO_TAG_TH, kSpecial | kScope | kMarker | kCell},
    {GUMBO_TAG_APPLET, kSpecial | kScope | kMarker},
    {GUMBO_TAG_MARQUEE, kSpecial | kScope | kMarker},
    {GUMBO_TAG_OBJECT, kSpecial | kScope | kMarker},
    {GUMBO_TAG_BUTTON, kSpecial | kButtonScope | kButton},
    {GUMBO_TAG_SELECT, kSpecial},
    {GUMBO_TAG_TEXTAREA, kSpecial | kRawText},
    {GUMBO_TAG_IFRAME, kSpecial | kRawText},
    {GUMBO_TAG_NOEMBED, kSpecial | kRawText},
    {GUMBO_TAG_AREA, kSpecial | kVoid},
    {GUMBO_TAG_BR, kSpecial | kVoid | kBreakout},
    {GUMBO_TAG_EMBED, kSpecial | kVoid | kBreakout},
    {GUMBO_TAG_IMG, kSpecial | kVoid | kBreakout},
    {GUMBO_TAG_IMAGE, kSpecial | kVoid},
    {GUMBO_TAG_INPUT, kSpecial | kVoid},
    {GUMBO_TAG_KEYGEN, kSpecial | kVoid},
    {GUMBO_TAG_PARAM, kSpecial | kVoid},
    {GUMBO_TAG_SOURCE, kSpecial | kVoid},
    {GUMBO_TAG_TRACK, kSpecial | kVoid},
    {GUMBO_TAG_WBR, kSpecial | kVoid},
    {GUMBO_TAG_FRAME, kSpecial | kVoid},
    {GUMBO_TAG_ISINDEX, kSpecial | kVoid},
    {GUMBO_TAG_OPTION, kOption},
    {GUMBO_TAG_OPTGROUP, kOption},
    {GUMBO_TAG_A, kFormatting},
    {GUMBO_TAG_B, kFormatting | kBreakout},
    {GUMBO_TAG_BIG, kFormatting | kBreakout},
    {GUMBO_TAG_CODE, kFormatting | kBreakout},
    {GUMBO_TAG_EM, kFormatting | kBreakout},
    {GUMBO_TAG_FONT, kFormatting},
    {GUMBO_TAG_I, kFormatting | kBreakout},
    {GUMBO_TAG_NOBR, kFormatting | kBreakout},
    {GUMBO_TAG_S, kFormatting | kBreakout},
    {GUMBO_TAG_SMALL, kFormatting | kBreakout},
    {GUMBO_TAG_STRIKE, kFormatting | kBreakout},
    {GUMBO_TAG_STRONG, kFormatting | kBreakout},
    {GUMBO_TAG_TT, kFormatting | kBreakout},
    {GUMBO_TAG_U, kFormatting | kBreakout},
    {GUMBO_TAG_RUBY, kBreakout},
    {GUMBO_TAG_SPAN, kBreakout},
    {GUMBO_TAG_SUB, kBreakout},
    {GUMBO_TAG_SUP, kBreakout},
    {GUMBO_TAG_VAR, kBreakout},
    {GUMBO_TAG_SVG, kForeign},
    {GUMBO_TAG_MATH, kForeign},
};

// The flags of every tag of the parser, by its number.
struct TagFlags {
    std::uint32_t of[GUMBO_TAG_LAST + 1];
};
constexpr TagFlags tagFlags() {
    TagFlags t{};
    for (const TagRow& row : kTagRows) t.of[row.tag] = row.flags;
    return t;
}
constexpr TagFlags kTagFlags = tagFlags();

bool endsName(char c) { return isHtmlSpace(c) || c == '/' || c == '>'; }



// A tag as the tokenizer reads it.
struct Tag {
    bool end = false;
    bool complete = false;     // its ">" stands before the end of the text
    bool selfClosing = false;  // "/>"
    std::size_t from = 0;      // its "<"
    std::size_t to = 0;        // behind its ">"
    std::string_view name;     // as written
    std::size_t attributes = 0;     // how many
    std::size_t attributesFrom = 0; // behind the name
    std::size_t attributesTo = 0;   // in front of the ">" (and of the "/" of "/>")
    std::size_t cutFrom = 0;        // where the attributes beyond kMaxAttributes start; 0 when none do
};

class Scanner {
public:
    Scanner(std::string_view text, std::size_t pieceSize) : s_(text), pieceSize_(pieceSize) {
        byName_.resize(GUMBO_TAG_LAST + 1);
        phantomCount_.resize(GUMBO_TAG_LAST + 1);
        droppedFormatting_.resize(GUMBO_TAG_LAST + 1);
        closedByName_.resize(GUMBO_TAG_LAST + 1);
    }

    TagScan run() {
        std::size_t pos = 0;
        while (pos < s_.size()) {
            const void* found = std::memchr(s_.data() + pos, '<', s_.size() - pos);
            const std::size_t lt = found == nullptr ? s_.size() : static_cast<std::size_t>(static_cast<const char*>(found) - s_.data());
            text(pos, lt);
            if (lt >= s_.size()) break;
            pos = markup(lt);
        }
        finishTable();
        TagScan scan;
        if (lateFrame_) {
            pieces_.clear();
            tables_.clear();
        }
        scan.pieces = std::move(pieces_);
        scan.tables = std::move(tables_);
        scan.cut = cut_;
        if (cut_) {
            out_.append(s_.substr(copied_));
            scan.bounded = std::move(out_);
        }
        scan.nestingLine = nestingFrom_ == kNone ? 0 : lineAt(nestingFrom_);
        scan.attributesLine = attributesFrom_ == kNone ? 0 : lineAt(attributesFrom_);
        scan.formattingLine = formattingFrom_ == kNone ? 0 : lineAt(formattingFrom_);
        scan.doctype = std::move(doctype_);
        scan.hasTitle = hasTitle_;
        scan.hasHeading = hasHeading_;
        return scan;
    }

private:
    static constexpr std::size_t kNone = ~std::size_t{0};
    static constexpr int kHeadings = GUMBO_TAG_LAST;  // the name under which every heading is found too

    // --- The text as the parser is given it.

    // The bytes from..to are not given to the parser; their line ends are, so
    // that the lines of the parser stay those of the document.
    void leaveOut(std::size_t from, std::size_t to) {
        cut_ = true;
        from = std::max(from, copied_);  // a part of it may be left out already
        out_.append(s_.substr(copied_, from - copied_));
        for (std::size_t i = from; i < to; ++i)
            if (s_[i] == '\n' || s_[i] == '\r') out_.push_back(s_[i]);
        copied_ = to;
    }
    // The offset in the text that the parser reads of an offset of the document.
    std::size_t given(std::size_t at) const { return cut_ ? out_.size() + (at - copied_) : at; }

    // The line of an offset, as the parser counts lines: a line feed, a
    // carriage return and the pair of both each end one. Counted on from the
    // last offset asked for, which is never behind it.
    unsigned lineAt(std::size_t at) {
        if (at < linesTo_) {
            linesTo_ = 0;
            lines_ = 1;
        }
        for (std::size_t i = linesTo_; i < at; ++i) {
            if (s_[i] == '\n' || (s_[i] == '\r' && (i + 1 >= s_.size() || s_[i + 1] != '\n'))) ++lines_;
        }
        linesTo_ = at;
        return lines_;
    }

    // --- The tokenizer.

    // Character data from..to.
    void text(std::size_t from, std::size_t to) {
        if (from >= to) return;
        const bool tableText = inTopTable();
        if (bodyStarted_ && !tableText) return;
        for (std::size_t i = from; i < to; ++i) {
            if (isHtmlSpace(s_[i])) continue;
            bodyStarted_ = true;
            sawToken_ = true;
            if (tableText) late_ = given(from);  // the parser puts it in front of the table
            return;
        }
    }

    // The markup at "<"; returns where the text goes on.
    std::size_t markup(std::size_t lt) {
        const std::size_t n = s_.size();
        const char c = lt + 1 < n ? s_[lt + 1] : '\0';
        if (c == '!') {
            if (s_.compare(lt, 4, "<!--") == 0) return comment(lt);
            if (startsWithIgnoringCase(s_.substr(lt + 2), "doctype")) {
                const std::size_t end = closeOf(lt);
                if (!sawToken_ && doctype_.empty() && end != n) {
                    doctype_.assign(s_.substr(lt, end - lt));
                    for (char& ch : doctype_)
                        if (ch == '\n' || ch == '\r') ch = ' ';
                }
                return end;
            }
            if (foreign_ > 0 && s_.compare(lt, 9, "<![CDATA[") == 0) {
                const std::size_t end = s_.find("]]>", lt + 9);
                return end == std::string_view::npos ? n : end + 3;
            }
            return closeOf(lt);  // a comment of another kind, up to its ">"
        }
        if (c == '?') return closeOf(lt);
        if (c == '/') {
            const char d = lt + 2 < n ? s_[lt + 2] : '\0';
            if (d == '>') return lt + 3;
            if (!isAsciiLetter(d)) return lt + 2 < n ? closeOf(lt) : n;
            Tag t = readTag(lt, true);
            if (!t.complete) return n;  // a tag that the text ends in is no tag
            endTag(t);
            return t.to;
        }
        if (!isAsciiLetter(c)) {
            text(lt, lt + 1);
            return lt + 1;
        }
        Tag t = readTag(lt, false);
        if (!t.complete) return n;
        return startTag(t);
    }

    // Behind the ">" that ends a comment or another construct from `from` on.
    std::size_t closeOf(std::size_t from) const {
        const std::size_t gt = s_.find('>', from);
        return gt == std::string_view::npos ? s_.size() : gt + 1;
    }

    std::size_t comment(std::size_t lt) const {
        // "<!-->" and "<!--->" are empty comments: the end is looked for from
        // the dashes of the start on.
        const std::size_t a = s_.find("-->", lt + 2);
        const std::size_t b = s_.find("--!>", lt + 2);
        if (a == std::string_view::npos && b == std::string_view::npos) return s_.size();
        return a < b ? a + 3 : b + 4;
    }

    // The tag at lt, its attributes read as the tokenizer reads them.
    Tag readTag(std::size_t lt, bool end) const {
        Tag t;
        t.end = end;
        t.from = lt;
        const std::size_t n = s_.size();
        std::size_t i = lt + (end ? 2 : 1);
        const std::size_t nameFrom = i;
        while (i < n && !endsName(s_[i])) ++i;
        t.name = s_.substr(nameFrom, i - nameFrom);
        t.attributesFrom = i;
        for (;;) {
            while (i < n && (isHtmlSpace(s_[i]) || s_[i] == '/')) {
                if (s_[i] == '/' && i + 1 < n && s_[i + 1] == '>') {
                    t.selfClosing = true;
                    t.attributesTo = i;
                    t.to = i + 2;
                    t.complete = true;
                    return t;
                }
                ++i;
            }
            if (i >= n) return t;
            if (s_[i] == '>') {
                t.attributesTo = i;
                t.to = i + 1;
                t.complete = true;
                return t;
            }
            if (t.attributes == kMaxAttributes) t.cutFrom = i;
            ++t.attributes;
            const Attribute a = readAttribute(i);
            if (!a.complete) return t;
            i = a.to;
        }
    }

    // An attribute as the tokenizer reads it: its name (a first "=" belongs
    // to it), then its value.
    struct Attribute {
        std::string_view name;
        std::string_view value;  // inside its quotes
        std::size_t to = 0;      // behind it
        bool complete = false;   // the text does not end inside it
    };
    Attribute readAttribute(std::size_t i) const {
        Attribute a;
        const std::size_t n = s_.size();
        const std::size_t from = i++;
        while (i < n && !endsName(s_[i]) && s_[i] != '=') ++i;
        a.name = s_.substr(from, i - from);
        a.to = i;
        a.complete = true;
        std::size_t j = i;
        while (j < n && isHtmlSpace(s_[j])) ++j;
        if (j >= n || s_[j] != '=') return a;
        i = j + 1;
        while (i < n && isHtmlSpace(s_[i])) ++i;
        a.complete = false;
        if (i >= n) return a;
        if (s_[i] == '"' || s_[i] == '\'') {
            const std::size_t close = s_.find(s_[i], i + 1);
            if (close == std::string_view::npos) return a;
            a.value = s_.substr(i + 1, close - i - 1);
            a.to = close + 1;
        } else {
            const std::size_t start = i;
            while (i < n && !isHtmlSpace(s_[i]) && s_[i] != '>') ++i;
            a.value = s_.substr(start, i - start);
            a.to = i;
        }
        a.complete = true;
        return a;
    }

    // The value of a tag's attribute as the parser is given it: the first
    // of that name among those within the bound; false where it has none.
    bool valueOf(const Tag& t, std::string_view name, std::string_view& value) const {
        std::size_t i = t.attributesFrom;
        for (std::size_t k = 0; k < kMaxAttributes; ++k) {
            while (i < t.attributesTo && (isHtmlSpace(s_[i]) || s_[i] == '/')) ++i;
            if (i >= t.attributesTo) return false;
            const Attribute a = readAttribute(i);
            if (equalsIgnoringCase(a.name, name)) {
                value = a.value;
                return true;
            }
            i = a.to;
        }
        return false;
    }

    // The number of a tag's name: the parser's tag, or one of our own for a
    // name that the parser has no tag for.
    int nameOf(std::string_view name) {
        char folded[32];
        if (name.size() < sizeof folded) {
            for (std::size_t i = 0; i < name.size(); ++i) folded[i] = lowerAscii(name[i]);
            const GumboTag tag = gumbo_tagn_enum(folded, static_cast<unsigned>(name.size()));
            if (tag != GUMBO_TAG_UNKNOWN) return tag;
        }
        unknownKey_.assign(name);
        for (char& ch : unknownKey_) ch = lowerAscii(ch);
        const auto [it, added] = unknownNames_.emplace(unknownKey_, static_cast<int>(byName_.size()));
        if (added) {
            byName_.emplace_back();
            phantomCount_.push_back(0);
            droppedFormatting_.push_back(0);
            closedByName_.emplace_back();
        }
        return it->second;
    }
    std::uint32_t flagsOf(int name) const { return name <= GUMBO_TAG_LAST ? kTagFlags.of[name] : 0; }

    // The attributes of a tag that the parser is given: those beyond the
    // bound are left out.
    void boundAttributes(const Tag& t) {
        if (t.cutFrom == 0) return;
        if (attributesFrom_ == kNone) attributesFrom_ = t.from;
        leaveOut(t.cutFrom, t.attributesTo);
    }

    // --- The model of the open elements.

    struct Open {
        int name;
        std::uint32_t flags;
        int scopeAt;        // the nearest element at or below that bounds every scope, or -1
        int buttonAt;       // ... the button scope
        int listAt;         // ... the list item scope
        int tableAt;        // ... the table scope: the nearest table
        int specialAt;      // the nearest special element at or below
        int itemStop;       // the nearest li, or special element but address, div and p
        int definitionStop; // the nearest dd or dt, or special element but address, div and p
        int markers;        // the markers open at and below
        bool chained;       // every element below is a container
        bool dropped;       // it or an element below is dropped with its content, or of foreign content
        std::uint64_t key;  // a formatting element's name and attributes; 0 for others
    };

    // A formatting element that the parser closed without its end tag and
    // keeps, to open it again at the next text.
    struct Closed {
        std::uint64_t key;
        int name;
        int markers;  // the markers open around it: it ends with the innermost
        bool kept;    // still kept
    };
    struct KeyCount {
        int open = 0;
        int closed = 0;
        std::vector<std::size_t> closedAt;  // in closed_, the latest last (some may be gone)
    };

    const Open* top() const { return open_.empty() ? nullptr : &open_.back(); }
    int field(int Open::*member) const { return open_.empty() ? -1 : open_.back().*member; }
    int nearest(int name) const { return byName_[name].empty() ? -1 : byName_[name].back(); }
    // The formatting elements the parser keeps in its list: those open, and
    // those it would open again.
    std::size_t formatting() const { return openFormatting_ + static_cast<std::size_t>(reopened_); }

    // The table whose rows may start pieces: the first element that is no
    // container, inside containers alone; -1 when there is none.
    int frameTable() const {
        const int t = field(&Open::tableAt);
        return t >= 0 && open_[t].chained ? t : -1;
    }
    // The parser is in the rows of that table, outside its cells: what is
    // neither rows nor cells goes in front of the table.
    bool inTopTable() const {
        const Open* t = top();
        return t != nullptr && foreign_ == 0 && (t->flags & (kTable | kSection | kRow)) != 0 && t->tableAt >= 0 &&
               t->tableAt == frameTable();
    }


    void push(int name, std::uint32_t flags, std::uint64_t key) {
        const int i = static_cast<int>(open_.size());
        const Open* below = top();
        const auto at = [&](bool here, int Open::*member) { return here ? i : below != nullptr ? below->*member : -1; };
        Open e{};
        e.name = name;
        e.flags = flags;
        e.scopeAt = at(flags & kScope, &Open::scopeAt);
        e.buttonAt = at(flags & (kScope | kButtonScope), &Open::buttonAt);
        e.listAt = at(flags & (kScope | kListScope), &Open::listAt);
        e.tableAt = at(flags & kTable, &Open::tableAt);
        e.specialAt = at(flags & kSpecial, &Open::specialAt);
        const bool stops = (flags & kSpecial) && !(flags & kLookedPast);
        e.itemStop = at(stops || (flags & kItem), &Open::itemStop);
        e.definitionStop = at(stops || (flags & kDefinition), &Open::definitionStop);
        e.markers = (below != nullptr ? below->markers : 0) + ((flags & kMarker) ? 1 : 0);
        e.chained = below == nullptr || (below->chained && (below->flags & kContainer));
        e.dropped = (below != nullptr && below->dropped) || (flags & kForeign) || roleOf(name) == Role::Drop;
        e.key = key;
        open_.push_back(e);
        byName_[name].push_back(i);
        if (flags & kHeading) byName_[kHeadings].push_back(i);
        if (flags & kForeign) ++foreign_;
        if (key != 0) {
            ++keys_[key].open;
            ++openFormatting_;
        }
    }

    // Pops the current element; ended: by its own end tag.
    void popOne(bool ended) {
        const Open e = open_.back();
        open_.pop_back();
        byName_[e.name].pop_back();
        if (e.flags & kHeading) byName_[kHeadings].pop_back();
        if (e.flags & kForeign) --foreign_;
        if (e.key != 0) {
            --openFormatting_;
            auto it = keys_.find(e.key);
            --it->second.open;
            if (!ended) {
                keep(e.key, e.name, open_.empty() ? 0 : open_.back().markers);
            } else if (it->second.open == 0 && it->second.closed == 0) {
                keys_.erase(it);
            }
        }
        if (e.flags & kMarker) endKept(e.markers);
        if ((e.flags & (kRow | kSection)) && shapeAt_ >= 0 && e.tableAt == shapeAt_) endRow();
        if ((e.flags & kTable) && e.chained) finishTable();
    }

    // Pops up to and with the element at i.
    void popTo(int i, bool ended) {
        clearPhantoms();
        while (static_cast<int>(open_.size()) > i + 1) popOne(false);
        popOne(ended);
    }

    // The parser keeps a formatting element closed without its end tag; of
    // those alike in name and attributes it keeps the last three.
    void keep(std::uint64_t key, int name, int markers) {
        KeyCount& k = keys_[key];
        k.closedAt.push_back(closed_.size());
        closedByName_[name].push_back(closed_.size());
        closed_.push_back(Closed{key, name, markers, true});
        if (k.closed++ < 3) ++reopened_;
    }
    void forget(std::size_t at) {
        Closed& c = closed_[at];
        if (!c.kept) return;
        c.kept = false;
        auto it = keys_.find(c.key);
        if (it->second.closed-- <= 3) --reopened_;
        if (it->second.open == 0 && it->second.closed == 0) keys_.erase(it);
        while (!closed_.empty() && !closed_.back().kept) closed_.pop_back();
    }
    // Forgets the latest kept element of a name; false when none is kept.
    bool forgetLatest(std::vector<std::size_t>& at, int name) {
        while (!at.empty()) {
            const std::size_t i = at.back();
            at.pop_back();
            if (i < closed_.size() && closed_[i].kept && closed_[i].name == name) {
                forget(i);
                return true;
            }
        }
        return false;
    }
    // A marker ends: the formatting elements kept inside it end with it.
    void endKept(int markers) {
        while (!closed_.empty() && closed_.back().markers >= markers) {
            if (closed_.back().kept) {
                forget(closed_.size() - 1);
            } else {
                closed_.pop_back();
            }
        }
    }
    // A formatting element joins the list: a fourth one alike puts out the
    // earliest of them.
    void listed(std::uint64_t key) {
        auto it = keys_.find(key);
        if (it == keys_.end() || it->second.open + it->second.closed < 3 || it->second.closed == 0) return;
        std::vector<std::size_t>& at = it->second.closedAt;
        while (!at.empty()) {
            const std::size_t i = at.back();
            at.pop_back();
            if (i < closed_.size() && closed_[i].kept && closed_[i].key == key) {
                forget(i);
                return;
            }
        }
    }

    // The elements left out for their depth, inside the deepest one open:
    // their end tags are left out with them.
    void phantom(int name) {
        phantoms_.push_back(name);
        ++phantomCount_[name];
    }
    void clearPhantoms() {
        for (int name : phantoms_) --phantomCount_[name];
        phantoms_.clear();
    }
    bool endPhantom(int name) {
        if (phantomCount_[name] == 0) return false;
        for (;;) {
            const int last = phantoms_.back();
            phantoms_.pop_back();
            --phantomCount_[last];
            if (last == name) return true;
        }
    }

    // The formatting element's end as the parser's adoption of misnested
    // formatting treats it, in so far as the depth goes.
    void endFormatting(int name) {
        const int i = nearest(name);
        if (i >= 0) {
            if (i < field(&Open::scopeAt)) return;  // not in scope: nothing ends
            if (field(&Open::specialAt) > i) return;  // a block inside it is moved, the depth stays
            popTo(i, true);
            return;
        }
        if (forgetLatest(closedByName_[name], name)) return;
        endOther(name);
    }
    // An end tag that no rule of its own has: it ends the nearest element of
    // its name unless a special element stands in between.
    void endOther(int name) {
        const int i = nearest(name);
        if (i >= 0 && field(&Open::specialAt) <= i) popTo(i, true);
    }
    // An end tag that ends the nearest element of its name in a scope.
    void endInScope(int name, int Open::*scope) {
        const int i = nearest(name);
        if (i >= 0 && i >= field(scope)) popTo(i, true);
    }

    void endTag(const Tag& t) {
        const int name = nameOf(t.name);
        const std::uint32_t flags = flagsOf(name);
        const std::size_t at = given(t.from);
        boundAttributes(t);
        if (endPhantom(name)) {
            leaveOut(t.from, t.to);
            return;
        }
        if (droppedFormatting_[name] > 0 && nearest(name) < 0) {
            --droppedFormatting_[name];
            leaveOut(t.from, t.to);
            return;
        }
        if (inTopTable() && !(flags & (kTable | kSection | kRow | kCell | kTablePart | kFrame))) late_ = at;
        if (flags & kFrame) return;
        if (flags & kForm) formOpen_ = false;
        if ((name == GUMBO_TAG_TEMPLATE || name == GUMBO_TAG_SELECT) && walled_ > 0) --walled_;
        if ((flags & (kRow | kSection)) && inShapedTable()) endRow();
        if (flags & kFormatting) {
            endFormatting(name);
        } else if (name == GUMBO_TAG_P) {
            const int p = nearest(GUMBO_TAG_P);
            if ((p < 0 || p < field(&Open::buttonAt)) && inShapedTable()) noteInCell(name);
            endInScope(name, &Open::buttonAt);
        } else if (flags & kItem) {
            endInScope(name, &Open::listAt);
        } else if (flags & kHeading) {
            endInScope(kHeadings, &Open::scopeAt);
        } else if (flags & (kTable | kSection | kRow | kCell | kTablePart)) {
            endInScope(name, &Open::tableAt);
        } else if (flags & kSpecial) {
            endInScope(name, &Open::scopeAt);
        } else {
            endOther(name);
        }
    }

    // Closes a p that the button scope holds.
    void closeP() {
        const int p = nearest(GUMBO_TAG_P);
        if (p >= 0 && p >= field(&Open::buttonAt)) popTo(p, false);
    }

    // What a start tag closes before it opens its element.
    void closeBefore(int name, std::uint32_t flags) {
        if (flags & kItem) {
            const int stop = field(&Open::itemStop);
            if (stop >= 0 && (open_[stop].flags & kItem)) popTo(stop, false);
        }
        if (flags & kDefinition) {
            const int stop = field(&Open::definitionStop);
            if (stop >= 0 && (open_[stop].flags & kDefinition)) popTo(stop, false);
        }
        if (flags & kClosesP) closeP();
        if ((flags & kHeading) && !open_.empty() && (open_.back().flags & kHeading)) popTo(static_cast<int>(open_.size()) - 1, false);
        if ((flags & kOption) && !open_.empty() && open_.back().name == GUMBO_TAG_OPTION) popTo(static_cast<int>(open_.size()) - 1, false);
        if (flags & kButton) {
            const int b = nearest(GUMBO_TAG_BUTTON);
            if (b >= 0 && b >= field(&Open::scopeAt)) popTo(b, false);
        }
        // Table structure: a cell, a row or a part of a table ends what of
        // the table stands open; a table in the table ends that one.
        const int table = field(&Open::tableAt);
        if (table >= 0) {
            const auto inTable = [&](int i) { return i >= table ? i : -1; };
            int cell = -1, row = -1;
            for (int n : {GUMBO_TAG_TD, GUMBO_TAG_TH}) cell = std::max(cell, inTable(nearest(n)));
            row = inTable(nearest(GUMBO_TAG_TR));
            if (flags & kCell) {
                if (cell >= 0) popTo(cell, false);
            } else if (flags & kRow) {
                if (row >= 0) {
                    popTo(row, false);
                } else if (cell >= 0) {
                    popTo(cell, false);
                }
            } else if (flags & (kSection | kTablePart)) {
                if (static_cast<int>(open_.size()) > table + 1) popTo(table + 1, false);
            } else if ((flags & kTable) && cell < table) {
                popTo(table, false);
            }
        }
        if (name == GUMBO_TAG_A || name == GUMBO_TAG_NOBR) {
            // A link inside a link ends the first, as its end tag would.
            const int i = nearest(name);
            if (i >= 0 || !closedByName_[name].empty()) endFormatting(name);
        }
    }

    // Where a piece may start at a start tag: `from` is its "<" in the
    // document, `at` in the text that the parser reads.
    void notePiece(std::size_t from, std::size_t at, std::uint32_t flags) {
        if (pieceSize_ == 0 || at - lastPiece_ < pieceSize_) return;
        if (reopened_ != 0 || !phantoms_.empty() || foreign_ != 0 || formOpen_ || walled_ != 0) return;
        if (open_.empty() || (open_.back().chained && (open_.back().flags & kContainer))) {
            // A block in the body, or in containers alone.
            if (!bodyStarted_ || !(flags & (kClosesP | kTable)) || (flags & (kForm | kPlainText | kRawText | kVoid))) return;
            pieces_.push_back(PieceStart{at, lineAt(from), PieceKind::Body, openTags(open_.size())});
            lastPiece_ = at;
            return;
        }
        // A row of the table in containers, once the row before has ended.
        const int table = frameTable();
        if (!(flags & kRow) || table < 0 || !rowsSeen_) return;
        const std::size_t n = open_.size() - static_cast<std::size_t>(table);
        if (n > 2 || (n == 2 && !(open_.back().flags & kSection))) return;
        rows_.push_back(PieceStart{at, lineAt(from), PieceKind::TableRows, openTags(static_cast<std::size_t>(table))});
        lastPiece_ = at;
    }
    std::vector<int> openTags(std::size_t n) const {
        std::vector<int> tags;
        for (std::size_t i = 0; i < n; ++i) tags.push_back(open_[i].name);
        return tags;
    }

    // The table at the top of the body has ended: its rows may start pieces
    // from the last thing in it on that the parser would put elsewhere (in
    // front of the table, or, a caption, first), so that each piece holds
    // what the parse of the whole puts there.
    void finishTable() {
        endRow();
        bool divided = false;
        for (const PieceStart& p : rows_) {
            if (shapeUnsure_ || (late_ != kNone && p.offset <= late_)) continue;
            pieces_.push_back(p);
            divided = true;
        }
        if (divided) tables_.push_back(DividedTable{shapeFrom_, shape_});
        rows_.clear();
        late_ = kNone;
        shapeAt_ = -1;
    }

    // --- The shape of the table at the top, whose rows may fall into pieces.

    static Role roleOf(int name) {
        return name <= GUMBO_TAG_LAST ? mappingOf(static_cast<GumboTag>(name)).role : mappingOf(GUMBO_TAG_UNKNOWN).role;
    }

    void beginShape(std::size_t at) {
        shapeAt_ = static_cast<int>(open_.size()) - 1;
        shapeFrom_ = at;
        shape_ = TableShape{};
        rowColumns_ = 0;
        cellParagraphs_ = 0;
        shapeUnsure_ = false;
    }
    bool inShapedTable() const { return shapeAt_ >= 0 && frameTable() == shapeAt_; }
    void endRow() {
        shape_.columns = std::max(shape_.columns, rowColumns_);
        rowColumns_ = 0;
    }

    // A start tag that the parser is given, in that table: a row, a section
    // or another part of it ends the row open; a cell adds its columns.
    // Inside a cell and outside what is dropped, blocks and paragraphs make
    // the table one that lays out the page (the parser makes a paragraph of
    // an end tag of none open, too).
    void noteShape(const Tag& t, int name, std::uint32_t flags) {
        if (!inShapedTable()) return;
        if (flags & (kRow | kSection | kTablePart)) endRow();
        if (flags & kCell) {
            ++shape_.cells;
            std::string_view colspan;
            int span = 1;
            if (valueOf(t, "colspan", colspan)) {
                // A character reference may stand for a digit: the parser
                // reads it, the look does not.
                if (colspan.find('&') != std::string_view::npos) shapeUnsure_ = true;
                span = columnSpan(colspan);
            }
            rowColumns_ = withCell(rowColumns_, span);
            cellParagraphs_ = 0;
            return;
        }
        noteInCell(name);
    }
    void noteInCell(int name) {
        const int cell = std::max(nearest(GUMBO_TAG_TD), nearest(GUMBO_TAG_TH));
        if (cell <= shapeAt_ || foreign_ != 0 || open_.back().dropped) return;
        if (isLayoutBlock(roleOf(name)) || (name == GUMBO_TAG_P && ++cellParagraphs_ > 1)) shape_.blocks = true;
    }

    // The start tag t; returns where the text goes on.
    std::size_t startTag(const Tag& t) {
        int name = nameOf(t.name);
        std::uint32_t flags = flagsOf(name);
        const std::size_t at = given(t.from);  // in the text the parser reads
        boundAttributes(t);
        if (!phantoms_.empty()) return deeper(t, name, flags);
        if (foreign_ > 0) {
            if (!(flags & kBreakout)) return openForeign(t, name);
            // An element of HTML ends the foreign content around it.
            for (int i = 0; i < static_cast<int>(open_.size()); ++i) {
                if (open_[i].flags & kForeign) {
                    popTo(i, false);
                    break;
                }
            }
        }
        if (!(flags & kHeadContent) || name == GUMBO_TAG_BODY) bodyStarted_ = true;
        sawToken_ = true;
        if (flags & kTitle) hasTitle_ = true;
        if (flags & kHeading) hasHeading_ = true;
        if (flags & kFrame) {
            if (name != GUMBO_TAG_HEAD && (!pieces_.empty() || !rows_.empty())) lateFrame_ = true;
            return t.to;
        }
        if (inTopTable() && !(flags & (kTable | kSection | kRow | kCell | kRawText))) late_ = at;
        if ((flags & kTablePart) && field(&Open::tableAt) >= 0 && field(&Open::tableAt) == frameTable()) late_ = at;
        closeBefore(name, flags);
        notePiece(t.from, at, flags);
        if (flags & (kRawText | kPlainText | kVoid)) noteShape(t, name, flags);
        if (flags & kRawText) return rawText(t);
        if (flags & kPlainText) return s_.size();
        if (flags & kVoid) return t.to;
        if (open_.size() >= kMaxNesting) {
            if (nestingFrom_ == kNone) nestingFrom_ = t.from;
            phantom(name);
            leaveOut(t.from, t.to);
            return t.to;
        }
        if ((flags & kFormatting) && formatting() >= kMaxFormatting) {
            if (formattingFrom_ == kNone) formattingFrom_ = t.from;
            ++droppedFormatting_[name];
            leaveOut(t.from, t.to);
            return t.to;
        }
        noteShape(t, name, flags);
        if (flags & kForm) formOpen_ = true;
        if (name == GUMBO_TAG_TEMPLATE || name == GUMBO_TAG_SELECT) ++walled_;
        std::uint64_t key = 0;
        if (flags & kFormatting) {
            key = fnv1a64(s_.substr(t.attributesFrom, t.attributesTo - t.attributesFrom), fnv1a64(t.name)) | 1;
            listed(key);
        }
        push(name, flags, key);
        if ((flags & (kRow | kCell)) && frameTable() >= 0) rowsSeen_ = true;
        if ((flags & kTable) && open_.back().chained) {
            rowsSeen_ = false;
            beginShape(at);
        }
        return t.to;
    }

    // A start tag inside an element left out for its depth: it is left out
    // too, up to the end of that element, so that what lies deeper is the
    // text of the element at the bound. The text of a script and its like
    // stays hidden: its start tag stays.
    std::size_t deeper(const Tag& t, int name, std::uint32_t flags) {
        if (foreign_ == 0 && (flags & kRawText)) return rawText(t);
        if (foreign_ == 0 && (flags & kPlainText)) return s_.size();
        if (!(flags & kVoid) && !(foreign_ > 0 && t.selfClosing)) phantom(name);
        leaveOut(t.from, t.to);
        return t.to;
    }

    // A start tag in foreign content: its element is open unless it closes itself.
    std::size_t openForeign(const Tag& t, int name) {
        sawToken_ = true;
        if (t.selfClosing) return t.to;
        if (open_.size() >= kMaxNesting) {
            if (nestingFrom_ == kNone) nestingFrom_ = t.from;
            phantom(name);
            leaveOut(t.from, t.to);
            return t.to;
        }
        push(name, 0, 0);
        return t.to;
    }

    // The text of an element whose content is text, up to its end tag.
    std::size_t rawText(const Tag& t) {
        const std::size_t n = s_.size();
        for (std::size_t i = t.to; (i = s_.find("</", i)) != std::string_view::npos; i += 2) {
            const std::size_t nameAt = i + 2;
            if (nameAt + t.name.size() > n) break;
            bool same = true;
            for (std::size_t k = 0; k < t.name.size() && same; ++k) same = lowerAscii(s_[nameAt + k]) == lowerAscii(t.name[k]);
            if (same && (nameAt + t.name.size() == n || endsName(s_[nameAt + t.name.size()]))) return i;
        }
        return n;
    }

    std::string_view s_;
    std::size_t pieceSize_;

    bool cut_ = false;
    std::string out_;
    std::size_t copied_ = 0;
    std::size_t linesTo_ = 0;
    unsigned lines_ = 1;
    std::size_t nestingFrom_ = kNone;
    std::size_t attributesFrom_ = kNone;
    std::size_t formattingFrom_ = kNone;
    std::string doctype_;
    bool sawToken_ = false;
    bool bodyStarted_ = false;
    bool hasTitle_ = false;
    bool hasHeading_ = false;
    bool formOpen_ = false;
    // Templates and selects open, by their start and end tags alone: the
    // parser reads what stands inside them by rules of their own, and only
    // their end tags end them.
    int walled_ = 0;
    bool lateFrame_ = false;  // a start tag of the document's frame behind the first piece's start

    std::vector<Open> open_;
    std::vector<std::vector<int>> byName_;  // by name, the indices of its open elements
    std::unordered_map<std::string, int> unknownNames_;
    std::string unknownKey_;
    std::vector<int> phantoms_;
    std::vector<int> phantomCount_;
    std::vector<Closed> closed_;
    std::vector<std::vector<std::size_t>> closedByName_;
    std::unordered_map<std::uint64_t, KeyCount> keys_;
    int reopened_ = 0;
    std::size_t openFormatting_ = 0;
    std::vector<int> droppedFormatting_;  // by name, formatting start tags left out whose end tags are not yet
    int foreign_ = 0;

    std::vector<PieceStart> pieces_;
    std::vector<PieceStart> rows_;  // where rows of the open table at the top may start pieces
    std::size_t late_ = kNone;      // in that table, the last thing the parser puts elsewhere (given offset)
    bool rowsSeen_ = false;         // that table has rows: the parser has opened its section
    int shapeAt_ = -1;              // that table, in open_; -1 when none is open
    std::size_t shapeFrom_ = 0;     // its start tag (given offset)
    TableShape shape_;              // of its rows so far
    int rowColumns_ = 0;            // the columns of its row open
    int cellParagraphs_ = 0;        // the paragraphs of its cell open
    bool shapeUnsure_ = false;      // the parser may read its shape otherwise: its rows stay in one piece
    std::vector<DividedTable> tables_;
    std::size_t lastPiece_ = 0;
};

}  // namespace

TagScan scanTags(std::string_view utf8, std::size_t pieceSize) { return Scanner(utf8, pieceSize).run(); }

}  // namespace html5
