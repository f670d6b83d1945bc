// The scanner: a hand-written state machine that turns the HTML input into
// element symbols, character data, entity names and attribute lists.
#pragma once

#include "common/text.hpp"
#include "scan/defs.hpp"

// Reads the next symbol. Character data is appended to the text buffer
// `ftext`; an entity's name is left in `fentity` (emptied at every call);
// a tag's symbol, attribute list and whether white space behind it was
// skipped go into `elementDaten`.
int nextSym(int ftext, Text<80>& fentity, ElementData* elementDaten);

void killComment();     // skips up to and including the next "--"
void killDefinition();  // skips up to and including the next ">"
// Skips white space behind a tag and leaves the next character unread; true
// when there was any.
bool killSpace();

// The scanner's memory between calls: its state and the preformatted-text
// flag. The table code saves and restores it with the input position.
struct ScannerState {
    int status = 1;
    int preFlag = 0;
};
ScannerState scannerState();
void setScannerState(ScannerState s);
