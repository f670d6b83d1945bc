// Tables: a measuring pass over the scanner alone that finds the column
// widths, then the parse pass that writes the rows.
#pragma once

#include <string_view>

#include "scan/defs.hpp"

// The table rule: entered behind the table's start tag.
void table();
// The width of an entity in width units, by the first letter of its name.
int entitylen(std::string_view entityName);
