// Tables: a measuring pass over the scanner alone that finds the column
// widths, then the parse pass that writes the rows.
#pragma once

#include <string_view>

#include "scan/defs.hpp"

// The table rule: entered behind the table's start tag.
void table();
// The width of an entity in width units, by the first letter of its name.
int entitylen(std::string_view entityName);

// The boundary in twips of a right edge in width units at a font size, cut
// towards zero; 0 when it does not fit an int.
int cellBoundary(int fontSize, float unit2Twips, int rightEdge);

// Table output.
void cgBeginTable(const int* rightEdges, int columns, ElementEntry* list);
void cgEndTable();
void cgBeginCaption(ElementEntry* list);
void cgEndCaption();
void cgBeginTr(ElementEntry* list);
void cgEndTr();
void cgBeginTh(ElementEntry* list);
void cgEndTh();
void cgBeginTd(ElementEntry* list);
void cgEndTd();
