#include "html5/translate.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <unordered_set>

#include "common/images.hpp"
#include "common/targets.hpp"
#include "common/utils.hpp"
#include "html5/elements.hpp"
#include "html5/encoding.hpp"
#include "html5/names.hpp"
#include "html5/tableshape.hpp"
#include "html5/tagscan.hpp"
#include "html5/tree.hpp"
#include "html5/writer.hpp"
#include "platform/ascii.hpp"

namespace {

using namespace html5;

// The longest title, in characters: what the help compiler takes.
constexpr std::size_t kTitleMax = 127;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The node must be an element, because its element member is read unchecked. The string belongs to
// the parse tree and lasts until that is released; null means an absent attribute, not an empty
// one.
const char* attribute(const GumboNode* node, const char* name) {
    const GumboAttribute* a = gumbo_get_attribute(&node->v.element.attributes, name);
    return a != nullptr ? a->value : nullptr;
}

bool isElement(const GumboNode* n) { return n->type == GUMBO_NODE_ELEMENT; }

// The namespace is compared too, since Gumbo gives SVG elements the same tag numbers: the title of
// a drawing is not the title of the document.
bool isHtmlElement(const GumboNode* n, GumboTag tag) {
    return isElement(n) && n->v.element.tag == tag && n->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

Align alignOf(const GumboNode* node) {
    if (isHtmlElement(node, GUMBO_TAG_CENTER)) return Align::Center;
    const char* a = attribute(node, "align");
    if (a == nullptr) return Align::None;
    std::string v;
    for (const char* p = a; *p != '\0'; ++p) v.push_back(lowerAscii(*p));
    if (v == "left") return Align::Left;
    if (v == "right") return Align::Right;
    if (v == "center" || v == "middle") return Align::Center;
    return Align::None;
}

// The 16 colours of the default colour table, by colour number.
struct Rgb {
    int r, g, b;
};
// The index is the colour number that goes into the output, so the order of the entries matters.
constexpr Rgb kColours[16] = {
    {0, 0, 0},     {0, 0, 255},     {0, 255, 255},   {0, 255, 0},     {255, 0, 255},   {255, 0, 0},
    {255, 255, 0}, {255, 255, 255}, {0, 0, 128},     {0, 128, 128},   {0, 128, 0},     {128, 0, 128},
    {128, 0, 0},   {128, 128, 0},   {128, 128, 128}, {192, 192, 192},
};

struct NamedColour {
    const char* name;
    Rgb rgb;
};
// The colour names of HTML and the common ones of CSS.
constexpr NamedColour kNamedColours[] = {
    {"black", {0, 0, 0}},         {"silver", {192, 192, 192}}, {"gray", {128, 128, 128}},
    {"grey", {128, 128, 128}},    {"white", {255, 255, 255}},  {"maroon", {128, 0, 0}},
    {"red", {255, 0, 0}},         {"purple", {128, 0, 128}},   {"fuchsia", {255, 0, 255}},
    {"magenta", {255, 0, 255}},   {"green", {0, 128, 0}},      {"lime", {0, 255, 0}},
    {"olive", {128, 128, 0}},     {"yellow", {255, 255, 0}},   {"navy", {0, 0, 128}},
    {"blue", {0, 0, 255}},        {"teal", {0, 128, 128}},     {"aqua", {0, 255, 255}},
    {"cyan", {0, 255, 255}},      {"orange", {255, 165, 0}},   {"brown", {165, 42, 42}},
    {"darkred", {139, 0, 0}},     {"darkgreen", {0, 100, 0}},  {"darkblue", {0, 0, 139}},
    {"darkgray", {169, 169, 169}}, {"darkgrey", {169, 169, 169}}, {"lightgray", {211, 211, 211}},
    {"lightgrey", {211, 211, 211}}, {"pink", {255, 192, 203}}, {"gold", {255, 215, 0}},
    {"violet", {238, 130, 238}},  {"indigo", {75, 0, 130}},    {"orangered", {255, 69, 0}},
    {"crimson", {220, 20, 60}},   {"firebrick", {178, 34, 34}}, {"forestgreen", {34, 139, 34}},
    {"steelblue", {70, 130, 180}}, {"royalblue", {65, 105, 225}}, {"darkorange", {255, 140, 0}},
};

// The colour number of the default colour table nearest to an HTML colour
// ("#rrggbb", "#rgb" or a name), or -1 when the value names no colour.
int colourNumber(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    Rgb c{};
    bool found = false;
    std::string_view hex = !value.empty() && value[0] == '#' ? value.substr(1) : value;
    bool allHex = hex.size() == 6 || hex.size() == 3;
    for (char h : hex) allHex = allHex && hexDigitValue(h) >= 0;
    if (allHex && (value[0] == '#' || hex.size() == 6)) {
        if (hex.size() == 6) {
            c = {hexDigitValue(hex[0]) * 16 + hexDigitValue(hex[1]), hexDigitValue(hex[2]) * 16 + hexDigitValue(hex[3]),
                 hexDigitValue(hex[4]) * 16 + hexDigitValue(hex[5])};
        } else {
            c = {hexDigitValue(hex[0]) * 17, hexDigitValue(hex[1]) * 17, hexDigitValue(hex[2]) * 17};
        }
        found = true;
    } else {
        std::string name;
        for (char ch : value) name.push_back(lowerAscii(ch));
        for (const NamedColour& n : kNamedColours) {
            if (name == n.name) {
                c = n.rgb;
                found = true;
                break;
            }
        }
    }
    if (!found) return -1;
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        long dr = c.r - kColours[i].r, dg = c.g - kColours[i].g, db = c.b - kColours[i].b;
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The text content of an element, its white space collapsed, at most
// kTitleMax characters (cut behind a whole word where it can be).
std::string collapsedText(const GumboNode* root) {
    std::string out;
    bool space = false;
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty() && out.size() < 4 * kTitleMax) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
            for (const char* p = n->v.text.text; *p != '\0'; ++p) {
                char c = *p;
                if (isHtmlSpace(c)) {
                    space = !out.empty();
                    continue;
                }
                if (space) out.push_back(' ');
                space = false;
                out.push_back(c);
            }
        } else if (isElement(n)) {
            Role role = mappingOf(n->v.element.tag).role;
            if (role == Role::Drop || n->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) continue;
            if (role == Role::Image) {
                if (const char* alt = attribute(n, "alt"); alt != nullptr && *alt != '\0') {
                    if (space) out.push_back(' ');
                    space = false;
                    out += alt;
                }
                continue;
            }
            const GumboVector& children = n->v.element.children;
            for (unsigned i = children.length; i > 0; --i) stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
        }
    }
    // Cut at kTitleMax characters (UTF-8 lead bytes counted).
    std::size_t chars = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) continue;
        if (++chars > kTitleMax) {
            std::size_t cut = out.rfind(' ', i);
            out.resize(cut != std::string::npos && cut > i / 2 ? cut : i);
            break;
        }
    }
    return out;
}

