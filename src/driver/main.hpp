// The conversion run: command line, file names, the order of the run, the
// project file and the summary.
#pragma once

#include <string_view>

#include "common/text.hpp"
#include "common/types.hpp"

// The names of the document of the run of this process.
DocumentNames& runDocument();

void check(FileNameText& fileName);
void split(std::string_view fullName, Text<256>& pathOut, FileNameText& nameOut);
void creat_HPJ_Name(FileNameText& out, std::string_view fileName);
void creat_RTF_Name(FileNameText& out, std::string_view fileName);
[[noreturn]] void helpText(const char* programName);

// The whole run; the process entry calls it.
int runTopicc(int argc, char** argv);
