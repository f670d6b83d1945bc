// Tables: a measuring pass over the scanner alone that finds the column
// widths, then the parse pass that writes the rows. The table rule and its
// row and cell rules are rules of the parser (Parser::table); what stands
// here is the measurement they share.
#pragma once

#include <string_view>

// The width of an entity in width units, by the first letter of its name.
int entitylen(std::string_view entityName);