// The first element of a tag in document order, or the first heading.
const GumboNode* findFirst(const GumboNode* root, bool heading, GumboTag tag) {
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        const GumboVector* children = nullptr;
        if (n->type == GUMBO_NODE_DOCUMENT) {
            children = &n->v.document.children;
        } else if (isElement(n)) {
            if (n->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) continue;
            GumboTag t = n->v.element.tag;
            // A heading search ignores the tag argument.
            if (heading ? headingLevel(t) > 0 : t == tag) return n;
            Role role = mappingOf(t).role;
            // Only the heading search passes over these elements. The title search goes into them,
            // so it finds a title even below an element whose content the walk leaves out.
            if (heading && (role == Role::Drop || role == Role::Title)) continue;
            children = &n->v.element.children;
        }
        if (children == nullptr) continue;
        for (unsigned i = children->length; i > 0; --i) stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Tables

bool isHtmlCell(const GumboNode* n) { return isHtmlElement(n, GUMBO_TAG_TD) || isHtmlElement(n, GUMBO_TAG_TH); }

// The rows of a table, in order: its own and those of its sections.
template <typename Visit>
void forEachRow(const GumboNode* table, Visit visit) {
    const GumboVector& children = table->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const GumboNode* c = static_cast<const GumboNode*>(children.data[i]);
        if (isHtmlElement(c, GUMBO_TAG_TR)) {
            visit(c);
        } else if (isHtmlElement(c, GUMBO_TAG_TBODY) || isHtmlElement(c, GUMBO_TAG_THEAD) ||
                   isHtmlElement(c, GUMBO_TAG_TFOOT)) {
            const GumboVector& rows = c->v.element.children;
            for (unsigned k = 0; k < rows.length; ++k) {
                const GumboNode* r = static_cast<const GumboNode*>(rows.data[k]);
                if (isHtmlElement(r, GUMBO_TAG_TR)) visit(r);
            }
        }
    }
}

template <typename Visit>
void forEachCell(const GumboNode* row, Visit visit) {
    const GumboVector& children = row->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const GumboNode* c = static_cast<const GumboNode*>(children.data[i]);
        if (isHtmlCell(c)) visit(c);
    }
}

int spanOf(const GumboNode* cell) {
    const char* value = attribute(cell, "colspan");
    return value == nullptr ? 1 : columnSpan(value);
}

// Whether a cell holds blocks that make its table a piece of page layout;
// `stack` is room for the walk through it.
bool holdsBlocks(const GumboNode* cell, std::vector<const GumboNode*>& stack) {
    int paragraphs = 0;
    stack.assign(1, cell);
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        const GumboVector& children = n->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) {
            const GumboNode* c = static_cast<const GumboNode*>(children.data[i]);
            if (!isElement(c) || c->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) continue;
            const Role role = mappingOf(c->v.element.tag).role;
            if (isLayoutBlock(role)) return true;
            if (role == Role::Drop) continue;
            if (c->v.element.tag == GUMBO_TAG_P && ++paragraphs > 1) return true;
            if (c->v.element.children.length > 0) stack.push_back(c);
        }
    }
    return false;
}

// The shape of the rows that a table's tree holds.
TableShape shapeOf(const GumboNode* table) {
    TableShape shape;
    std::vector<const GumboNode*> stack;
    forEachRow(table, [&](const GumboNode* row) {
        int columns = 0;
        forEachCell(row, [&](const GumboNode* cell) {
            ++shape.cells;
            columns = withCell(columns, spanOf(cell));
            if (!shape.blocks) shape.blocks = holdsBlocks(cell, stack);
        });
        shape.columns = std::max(shape.columns, columns);
    });
    return shape;
}

// ---------------------------------------------------------------------------
// Links to the web

// The schemes of the links whose address a reader may want to type.
constexpr std::string_view kAddressSchemes[] = {"http://", "https://", "ftp://", "mailto:"};

