#include "html5/tableshape.hpp"

#include <algorithm>

#include "platform/ascii.hpp"

namespace html5 {

void TableShape::add(const TableShape& rows) {
    columns = std::max(columns, rows.columns);
    cells += rows.cells;
    blocks = blocks || rows.blocks;
}

bool writtenAlike(const TableShape& a, const TableShape& b) {
    return a.layout() == b.layout() && (a.layout() || a.columns == b.columns);
}

int columnSpan(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && isHtmlSpace(value[i])) ++i;
    long n = 0;
    for (; i < value.size() && isAsciiDigit(value[i]) && n <= 1000; ++i) n = n * 10 + (value[i] - '0');
    return n < 1 ? 1 : n > 1000 ? 1000 : static_cast<int>(n);
}

bool isLayoutBlock(Role role) {
    switch (role) {
    case Role::Heading:
    case Role::List:
    case Role::DefList:
    case Role::Pre:
    case Role::Quote:
    case Role::Table:
        return true;
    default:
        return false;
    }
}

}  // namespace html5
