// What the rules of tables need to know of a whole table before its first
// row is written: the columns that its rows span, its cells, and whether a
// cell holds blocks. The walk finds it in the table's tree; for a table
// whose rows are parsed in several pieces, the look at the tags finds it in
// the tags, and the walk holds it against the rows of every piece.
#pragma once

#include <cstddef>
#include <string_view>

#include "html5/elements.hpp"

namespace html5 {

// The columns of a row are counted up to this many; the writer keeps far
// fewer, and a count of spans cannot grow past what an int holds.
constexpr int kColumnsCounted = 1 << 20;

struct TableShape {
    int columns = 0;         // the most columns that the cells of one row span
    std::size_t cells = 0;   // its cells, in all its rows
    bool blocks = false;     // a cell holds blocks (cellHoldsBlock)

    // A table that lays out a page rather than holding data: one whose
    // cells hold blocks, or one of a single cell. Its cells' content is flow.
    bool layout() const { return blocks || cells == 1; }
    // The shape of the table whose rows are those of both.
    void add(const TableShape& rows);
};

// Whether a table of either shape is written alike: as flow, or as a table
// of as many columns.
bool writtenAlike(const TableShape& a, const TableShape& b);

// The columns a cell spans, as browsers read colspan: a number from 1 to
// 1000, and 1 where the value is none.
int columnSpan(std::string_view value);

// A row's columns so far and one cell more, up to kColumnsCounted.
inline int withCell(int columns, int span) {
    return columns + span < kColumnsCounted ? columns + span : kColumnsCounted;
}

// The blocks of which one in a cell makes the table a piece of page
// layout: a heading, a list, preformatted text, a block quote, a table.
// Two paragraphs do too; one is still running text, as generators wrap the
// text of every cell in one.
bool isLayoutBlock(Role role);

// The parts of a table that hold its rows and their text: a row, its
// caption, its cells.
constexpr bool isTablePart(Role r) {
    return r == Role::Row || r == Role::Caption || r == Role::DataCell || r == Role::HeaderCell;
}

}  // namespace html5