// The address that a link to the web shows (an http, https, ftp or mailto
// URL as written, a mail address without its scheme and query); empty for
// any other link.
std::string_view webAddress(std::string_view href) {
    href = trimmedOfHtmlSpace(href);
    for (std::string_view scheme : kAddressSchemes) {
        if (!startsWithIgnoringCase(href, scheme)) continue;
        if (scheme != "mailto:") return href.size() > scheme.size() ? href : std::string_view();
        href.remove_prefix(scheme.size());
        return href.substr(0, href.find('?'));
    }
    return {};
}

// Whether a link's text shows its address already: it holds the address
// without its scheme and a closing "/", letters of either case alike.
bool showsAddress(const std::string& text, std::string_view address) {
    for (std::string_view scheme : kAddressSchemes) {
        if (startsWithIgnoringCase(address, scheme)) {
            address.remove_prefix(scheme.size());
            break;
        }
    }
    while (!address.empty() && address.back() == '/') address.remove_suffix(1);
    if (address.empty()) return true;
    std::string folded;
    for (char c : text) folded.push_back(lowerAscii(c));
    std::string wanted;
    for (char c : address) wanted.push_back(lowerAscii(c));
    return folded.find(wanted) != std::string::npos;
}

// What to do when the walk leaves an element.
enum class Leave : unsigned char { Nothing, End, PopInline, CloseQuote, ShowAddress };

// What the outline notes when the walk leaves an element.
enum class OutlineEnd : unsigned char { Nothing, Heading, List, Item, More };

struct Visit {
    const GumboNode* node;
    unsigned next = 0;  // the next child to visit
    int pass = 0;       // tables: pass 0 visits the captions, pass 1 the rest
    Leave leave = Leave::Nothing;
    OutlineEnd outlineEnd = OutlineEnd::Nothing;
    bool table = false;  // a table of HTML: Walker::tables_ holds its shape
};

// A link to a fragment of the document itself. Whether the document has
// the fragment is known once the whole of it has been walked.
struct FragmentLink {
    std::string href;  // "#label"
    unsigned line;
    std::size_t outlineLink;  // its index among the outline's links, or npos
};

class Walker {
public:
    // With an outline, the walk notes the page's outline into it.
    Walker(DocumentWriter& writer, const Html5Options& options, Html5Outline* outline, std::vector<Html5Note>& notes)
        : w_(writer), options_(options), outline_(outline), notes_(notes) {}

    // walk -> every node in document order, its element mapped by the table
    void walk(const GumboNode* root) {
        stack_.push_back(Visit{root});
        walkOn(0);
    }

    // The links to fragments of the document, in the order of the walk.
    std::vector<FragmentLink> takeFragmentLinks() { return std::move(fragmentLinks_); }

    // A document parsed in pieces is walked piece by piece, as its whole
    // tree would be: each piece's tree holds the elements that the piece
    // before left open (the document, html, body, the blocks open around
    // the piece's start, and for rows the table and its rows' section) as
    // the first of their kind, and its walk goes on in them. The first
    // piece's walk starts as walk() starts; the last one's ends as walk()
    // ends; every other stops where the elements that the next piece goes on
    // with have no more content, and leaves them open. A table whose rows
    // the pieces divide is written by the shape that the scan found
    // (scan.tables), which it knows by the offset of its start tag; in the
    // tree's text, the piece stands behind `prefix` bytes of start tags.
    // False where a tree does not hold what the pieces go on with, or the
    // rows of a divided table come to another shape than the scan's: the
    // document must be walked whole then.
    bool walkPiece(const GumboNode* root, const TagScan& scan, const PieceStart* starts, const PieceStart* next,
                   std::size_t prefix) {
        lineOffset_ = starts == nullptr ? 0 : starts->line - 1;
        divided_ = &scan.tables;
        pieceFrom_ = starts == nullptr ? 0 : starts->offset;
        piecePrefix_ = prefix;
        if (starts == nullptr) {
            stack_.push_back(Visit{root});
        } else if (!takeUp(root, *starts)) {
            return false;
        }
        walkOn(next == nullptr ? 0 : pathLength(*next));
        return (next == nullptr || holds(*next)) && shapesHeld_;
    }

private:
    // The document, html, body, the blocks, and for rows the table and its section.
    static std::size_t pathLength(const PieceStart& p) {
        return 3 + p.open.size() + (p.kind == PieceKind::TableRows ? 2 : 0);
    }

    // Walks until the stack is down to keepOpen elements that have no more
    // content, or empty.
    void walkOn(std::size_t keepOpen) {
        while (!stack_.empty()) {
            Visit& v = stack_.back();
            const GumboVector* children = childrenOf(v.node);
            if (children != nullptr && nextChild(v, *children)) continue;
            if (stack_.size() <= keepOpen && exhausted()) return;
            leave(stack_.back());
            stack_.pop_back();
        }
    }

    // Every element on the stack has been walked to its end.
    bool exhausted() const {
        for (const Visit& v : stack_) {
            const GumboVector* children = childrenOf(v.node);
            if (children == nullptr) continue;
            if (v.next < children->length || (isHtmlElement(v.node, GUMBO_TAG_TABLE) && v.pass == 0)) return false;
        }
        return true;
    }

    static bool isSection(const GumboNode* n) {
        return isHtmlElement(n, GUMBO_TAG_TBODY) || isHtmlElement(n, GUMBO_TAG_THEAD) || isHtmlElement(n, GUMBO_TAG_TFOOT);
    }

    // The elements of the path below body, by the test of each.
    static bool isPathElement(const GumboNode* n, const PieceStart& p, std::size_t i) {
        if (i < p.open.size()) return isHtmlElement(n, static_cast<GumboTag>(p.open[i]));
        return i == p.open.size() ? isHtmlElement(n, GUMBO_TAG_TABLE) : isSection(n);
    }

