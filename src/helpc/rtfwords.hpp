// The RTF control words that the RTF reader acts on, one row each: its
// name, what it does, and whether topicc writes it. Every other control
// word is ignored and counted; the control symbols (a backslash and one
// character that is no letter) are the reader's own.
#pragma once

#include <cstdint>
#include <string_view>

namespace helpc {

enum class RtfWord : std::uint8_t {
    // The frame: taken as they come, nothing to do.
    Rtf,   // \rtf1: the version
    Ansi,  // \ansi: the character set of the help file
    Mac,   // \mac, \pc, \pca: other character sets, whose bytes are taken as they stand
    Deff,  // \deffN: the font of \plain and of the text before any \f

    // Destinations read.
    FontTable,    // {\fonttbl ...}
    ColourTable,  // {\colortbl ...}
    Footnote,     // {\footnote ...}: what the character in front of it marks

    // The font table.
    FontNumber,  // \fN: in the font table, the entry; in the text, the font
    FamilyNil,   // \fnil
    FamilyRoman,
    FamilySwiss,
    FamilyModern,
    FamilyScript,
    FamilyDecor,
    FamilyTech,  // \ftech, \fbidi: no family of the help file's
    // The colour table.
    Red,
    Green,
    Blue,

    // Character formatting; a group keeps what it sets.
    Plain,       // \plain: everything back to its default
    Bold,        // \b, \b0
    Italic,      // \i
    Underline,   // \ul, \ulw, \uld: a popup's hotspot when hidden text follows
    DoubleUl,    // \uldb: a jump's hotspot when hidden text follows
    NoUnderline, // \ulnone
    Strike,      // \strike: a jump's hotspot, as double underline
    SmallCaps,   // \scaps
    Hidden,      // \v: the target of the hotspot in front of it
    FontSize,    // \fsN, half-points
    Colour,      // \cfN, an entry of the colour table

    // Paragraph formatting; it stands until \pard, and applies at the
    // paragraph's end, whichever group set it.
    Pard,
    SpaceBefore,  // \sbN
    SpaceAfter,   // \saN
    LineSpacing,  // \slN
    LeftIndent,   // \liN
    RightIndent,  // \riN
    FirstIndent,  // \fiN
    AlignLeft,    // \ql
    AlignCentre,  // \qc
    AlignRight,   // \qr
    Justify,      // \qj
    Keep,         // \keep: lines not wrapped
    KeepNext,     // \keepn: the non-scrolling region at the topic's start
    TabStop,      // \txN
    TabRight,     // \tqr: the next \tx is a right tab
    TabCentre,    // \tqc: the next \tx is a centred tab
    InTable,      // \intbl: the paragraph is in a table cell

    // What the text holds besides characters.
    Par,   // \par: the end of a paragraph
    Line,  // \line: a line break
    Tab,   // \tab
    Page,  // \page: the end of a topic

    // Tables.
    RowDefaults,  // \trowd: a new row definition
    RowGap,       // \trgaphN: half the space between two cells
    RowLeft,      // \trleftN
    CellRight,    // \cellxN: the right edge of the next cell
    MergeFirst,   // \clmgf: the next cell is the first of merged cells
    MergeNext,    // \clmrg: the next cell is merged with the one before
    Cell,         // \cell: the end of a cell
    Row,          // \row: the end of a row

    // Characters by name, as the help file's code page has them.
    Bullet,
    EmDash,
    EnDash,
    LeftQuote,
    RightQuote,
    LeftDoubleQuote,
    RightDoubleQuote,

