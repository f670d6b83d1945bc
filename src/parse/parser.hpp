// The parser: a recursive-descent recogniser over element symbols, one rule
// per element, calling the code generator at the start and end of each.
#pragma once

#include "codegen/codegen.hpp"
#include "common/text.hpp"
#include "scan/defs.hpp"
#include "scan/scanner.hpp"

extern int symbol;               // the current symbol, not yet consumed
extern int ftext;                // the character-data buffer
extern Text<80> fentity;         // the entity name of the last SYM_ENTITY
extern ElementData elementDaten; // the scanner's tag record (the pending list)
extern ElementEntry* para_ptr;   // the attribute list of the tag last consumed

// The scanner and the code generator of the run of this process.
Scanner& runScanner();
CodeGen& runCodeGen();

// Parses the whole document and writes the RTF; returns when it is complete.
void beginParser();
void copyPara();
// The advance step: copyPara, then the next symbol.
void advance();

bool isTextSymbol(int sym);     // SYM_PCDATA .. SYM_CITE, SYM_A, SYM_IMG, SYM_VAR
bool isHeadingSymbol(int sym);  // SYM_H1 .. SYM_H6
bool isBlockSymbol(int sym);    // SYM_P, SYM_UL, SYM_OL, SYM_DL, SYM_PRE, SYM_BLOCKQUOTE, SYM_TABLE

// Rules that the table rules share.
void text();
void heading();