    // The stack holds open what the next piece goes on with, while the tree
    // that it points into is there.
    bool holds(const PieceStart& p) const {
        if (stack_.size() != pathLength(p)) return false;
        for (std::size_t i = 3; i < stack_.size(); ++i) {
            if (!isPathElement(stack_[i].node, p, i - 3)) return false;
        }
        return true;
    }

    // The index of the first child of a node that is an element, or -1.
    static int firstElement(const GumboNode* n) {
        const GumboVector* children = childrenOf(n);
        if (children == nullptr) return -1;
        for (unsigned i = 0; i < children->length; ++i) {
            const GumboNode* c = static_cast<const GumboNode*>(children->data[i]);
            if (c->type == GUMBO_NODE_COMMENT) continue;
            return c->type == GUMBO_NODE_ELEMENT ? static_cast<int>(i) : -1;
        }
        return -1;
    }
    static const GumboNode* child(const GumboNode* n, int i) {
        return static_cast<const GumboNode*>(childrenOf(n)->data[i]);
    }
    static int childOf(const GumboNode* n, GumboTag tag) {
        const GumboVector* children = childrenOf(n);
        for (unsigned i = 0; children != nullptr && i < children->length; ++i) {
            if (isHtmlElement(static_cast<const GumboNode*>(children->data[i]), tag)) return static_cast<int>(i);
        }
        return -1;
    }

    // The walk goes on in the elements of a piece's tree that the stack holds
    // open from the piece before (whose tree is gone): the document's html
    // and body, then each element of the path as the first child of the one
    // before. The deepest one is walked from its first child on.
    bool takeUp(const GumboNode* doc, const PieceStart& p) {
        if (stack_.size() != pathLength(p)) return false;
        const int html = childOf(doc, GUMBO_TAG_HTML);
        if (html < 0) return false;
        const GumboNode* htmlNode = child(doc, html);
        const int body = childOf(htmlNode, GUMBO_TAG_BODY);
        if (body < 0) return false;
        stack_[0].node = doc;
        stack_[0].next = static_cast<unsigned>(html) + 1;
        stack_[1].node = htmlNode;
        stack_[1].next = static_cast<unsigned>(body) + 1;
        stack_[2].node = child(htmlNode, body);
        for (std::size_t i = 3; i < stack_.size(); ++i) {
            const int at = firstElement(stack_[i - 1].node);
            if (at < 0 || !isPathElement(child(stack_[i - 1].node, at), p, i - 3)) return false;
            stack_[i - 1].next = static_cast<unsigned>(at) + 1;
            stack_[i].node = child(stack_[i - 1].node, at);
            if (isHtmlElement(stack_[i].node, GUMBO_TAG_TABLE)) {
                // The table goes on with the rows of this piece.
                if (tables_.empty() || !tables_.back().divided) return false;
                tables_.back().seen.add(shapeOf(stack_[i].node));
                stack_[i].pass = 1;
            }
        }
        stack_.back().next = 0;
        return true;
    }

    void setLine(unsigned line) { w_.setLine(line + lineOffset_); }

    static const GumboVector* childrenOf(const GumboNode* n) {
        if (n->type == GUMBO_NODE_DOCUMENT) return &n->v.document.children;
        if (isElement(n)) return &n->v.element.children;
        return nullptr;
    }

    // Enters the next child of v; false when there is none.
    bool nextChild(Visit& v, const GumboVector& children) {
        const bool table = isHtmlElement(v.node, GUMBO_TAG_TABLE);
        for (;;) {
            if (v.next >= children.length) {
                if (!table || v.pass == 1) return false;
                v.pass = 1;  // the caption comes first, wherever the source has it
                v.next = 0;
                continue;
            }
            const GumboNode* child = static_cast<const GumboNode*>(children.data[v.next++]);
            // A child of a table is entered in just one of the passes. With a tbody before a
            // caption, pass 0 skips the tbody and enters the caption, and pass 1 does the reverse.
            if (table && (v.pass == 0) != isHtmlElement(child, GUMBO_TAG_CAPTION)) continue;
            // The index in v is moved on before this call, and v is left alone after it, because
            // enter pushes onto stack_.
            enter(child);
            return true;
        }
    }

    void enter(const GumboNode* n) {
        switch (n->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
            if (n->v.text.start_pos.line > 0) setLine(n->v.text.start_pos.line);
            w_.text(n->v.text.text);
            stack_.push_back(Visit{n});
            return;
        case GUMBO_NODE_ELEMENT:
            enterElement(n);
            return;
        default:  // comments, CDATA of foreign content, templates
            stack_.push_back(Visit{n, ~0u});
            return;
        }
    }

    void targetsOf(const GumboNode* n) {
        if (const char* id = attribute(n, "id"); id != nullptr) target(labelOf(id));
    }

    // A jump target; the first one inside a heading of the outline is the heading's.
    void target(const std::string& label) {
        w_.target(label);
        if (outline_ != nullptr && inHeading_ && outline_->headings.back().label.empty())
            outline_->headings.back().label = label;
    }