    Binary,  // \binN: N bytes of data, passed over
    Skip,    // a destination that is passed over with everything in it
};

struct RtfWordRow {
    std::string_view name;
    RtfWord word;
    bool topicc;  // topicc writes it
};

// One row per name; several names may do one thing.
inline constexpr RtfWordRow kRtfWords[] = {
    {"rtf", RtfWord::Rtf, true},
    {"ansi", RtfWord::Ansi, true},
    {"mac", RtfWord::Mac, false},
    {"pc", RtfWord::Mac, false},
    {"pca", RtfWord::Mac, false},
    {"deff", RtfWord::Deff, true},
    {"fonttbl", RtfWord::FontTable, true},
    {"colortbl", RtfWord::ColourTable, true},
    {"footnote", RtfWord::Footnote, true},
    {"f", RtfWord::FontNumber, true},
    {"fnil", RtfWord::FamilyNil, false},
    {"froman", RtfWord::FamilyRoman, true},
    {"fswiss", RtfWord::FamilySwiss, false},
    {"fmodern", RtfWord::FamilyModern, true},
    {"fscript", RtfWord::FamilyScript, false},
    {"fdecor", RtfWord::FamilyDecor, false},
    {"ftech", RtfWord::FamilyTech, false},
    {"fbidi", RtfWord::FamilyTech, false},
    {"red", RtfWord::Red, true},
    {"green", RtfWord::Green, true},
    {"blue", RtfWord::Blue, true},
    {"plain", RtfWord::Plain, true},
    {"b", RtfWord::Bold, true},
    {"i", RtfWord::Italic, true},
    {"ul", RtfWord::Underline, false},
    {"ulw", RtfWord::Underline, false},
    {"uld", RtfWord::Underline, false},
    {"uldb", RtfWord::DoubleUl, true},
    {"ulnone", RtfWord::NoUnderline, false},
    {"strike", RtfWord::Strike, false},
    {"scaps", RtfWord::SmallCaps, false},
    {"v", RtfWord::Hidden, true},
    {"fs", RtfWord::FontSize, true},
    {"cf", RtfWord::Colour, true},
    {"pard", RtfWord::Pard, true},
    {"sb", RtfWord::SpaceBefore, false},
    {"sa", RtfWord::SpaceAfter, true},
    {"sl", RtfWord::LineSpacing, false},
    {"li", RtfWord::LeftIndent, true},
    {"ri", RtfWord::RightIndent, true},
    {"fi", RtfWord::FirstIndent, true},
    {"ql", RtfWord::AlignLeft, true},
    {"qc", RtfWord::AlignCentre, true},
    {"qr", RtfWord::AlignRight, true},
    {"qj", RtfWord::Justify, false},
    {"keep", RtfWord::Keep, false},
    {"keepn", RtfWord::KeepNext, false},
    {"tx", RtfWord::TabStop, true},
    {"tqr", RtfWord::TabRight, false},
    {"tqc", RtfWord::TabCentre, false},
    {"intbl", RtfWord::InTable, true},
    {"par", RtfWord::Par, true},
    {"line", RtfWord::Line, true},
    {"tab", RtfWord::Tab, true},
    {"page", RtfWord::Page, false},
    {"trowd", RtfWord::RowDefaults, true},
    {"trgaph", RtfWord::RowGap, true},
    {"trleft", RtfWord::RowLeft, false},
    {"cellx", RtfWord::CellRight, true},
    {"clmgf", RtfWord::MergeFirst, false},
    {"clmrg", RtfWord::MergeNext, false},
    {"cell", RtfWord::Cell, true},
    {"row", RtfWord::Row, true},
    {"bullet", RtfWord::Bullet, false},
    {"emdash", RtfWord::EmDash, false},
    {"endash", RtfWord::EnDash, false},
    {"lquote", RtfWord::LeftQuote, false},
    {"rquote", RtfWord::RightQuote, false},
    {"ldblquote", RtfWord::LeftDoubleQuote, false},
    {"rdblquote", RtfWord::RightDoubleQuote, false},
    {"bin", RtfWord::Binary, false},
    // Destinations passed over: the document's styles and its description,
    // headers and footers, fields, pictures and objects embedded, index and
    // contents entries, bookmarks, annotations; {\*\...} besides.
    {"stylesheet", RtfWord::Skip, false},
    {"info", RtfWord::Skip, false},
    {"header", RtfWord::Skip, false},
    {"headerl", RtfWord::Skip, false},
    {"headerr", RtfWord::Skip, false},
    {"headerf", RtfWord::Skip, false},
    {"footer", RtfWord::Skip, false},
    {"footerl", RtfWord::Skip, false},
    {"footerr", RtfWord::Skip, false},
    {"footerf", RtfWord::Skip, false},
    {"field", RtfWord::Skip, false},
    {"fldinst", RtfWord::Skip, false},
    {"fldrslt", RtfWord::Skip, false},
    {"pict", RtfWord::Skip, false},
    {"object", RtfWord::Skip, false},
    {"nonshppict", RtfWord::Skip, false},
    {"xe", RtfWord::Skip, false},
    {"tc", RtfWord::Skip, false},
    {"txe", RtfWord::Skip, false},
    {"rxe", RtfWord::Skip, false},
    {"bkmkstart", RtfWord::Skip, false},
    {"bkmkend", RtfWord::Skip, false},
    {"annotation", RtfWord::Skip, false},
    {"atnid", RtfWord::Skip, false},
    {"atnauthor", RtfWord::Skip, false},
    {"ftnsep", RtfWord::Skip, false},
    {"ftnsepc", RtfWord::Skip, false},
    {"ftncn", RtfWord::Skip, false},
    {"aftnsep", RtfWord::Skip, false},
    {"aftnsepc", RtfWord::Skip, false},
    {"aftncn", RtfWord::Skip, false},
    {"template", RtfWord::Skip, false},
    {"revtbl", RtfWord::Skip, false},
    {"filetbl", RtfWord::Skip, false},
    {"listtable", RtfWord::Skip, false},
    {"listoverridetable", RtfWord::Skip, false},
    {"rsidtbl", RtfWord::Skip, false},
    {"generator", RtfWord::Skip, false},
    {"do", RtfWord::Skip, false},
    {"private", RtfWord::Skip, false},
};

// The first eight letters of a name as one number, the first in the lowest
// byte, the bytes behind a shorter name zero: with the name's length it
// tells most names apart.
constexpr std::size_t kRtfKeyLetters = 8;
constexpr std::uint64_t rtfWordKey(std::string_view name) {
    std::uint64_t key = 0;
    const std::size_t n = name.size() < kRtfKeyLetters ? name.size() : kRtfKeyLetters;
    for (std::size_t i = n; i-- > 0;) key = key << 8 | static_cast<unsigned char>(name[i]);
    return key;
}

// The row of a control word's name (its letters, without the backslash and
// the number); null for a word the reader does not act on. A reader that
// made the name's key while it read the letters gives it.
const RtfWordRow* findRtfWord(std::string_view name);
const RtfWordRow* findRtfWord(std::string_view name, std::uint64_t key);

// The control words have at most this many letters, as RTF writes them: a
// longer run of letters is no word the reader acts on.
constexpr std::size_t kRtfWordMost = 32;

}  // namespace helpc
