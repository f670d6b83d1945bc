// Tables: a measuring pass over the scanner alone that finds the column
// widths, then the parse pass that writes the rows.
#pragma once

#include <string_view>

#include "scan/defs.hpp"

// The table rule: entered behind the table's start tag.
void table();
int entitylen(std::string_view entityName);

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