    // The outline's notes of an element the walk enters.
    void noteOutline(const GumboNode* n, Role role, Visit& v) {
        const auto mark = [this](Html5OutlineMark m) { outline_->lists.push_back(Html5OutlineStep{m}); };
        switch (role) {
        case Role::Heading:
            if (headingLevel(n->v.element.tag) > 3 || inHeading_) return;
            outline_->headings.push_back(Html5OutlineHeading{headingLevel(n->v.element.tag), collapsedText(n), {}});
            inHeading_ = true;
            v.outlineEnd = OutlineEnd::Heading;
            return;
        case Role::List:
        case Role::DefList:
            mark(Html5OutlineMark::ListBegin);
            v.outlineEnd = OutlineEnd::List;
            return;
        case Role::Item:
        case Role::Term:
            mark(Html5OutlineMark::ItemBegin);
            v.outlineEnd = OutlineEnd::Item;
            return;
        case Role::Description:
            mark(Html5OutlineMark::MoreBegin);
            v.outlineEnd = OutlineEnd::More;
            return;
        default:
            return;
        }
    }

    void noteLink(const GumboNode* n, const std::string& href) {
        outline_->links.push_back(Html5OutlineLink{href, w_.line(), collapsedText(n)});
        outline_->lists.push_back(Html5OutlineStep{Html5OutlineMark::Link, outline_->links.size() - 1});
    }

    void leaveOutline(OutlineEnd end) {
        const auto mark = [this](Html5OutlineMark m) { outline_->lists.push_back(Html5OutlineStep{m}); };
        switch (end) {
        case OutlineEnd::Nothing: return;
        case OutlineEnd::Heading: inHeading_ = false; return;
        case OutlineEnd::List: mark(Html5OutlineMark::ListEnd); return;
        case OutlineEnd::Item: mark(Html5OutlineMark::ItemEnd); return;
        case OutlineEnd::More: mark(Html5OutlineMark::MoreEnd); return;
        }
    }

    void enterTable(const GumboNode* n) {
        OpenTable t;
        t.shape = shapeOf(n);
        if (divided_ != nullptr && n->v.element.start_pos.offset >= piecePrefix_) {
            const std::size_t at = n->v.element.start_pos.offset - piecePrefix_ + pieceFrom_;
            const auto d = std::lower_bound(divided_->begin(), divided_->end(), at,
                                            [](const DividedTable& x, std::size_t offset) { return x.offset < offset; });
            if (d != divided_->end() && d->offset == at) {
                t.divided = true;
                t.seen = t.shape;
                t.shape = d->shape;
            }
        }
        tables_.push_back(t);
    }

    void leaveTable() {
        const OpenTable& t = tables_.back();
        if (t.divided && !writtenAlike(t.seen, t.shape)) shapesHeld_ = false;
        tables_.pop_back();
    }

    void enterElement(const GumboNode* n) {
        const GumboElement& e = n->v.element;
        if (e.start_pos.line > 0) setLine(e.start_pos.line);
        Visit v{n};
        ElementMapping m = e.tag_namespace == GUMBO_NAMESPACE_HTML ? mappingOf(e.tag) : ElementMapping{Role::Drop};
        // A layout table and its parts are paragraph boundaries: its cells'
        // content is written in order as blocks.
        if (m.role == Role::Table) {
            v.table = true;
            enterTable(n);
            if (tables_.back().shape.layout()) m.role = Role::Boundary;
        } else if (isTablePart(m.role) && !tables_.empty() && tables_.back().shape.layout()) {
            m.role = Role::Boundary;
        }
        if (outline_ != nullptr) noteOutline(n, m.role, v);
        switch (m.role) {
        case Role::Drop:
        case Role::Title:
            if (m.role == Role::Drop && e.tag != GUMBO_TAG_HEAD) targetsOf(n);
            v.next = ~0u;  // nothing inside is visited
            break;
        case Role::Unwrap:
        case Role::Body:
            targetsOf(n);
            break;
        case Role::Boundary:
        case Role::Item:
        case Role::DefList:
        case Role::Term:
        case Role::Description:
        case Role::Pre:
        case Role::Quote:
        case Role::Address:
        case Role::Row:
            w_.begin(m.role, m.role == Role::Boundary ? alignOf(n) : Align::None);
            targetsOf(n);
            v.leave = Leave::End;
            break;
        case Role::Table:
            w_.begin(m.role, Align::None, tables_.back().shape.columns);
            targetsOf(n);
            v.leave = Leave::End;
            break;
        case Role::Heading:
            w_.begin(m.role, alignOf(n), headingLevel(e.tag));
            targetsOf(n);
            v.leave = Leave::End;
            break;
        case Role::List:
            w_.begin(m.role, Align::None, m.as != nullptr && m.as[0] == 'o' ? 1 : 0);
            targetsOf(n);
            v.leave = Leave::End;
            break;
        case Role::Caption:
        case Role::DataCell:
        case Role::HeaderCell:
            w_.begin(m.role, alignOf(n), m.role == Role::Caption ? 0 : spanOf(n));
            targetsOf(n);
            v.leave = Leave::End;
            break;
        case Role::Rule:
            targetsOf(n);
            w_.rule();
            break;
        case Role::LineBreak:
            targetsOf(n);
            w_.lineBreak();
            break;
        case Role::Bold:
        case Role::Italic:
        case Role::Typewriter: {
            targetsOf(n);
            Look look = m.role == Role::Bold ? Look::Bold : m.role == Role::Italic ? Look::Italic : Look::Typewriter;
            w_.pushInline(look, m.as);
            v.leave = Leave::PopInline;
            break;
        }
        case Role::Font: {
            targetsOf(n);
            const char* colour = attribute(n, "color");
            int number = colour != nullptr ? colourNumber(colour) : -1;
            if (number >= 0) {
                w_.pushInline(Look::Colour, "emc", std::to_string(number));
                v.leave = Leave::PopInline;
            }
            break;
        }
        case Role::Anchor: {
            if (const char* name = attribute(n, "name"); name != nullptr) target(labelOf(name));
            targetsOf(n);
            if (const char* href = attribute(n, "href"); href != nullptr) {
                LinkTarget t = linkTarget(href, options_.documentName);
                if (t.jump) {
                    std::size_t noted = std::string::npos;
                    if (outline_ != nullptr) {
                        noteLink(n, t.href);
                        noted = outline_->links.size() - 1;
                    }
                    if (t.href[0] == '#') fragmentLinks_.push_back(FragmentLink{t.href, w_.line(), noted});
                    w_.pushInline(Look::Link, "a", t.href);
                    v.leave = Leave::PopInline;
                } else if (options_.addresses && !webAddress(href).empty()) {
                    v.leave = Leave::ShowAddress;  // its text stays, its address follows
                }
            }
            break;
        }
        case Role::Image:
            targetsOf(n);
            image(n);
            break;
        case Role::QuoteMarks:
            targetsOf(n);
            w_.text("\xE2\x80\x9C");  // U+201C
            v.leave = Leave::CloseQuote;
            break;
        }
        stack_.push_back(v);
    }

