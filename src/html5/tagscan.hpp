// The front end's look at the tags of a document before the HTML5 parser
// reads it. The parser's tree construction takes time at every tag that
// grows with the elements open at that moment, time at every attribute that
// grows with the attributes of its tag, and memory for the whole tree at
// once. The look bounds the first two, leaving out what lies beyond the
// bounds, and finds the places where the document can be parsed in pieces,
// one piece's tree walked and released before the next one is built, with
// the translation that the tree of the whole would give.
//
// It follows the tokenizer of HTML (tags, attributes, comments, the text of
// script, style and the like) and a model of the parser's open elements:
// which start tag closes which element, which end tag reaches which one, and
// the formatting elements that the parser keeps to open again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "html5/tableshape.hpp"

namespace html5 {

// The deepest nesting of elements that the parser is given, as browsers bound
// it: a start tag deeper than this is left out with its end tag, and so is
// every tag inside it, so that what stands inside goes into the element at
// the bound as its text.
constexpr std::size_t kMaxNesting = 512;
// The most attributes of one tag that the parser is given; those behind them
// are left out.
constexpr std::size_t kMaxAttributes = 64;
// The most formatting elements (b, i, font and their like) that the parser
// keeps at once, open or to be opened again behind the blocks that closed
// them: a formatting start tag beyond them is left out with its end tag.
// The parser looks through all of them at every such tag and every text.
constexpr std::size_t kMaxFormatting = 64;
// Documents are parsed in pieces of at least this many bytes, where they can be.
constexpr std::size_t kPieceSize = 128 * 1024;

// What a piece of the document goes on with.
enum class PieceKind : unsigned char {
    Body,       // the body, or blocks open in it: the piece starts with a block
    TableRows,  // the rows of a table in the body or in blocks open in it: the piece starts with a row
};

// Where a piece after the first starts.
struct PieceStart {
    std::size_t offset;  // in the text that the parser reads
    unsigned line;       // the line of that offset, counted from 1 as the parser counts lines
    PieceKind kind;
    // The blocks open around it (div, section and their like, no
    // attributes needed), outermost first; for rows, around the table.
    std::vector<int> open;  // the parser's tags
};

// A table whose rows fall into more than one piece, and its shape as the
// parser builds it, which no piece holds whole.
struct DividedTable {
    std::size_t offset;  // of its start tag, in the text that the parser reads
    TableShape shape;
};

struct TagScan {
    bool cut = false;             // something lies beyond the bounds: the parser reads `bounded`
    std::string bounded;          // the text without it, its line ends kept
    unsigned nestingLine = 0;     // the line of the first start tag left out for its depth, or 0
    unsigned attributesLine = 0;  // the line of the first tag whose attributes were cut, or 0
    unsigned formattingLine = 0;  // the line of the first formatting start tag left out, or 0
    std::string doctype;          // the doctype that starts the document (line ends as blanks), or empty
    bool hasTitle = false;        // a title element stands in the document
    bool hasHeading = false;      // a heading stands in it
    std::vector<PieceStart> pieces;  // the pieces after the first, in order
    std::vector<DividedTable> tables;  // the tables that the pieces divide, in order
};

// Looks at the tags of a document in UTF-8. Pieces are at least pieceSize
// bytes long; none are found with a pieceSize of 0.
TagScan scanTags(std::string_view utf8, std::size_t pieceSize = kPieceSize);

}  // namespace html5
