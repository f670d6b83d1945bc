#include "html5/elements.hpp"

#include <array>
#include <cstddef>

#include "common/vocabulary.hpp"

namespace html5 {

namespace {

struct Row {
    GumboTag tag;
    Role role;
    const char* as;  // the translator's tag of a formatting element
};

// One row per HTML element. The document frame (html, head, body, title)
// is the walker's; the head's other children are dropped.
constexpr Row kElements[] = {
    // The document frame.
    {GUMBO_TAG_HTML, Role::Unwrap, nullptr},
    {GUMBO_TAG_HEAD, Role::Drop, nullptr},  // its title is read apart
    {GUMBO_TAG_TITLE, Role::Title, nullptr},
    {GUMBO_TAG_BODY, Role::Body, nullptr},
    {GUMBO_TAG_BASE, Role::Drop, nullptr},
    {GUMBO_TAG_LINK, Role::Drop, nullptr},
    {GUMBO_TAG_META, Role::Drop, nullptr},
    {GUMBO_TAG_STYLE, Role::Drop, nullptr},
    {GUMBO_TAG_SCRIPT, Role::Drop, nullptr},
    {GUMBO_TAG_NOSCRIPT, Role::Drop, nullptr},
    {GUMBO_TAG_TEMPLATE, Role::Drop, nullptr},
    // Kept: the blocks of the vocabulary.
    {GUMBO_TAG_H1, Role::Heading, nullptr},
    {GUMBO_TAG_H2, Role::Heading, nullptr},
    {GUMBO_TAG_H3, Role::Heading, nullptr},
    {GUMBO_TAG_H4, Role::Heading, nullptr},
    {GUMBO_TAG_H5, Role::Heading, nullptr},
    {GUMBO_TAG_H6, Role::Heading, nullptr},
    {GUMBO_TAG_P, Role::Boundary, nullptr},  // its text is a paragraph of its own
    {GUMBO_TAG_UL, Role::List, "ul"},
    {GUMBO_TAG_OL, Role::List, "ol"},
    {GUMBO_TAG_LI, Role::Item, nullptr},
    {GUMBO_TAG_DL, Role::DefList, nullptr},
    {GUMBO_TAG_DT, Role::Term, nullptr},
    {GUMBO_TAG_DD, Role::Description, nullptr},
    {GUMBO_TAG_PRE, Role::Pre, nullptr},
    {GUMBO_TAG_BLOCKQUOTE, Role::Quote, nullptr},
    {GUMBO_TAG_ADDRESS, Role::Address, nullptr},
    {GUMBO_TAG_HR, Role::Rule, nullptr},
    {GUMBO_TAG_TABLE, Role::Table, nullptr},
    {GUMBO_TAG_CAPTION, Role::Caption, nullptr},
    {GUMBO_TAG_TR, Role::Row, nullptr},
    {GUMBO_TAG_TD, Role::DataCell, nullptr},
    {GUMBO_TAG_TH, Role::HeaderCell, nullptr},
    // Kept: running text.
    {GUMBO_TAG_BR, Role::LineBreak, nullptr},
    {GUMBO_TAG_A, Role::Anchor, nullptr},
    {GUMBO_TAG_IMG, Role::Image, nullptr},
    {GUMBO_TAG_IMAGE, Role::Image, nullptr},
    {GUMBO_TAG_B, Role::Bold, "b"},
    {GUMBO_TAG_STRONG, Role::Bold, "strong"},
    {GUMBO_TAG_I, Role::Italic, "i"},
    {GUMBO_TAG_EM, Role::Italic, "em"},
    {GUMBO_TAG_CITE, Role::Italic, "cite"},
    {GUMBO_TAG_TT, Role::Typewriter, "tt"},
    {GUMBO_TAG_CODE, Role::Typewriter, "code"},
    // Renamed.
    {GUMBO_TAG_KBD, Role::Typewriter, "tt"},
    {GUMBO_TAG_SAMP, Role::Typewriter, "tt"},
    {GUMBO_TAG_DFN, Role::Italic, "i"},
    {GUMBO_TAG_VAR, Role::Italic, "i"},  // italic, as browsers show it
    {GUMBO_TAG_FONT, Role::Font, "emc"},
    {GUMBO_TAG_MENU, Role::List, "ul"},
    {GUMBO_TAG_DIR, Role::List, "ul"},
    {GUMBO_TAG_LISTING, Role::Pre, nullptr},
    {GUMBO_TAG_XMP, Role::Pre, nullptr},
    {GUMBO_TAG_PLAINTEXT, Role::Pre, nullptr},
    {GUMBO_TAG_Q, Role::QuoteMarks, nullptr},
    // Unwrapped: phrase elements without a form of their own.
    {GUMBO_TAG_SPAN, Role::Unwrap, nullptr},
    {GUMBO_TAG_SMALL, Role::Unwrap, nullptr},
    {GUMBO_TAG_BIG, Role::Unwrap, nullptr},
    {GUMBO_TAG_ABBR, Role::Unwrap, nullptr},
    {GUMBO_TAG_ACRONYM, Role::Unwrap, nullptr},
    {GUMBO_TAG_SUB, Role::Unwrap, nullptr},
    {GUMBO_TAG_SUP, Role::Unwrap, nullptr},
    {GUMBO_TAG_MARK, Role::Unwrap, nullptr},
    {GUMBO_TAG_INS, Role::Unwrap, nullptr},
    {GUMBO_TAG_DEL, Role::Unwrap, nullptr},
    {GUMBO_TAG_S, Role::Unwrap, nullptr},
    {GUMBO_TAG_STRIKE, Role::Unwrap, nullptr},
    {GUMBO_TAG_U, Role::Unwrap, nullptr},
    {GUMBO_TAG_LABEL, Role::Unwrap, nullptr},
    {GUMBO_TAG_TIME, Role::Unwrap, nullptr},
    {GUMBO_TAG_DATA, Role::Unwrap, nullptr},
    {GUMBO_TAG_BDI, Role::Unwrap, nullptr},
    {GUMBO_TAG_BDO, Role::Unwrap, nullptr},
    {GUMBO_TAG_RUBY, Role::Unwrap, nullptr},
    {GUMBO_TAG_RB, Role::Unwrap, nullptr},
    {GUMBO_TAG_RT, Role::Unwrap, nullptr},
    {GUMBO_TAG_RTC, Role::Unwrap, nullptr},
    {GUMBO_TAG_NOBR, Role::Unwrap, nullptr},
    {GUMBO_TAG_BLINK, Role::Unwrap, nullptr},
    {GUMBO_TAG_WBR, Role::Unwrap, nullptr},
    {GUMBO_TAG_MAP, Role::Unwrap, nullptr},
    {GUMBO_TAG_BASEFONT, Role::Unwrap, nullptr},
    {GUMBO_TAG_SPACER, Role::Unwrap, nullptr},
    {GUMBO_TAG_NEXTID, Role::Unwrap, nullptr},
    {GUMBO_TAG_THEAD, Role::Unwrap, nullptr},
    {GUMBO_TAG_TBODY, Role::Unwrap, nullptr},
    {GUMBO_TAG_TFOOT, Role::Unwrap, nullptr},
    {GUMBO_TAG_COLGROUP, Role::Unwrap, nullptr},
    {GUMBO_TAG_COL, Role::Unwrap, nullptr},
    // Paragraph boundaries: the other blocks.
    {GUMBO_TAG_DIV, Role::Boundary, nullptr},
    {GUMBO_TAG_SECTION, Role::Boundary, nullptr},
    {GUMBO_TAG_ARTICLE, Role::Boundary, nullptr},
    {GUMBO_TAG_HEADER, Role::Boundary, nullptr},
    {GUMBO_TAG_FOOTER, Role::Boundary, nullptr},
    {GUMBO_TAG_MAIN, Role::Boundary, nullptr},
    {GUMBO_TAG_NAV, Role::Boundary, nullptr},
    {GUMBO_TAG_ASIDE, Role::Boundary, nullptr},
    {GUMBO_TAG_HGROUP, Role::Boundary, nullptr},
    {GUMBO_TAG_FIGURE, Role::Boundary, nullptr},
    {GUMBO_TAG_FIGCAPTION, Role::Boundary, nullptr},
    {GUMBO_TAG_DETAILS, Role::Boundary, nullptr},
    {GUMBO_TAG_SUMMARY, Role::Boundary, nullptr},
    {GUMBO_TAG_CENTER, Role::Boundary, nullptr},
    {GUMBO_TAG_FORM, Role::Boundary, nullptr},
    {GUMBO_TAG_FIELDSET, Role::Boundary, nullptr},
    {GUMBO_TAG_LEGEND, Role::Boundary, nullptr},
    {GUMBO_TAG_MARQUEE, Role::Boundary, nullptr},
    {GUMBO_TAG_MULTICOL, Role::Boundary, nullptr},
    {GUMBO_TAG_MENUITEM, Role::Boundary, nullptr},
    // Dropped with their content: scripts, embedded content, form controls.
    {GUMBO_TAG_IFRAME, Role::Drop, nullptr},
    {GUMBO_TAG_EMBED, Role::Drop, nullptr},
    {GUMBO_TAG_OBJECT, Role::Drop, nullptr},
    {GUMBO_TAG_PARAM, Role::Drop, nullptr},
    {GUMBO_TAG_APPLET, Role::Drop, nullptr},
    {GUMBO_TAG_VIDEO, Role::Drop, nullptr},
    {GUMBO_TAG_AUDIO, Role::Drop, nullptr},
    {GUMBO_TAG_SOURCE, Role::Drop, nullptr},
    {GUMBO_TAG_TRACK, Role::Drop, nullptr},
    {GUMBO_TAG_CANVAS, Role::Drop, nullptr},
    {GUMBO_TAG_AREA, Role::Drop, nullptr},
    {GUMBO_TAG_SVG, Role::Drop, nullptr},
    {GUMBO_TAG_MATH, Role::Drop, nullptr},
    {GUMBO_TAG_INPUT, Role::Drop, nullptr},
    {GUMBO_TAG_BUTTON, Role::Drop, nullptr},
    {GUMBO_TAG_SELECT, Role::Drop, nullptr},
    {GUMBO_TAG_DATALIST, Role::Drop, nullptr},
    {GUMBO_TAG_OPTGROUP, Role::Drop, nullptr},
    {GUMBO_TAG_OPTION, Role::Drop, nullptr},
    {GUMBO_TAG_TEXTAREA, Role::Drop, nullptr},
    {GUMBO_TAG_KEYGEN, Role::Drop, nullptr},
    {GUMBO_TAG_OUTPUT, Role::Drop, nullptr},
    {GUMBO_TAG_PROGRESS, Role::Drop, nullptr},
    {GUMBO_TAG_METER, Role::Drop, nullptr},
    {GUMBO_TAG_ISINDEX, Role::Drop, nullptr},
    {GUMBO_TAG_BGSOUND, Role::Drop, nullptr},
    {GUMBO_TAG_FRAMESET, Role::Drop, nullptr},
    {GUMBO_TAG_FRAME, Role::Drop, nullptr},
    {GUMBO_TAG_NOFRAMES, Role::Drop, nullptr},
    {GUMBO_TAG_NOEMBED, Role::Drop, nullptr},
    {GUMBO_TAG_RP, Role::Drop, nullptr},  // parentheses that ruby-aware readers hide
};

// The translator's tags that the rows name are of its vocabulary.
constexpr bool namesAreTheTranslators() {
    for (const Row& r : kElements)
        if (r.as != nullptr && vocabulary::rowNamed(r.as) == vocabulary::kElementCount) return false;
    return true;
}
static_assert(namesAreTheTranslators(), "a kept or renamed element becomes an element of the vocabulary");

// The rows indexed by tag; tags without a row are unwrapped.
struct Index {
    std::array<ElementMapping, GUMBO_TAG_LAST + 1> byTag{};
    Index() {
        for (const Row& r : kElements) byTag[r.tag] = ElementMapping{r.role, r.as};
    }
};

const Index& index() {
    static const Index table;
    return table;
}

}  // namespace

ElementMapping mappingOf(GumboTag tag) {
    if (tag < 0 || tag > GUMBO_TAG_LAST) return {};
    return index().byTag[tag];
}

int headingLevel(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_H1: return 1;
    case GUMBO_TAG_H2: return 2;
    case GUMBO_TAG_H3: return 3;
    case GUMBO_TAG_H4: return 4;
    case GUMBO_TAG_H5: return 5;
    case GUMBO_TAG_H6: return 6;
    default: return 0;
    }
}

}  // namespace html5