    // An image: its picture, at the side it floats to; or, where it can be
    // none, the text that stands in for it, with the warning of why.
    void image(const GumboNode* n) {
        const auto value = [n](const char* name) {
            const char* v = attribute(n, name);
            return std::string_view(v != nullptr ? v : "");
        };
        std::string key;
        std::string warning;
        if (options_.pictures != nullptr &&
            options_.pictures->picture(value("src"), imageLength(value("width")), imageLength(value("height")), key,
                                       warning)) {
            w_.picture(key, value("alt"), imageSide(value("align"), value("style")));
            if (outline_ != nullptr) outline_->pictures.push_back(key);
            return;
        }
        if (!warning.empty()) notes_.push_back(Html5Note{w_.line(), warning});
        w_.text(imageStandIn(value("alt")));
    }

    void leave(const Visit& v) {
        if (outline_ != nullptr) leaveOutline(v.outlineEnd);
        if (isElement(v.node) && v.node->v.element.end_pos.line > 0 && v.leave != Leave::Nothing)
            setLine(v.node->v.element.end_pos.line);
        if (v.table) leaveTable();
        switch (v.leave) {
        case Leave::End: w_.end(); break;
        case Leave::PopInline: w_.popInline(); break;
        case Leave::CloseQuote: w_.text("\xE2\x80\x9D"); break;  // U+201D
        case Leave::ShowAddress: {
            // A link out of the help file keeps what it points at: its
            // address, in angle brackets behind its text.
            const std::string_view address = webAddress(attribute(v.node, "href"));
            if (!showsAddress(collapsedText(v.node), address)) w_.text(" <" + std::string(address) + ">");
            break;
        }
        case Leave::Nothing: break;
        }
    }

    DocumentWriter& w_;
    const Html5Options& options_;
    Html5Outline* outline_;
    std::vector<Html5Note>& notes_;
    bool inHeading_ = false;  // inside a heading that the outline notes
    std::vector<Visit> stack_;
    unsigned lineOffset_ = 0;  // the lines of the document in front of the tree's text
    std::size_t pieceFrom_ = 0;    // where the piece's text starts in the document's
    std::size_t piecePrefix_ = 0;  // the start tags in front of it in the tree's text

    // The tables open in the walk, innermost last, and the shape by which
    // each is written. That of a table whose rows the pieces divide is the
    // scan's, and the rows of each piece are held against it.
    struct OpenTable {
        TableShape shape;
        bool divided = false;
        TableShape seen;  // divided: the shape of its rows walked so far
    };
    std::vector<OpenTable> tables_;
    const std::vector<DividedTable>* divided_ = nullptr;  // walked in pieces: the tables they divide
    bool shapesHeld_ = true;  // every divided table so far came to the scan's shape
    std::vector<FragmentLink> fragmentLinks_;
};

// The title of the document as its tree gives it: the text of its first
// title, else of its first heading. From the first piece of a document
// parsed in pieces, it is not known where the title may stand in a later one.
struct TitleFound {
    std::string text;  // in UTF-8
    unsigned line = 1;
    bool known = true;
};
TitleFound titleOf(const GumboNode* doc, const TagScan* scan) {
    TitleFound t;
    const GumboNode* titleNode = findFirst(doc, false, GUMBO_TAG_TITLE);
    if (titleNode == nullptr && scan != nullptr && scan->hasTitle) {
        t.known = false;
        return t;
    }
    if (titleNode != nullptr) {
        t.text = collapsedText(titleNode);
        t.line = titleNode->v.element.start_pos.line;
    }
    if (t.text.empty()) {
        if (const GumboNode* h = findFirst(doc, true, GUMBO_TAG_H1); h != nullptr) {
            t.text = collapsedText(h);
            t.line = h->v.element.start_pos.line;
        } else if (scan != nullptr && scan->hasHeading) {
            t.known = false;
        }
    }
    return t;
}

// What the walk gives besides the writer's text: the title, converted, the
// notes of what it met (a walk begun again starts them anew) and the links
// to the document's fragments.
struct Walked {
    std::string title;
    unsigned titleLine = 1;
    std::vector<Html5Note> notes;
    std::vector<FragmentLink> fragmentLinks;
};

