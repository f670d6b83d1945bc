// The conversion run: command line, file names, the order of the run, the
// project file and the summary.
#pragma once

#include <string_view>

#include "common/text.hpp"
#include "common/types.hpp"

extern FileNameText name;     // file-name part of the input file name
extern Text<256> path;        // its directory part with the trailing backslash, or -f
extern Text<64> HeadLabel;    // the anchor name of the document's first topic
extern int SpaltenMax;        // the most cells of a table row (-a)

void check(FileNameText& fileName);
void split(std::string_view fullName, Text<256>& pathOut, FileNameText& nameOut);
void creat_HPJ_Name(FileNameText& out, std::string_view fileName);
void creat_RTF_Name(FileNameText& out, std::string_view fileName);
[[noreturn]] void helpText(const char* programName);

// The whole run; the process entry calls it.
int runTopicc(int argc, char** argv);
