// The two files of the translation: the HTML input, read one character at
// a time with line and column counting, and the RTF output. One saved input
// position lets a table be read twice.
#pragma once

#include <string_view>

#include "platform/dosfile.hpp"

extern DosFile* FpI;  // the HTML input, from openInput to closeInput
extern DosFile* FpO;  // the RTF output, from openOutput to closeOutput
extern int Zeile;     // current input line, counted from 1 (0 before openInput)
extern int Spalte;    // characters read since the last newline

void openInput(std::string_view fileName);   // "Inputfile not found!", or refuseSpecialFile
void closeInput();                           // "Inputfile not closed"
void openOutput(std::string_view fileName);  // "Outputfile not create!"
void closeOutput();                          // "Outputfile not closed"

// The input has ended: a failed read ends the run with readError.
void inputEnded();

// Reads one character (0 to 255, or -1 at the end of the input) and counts
// it. A carriage return that text mode hands on has no newline behind it:
// in the HTML file it ends a line as well (old Mac line ends), and comes as
// a newline.
inline int lies() {
    int c = dosGetc(FpI);
    if (c < 0) inputEnded();
    ++Spalte;
    if (c == '\n' || c == '\r') {
        ++Zeile;
        Spalte = 0;
        return '\n';
    }
    return c;
}

// Reads ordinary characters of a text run into out, each counted and
// delivered as lies delivers it: at most room, none from the first '<' or
// '&' on. It may stop before either (where the buffered input runs out);
// lies goes on from there. Returns the count.
unsigned liesText(char* out, unsigned room);

void actPos(int* line, int* column);

// Writes the text to the RTF file unchanged.
void printString(std::string_view text);

// The single saved input position, with its line and column.
void filePos2Mem();  // "corrupted input-file!" when the position cannot be taken
void rclMem();       // "corrupted input-file!" when the seek fails

// The scanner's one-character set-back: note the position before a read,
// then go back to it (the column is lowered by one; never across a newline).
inline long notePos() { return dosTell(FpI); }
void setBack(long position);