// The title goes first, through the conversion of the body's characters.
void writeTitle(TitleFound found, const Html5Options& options, DocumentWriter& writer, Html5Outline* outline,
                Walked& walked) {
    if (found.text.empty()) found.text = std::string(fileNameOf(options.documentName));
    if (found.text.empty()) found.text = "Untitled";
    walked.titleLine = found.line;
    writer.setLine(found.line);
    for (std::size_t i = 0; i < found.text.size();) {
        char32_t c = decodeUtf8At(found.text, i);
        writer.appendCharacter(walked.title, c);
    }
    writer.setLine(1);
    if (outline != nullptr) outline->title = found.text;
}

// The whole text parsed into one tree, and walked.
void walkWhole(std::string_view text, const Html5Options& options, DocumentWriter& writer, Html5Outline* outline,
               Walked& walked, Html5Timing& times) {
    auto t1 = std::chrono::steady_clock::now();
    Html5Tree tree(text);
    times.parse += secondsSince(t1);
    ++times.trees;
    auto t2 = std::chrono::steady_clock::now();
    if (const GumboNode* doc = tree.document(); doc != nullptr) {
        writeTitle(titleOf(doc, nullptr), options, writer, outline, walked);
        Walker walker(writer, options, outline, walked.notes);
        walker.walk(doc);
        walked.fragmentLinks = walker.takeFragmentLinks();
    }
    times.walk += secondsSince(t2);
    auto t3 = std::chrono::steady_clock::now();
    tree.release();
    times.release += secondsSince(t3);
}

// The text parsed piece by piece where the scan found the places, each
// piece's tree walked and released before the next one is built, so that
// the memory of a tree is that of a piece. A later piece is parsed as a
// document of its own, behind the document's doctype, so that it is read in
// the same mode, and behind the start tags of the blocks open around it (a
// table's for rows). False where the title or a piece's tree is not what the
// walk of the whole would find.
bool walkInPieces(std::string_view text, const TagScan& scan, const Html5Options& options, DocumentWriter& writer,
                  Html5Outline* outline, Walked& walked, Html5Timing& times) {
    Walker walker(writer, options, outline, walked.notes);
    std::string piece;
    for (std::size_t k = 0; k <= scan.pieces.size(); ++k) {
        const PieceStart* starts = k == 0 ? nullptr : &scan.pieces[k - 1];
        const PieceStart* next = k < scan.pieces.size() ? &scan.pieces[k] : nullptr;
        const std::size_t from = starts == nullptr ? 0 : starts->offset;
        std::string_view source = text.substr(from, (next == nullptr ? text.size() : next->offset) - from);
        std::size_t prefix = 0;
        if (starts != nullptr) {
            piece.assign(scan.doctype);
            for (int tag : starts->open) piece += std::string("<") + gumbo_normalized_tagname(static_cast<GumboTag>(tag)) + ">";
            if (starts->kind == PieceKind::TableRows) piece += "<table>";
            prefix = piece.size();
            piece.append(source);
            source = piece;
        }
        auto t1 = std::chrono::steady_clock::now();
        Html5Tree tree(source);
        times.parse += secondsSince(t1);
        ++times.trees;
        auto t2 = std::chrono::steady_clock::now();
        const GumboNode* doc = tree.document();
        if (doc == nullptr) return false;
        if (starts == nullptr) {
            const TitleFound found = titleOf(doc, &scan);
            if (!found.known) return false;
            writeTitle(found, options, writer, outline, walked);
        }
        const bool wentOn = walker.walkPiece(doc, scan, starts, next, prefix);
        times.walk += secondsSince(t2);
        auto t3 = std::chrono::steady_clock::now();
        tree.release();
        times.release += secondsSince(t3);
        if (!wentOn) return false;
    }
    walked.fragmentLinks = walker.takeFragmentLinks();
    return true;
}

// The links to fragments that the document lacks, known once the whole of
// it has been walked: each is noted at its line and leads to the
// document's top, where a browser stays; where the document's own name
// makes no jump, its text stays plain.
void leadMissingFragmentsToTop(const std::vector<FragmentLink>& links, const std::vector<std::string>& targets,
                               const Html5Options& options, std::string& body, Html5Outline* outline,
                               std::vector<Html5Note>& notes) {
    std::unordered_set<std::string> defined;
    for (const std::string& t : targets) defined.insert(foldedCase(t));
    std::unordered_set<std::string> missing;
    std::vector<std::size_t> outlineLinks;
    for (const FragmentLink& link : links) {
        if (definesFragment(defined, std::string_view(link.href).substr(1))) continue;
        notes.push_back(Html5Note{link.line, std::string(kFragmentNotFound) + link.href});
        missing.insert(link.href);
        if (link.outlineLink != std::string::npos) outlineLinks.push_back(link.outlineLink);
    }
    if (missing.empty()) return;
    const LinkTarget top = linkTarget("", options.documentName);
    // The translation writes a link to a fragment as "<a href=#label>", and
    // nothing else in that form: text has "<" as an entity.
    static constexpr std::string_view kStart = "<a href=#";
    std::string out;
    out.reserve(body.size());
    std::size_t copied = 0;
    for (std::size_t at = body.find(kStart); at != std::string::npos; at = body.find(kStart, at + 1)) {
        const std::size_t end = body.find('>', at);
        if (end == std::string::npos) break;
        const std::string href = body.substr(at + kStart.size() - 1, end - at - (kStart.size() - 1));  // with its "#"
        if (missing.count(href) == 0) continue;
        out.append(body, copied, at - copied);
        out += top.jump ? "<a href=" + top.href + ">" : std::string("<a>");
        copied = end + 1;
    }
    out.append(body, copied, std::string::npos);
    body = std::move(out);
    if (outline == nullptr) return;
    if (top.jump) {
        for (std::size_t i : outlineLinks) outline->links[i].href = top.href;
        return;
    }
    // No jump: the links go from the outline too, and its lists name the
    // links behind them by their new places.
    std::vector<std::size_t> placeOf(outline->links.size());
    std::vector<bool> gone(outline->links.size());
    for (std::size_t i : outlineLinks) gone[i] = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < outline->links.size(); ++i) {
        placeOf[i] = kept;
        if (!gone[i]) outline->links[kept++] = std::move(outline->links[i]);
    }
    outline->links.resize(kept);
    std::vector<Html5OutlineStep> steps;
    for (const Html5OutlineStep& step : outline->lists) {
        if (step.mark != Html5OutlineMark::Link) {
            steps.push_back(step);
        } else if (!gone[step.link]) {
            steps.push_back(Html5OutlineStep{step.mark, placeOf[step.link]});
        }
    }
    outline->lists = std::move(steps);
}

// Pads to four digits and grows beyond them: 0xE9 gives "U+00E9", 0x1F600 gives "U+1F600".
std::string hex4(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

}  // namespace

Html5Translation translateHtml5(std::string_view bytes, const Html5Options& options, Html5Timing* timing) {
    using Clock = std::chrono::steady_clock;
    Html5Translation result;
    Html5Timing times;

    auto t0 = Clock::now();
    Encoding encoding = sniffEncoding(bytes);
    std::string decoded;
    std::string_view utf8 = bytes;
    if (!decodesInPlace(encoding)) {
        decoded = decodeToUtf8(bytes, encoding);
        utf8 = decoded;
    }
    if (!encoding.unknownLabel.empty())
        result.notes.push_back(Html5Note{1, "unknown character set: " + encoding.unknownLabel + " (read as " + encoding.name + ")"});
    times.decode = secondsSince(t0);
    if (isNoText(bytes, utf8)) {
        result.noText = true;
        if (timing != nullptr) *timing = times;
        return result;
    }

    // The parser is given the text within the bounds of its nesting and its
    // attributes, in pieces where it can be.
    auto t1 = Clock::now();
    TagScan scan = scanTags(utf8, options.pieceSize);
    const std::string_view text = scan.cut ? std::string_view(scan.bounded) : utf8;
    if (scan.nestingLine != 0) {
        result.notes.push_back(Html5Note{scan.nestingLine, "elements nested deeper than " + std::to_string(kMaxNesting) +
                                                               " levels flattened"});
    }
    if (scan.formattingLine != 0) {
        result.notes.push_back(Html5Note{scan.formattingLine, "more than " + std::to_string(kMaxFormatting) +
                                                                  " formatting elements open: the later ones left out"});
    }
    if (scan.attributesLine != 0) {
        result.notes.push_back(Html5Note{scan.attributesLine, "a tag of more than " + std::to_string(kMaxAttributes) +
                                                                  " attributes: those behind them left out"});
    }
    times.decode += secondsSince(t1);

    Html5Outline* outline = options.outline ? &result.outline : nullptr;
    auto writer = std::make_unique<DocumentWriter>(options.maxColumns);
    Walked walked;
    if (scan.pieces.empty() || !walkInPieces(text, scan, options, *writer, outline, walked, times)) {
        // Where the pieces did not go on as the scan found them, the
        // document is read whole.
        if (outline != nullptr) result.outline = Html5Outline{};
        writer = std::make_unique<DocumentWriter>(options.maxColumns);
        walked = Walked{};
        times.trees = 0;
        walkWhole(text, options, *writer, outline, walked, times);
    }
    auto t2 = Clock::now();
    if (outline != nullptr) outline->targets = writer->targets();
    std::string body = writer->finish();
    leadMissingFragmentsToTop(walked.fragmentLinks, writer->targets(), options, body, outline, walked.notes);
    const std::string& title = walked.title;
    const unsigned titleLine = walked.titleLine;
    times.walk += secondsSince(t2);

    auto t3 = Clock::now();
    scan = TagScan{};
    decoded.clear();
    decoded.shrink_to_fit();
    times.release += secondsSince(t3);

    auto t4 = Clock::now();
    static constexpr const char* kHead[] = {"<html>", "<head>", nullptr, "</head>", "<body>"};
    std::string& doc8 = result.document;
    doc8.reserve(body.size() + title.size() + 64);
    for (const char* line : kHead) {
        if (line != nullptr) {
            doc8 += line;
        } else {
            doc8 += "<title>";
            doc8 += title;
            doc8 += "</title>";
        }
        doc8 += '\n';
        result.sourceLine.push_back(titleLine);
    }
    doc8 += body;
    result.sourceLine.insert(result.sourceLine.end(), writer->lines().begin(), writer->lines().end());
    doc8 += "\n</body>\n</html>\n";
    unsigned last = result.sourceLine.back();
    result.sourceLine.push_back(last);
    result.sourceLine.push_back(last);
    result.notes.insert(result.notes.end(), walked.notes.begin(), walked.notes.end());
    for (const CharacterNote& n : writer->characterNotes()) {
        std::string message = "character " + hex4(n.character) + " has no ANSI form, ";
        message += n.writtenAs.empty() ? std::string("left out") : "written as " + n.writtenAs;
        result.notes.push_back(Html5Note{n.line, message});
    }
    // The notes of the walk and of the characters, each in the order met,
    // reported in the order of their lines.
    std::stable_sort(result.notes.begin(), result.notes.end(),
                     [](const Html5Note& a, const Html5Note& b) { return a.line < b.line; });
    times.walk += secondsSince(t4);
    if (timing != nullptr) *timing = times;
    return result;
}
