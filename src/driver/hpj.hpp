// The help project file: created with its options and the RTF file, or
// updated by adding the RTF file when it is not listed yet.
#pragma once

#include <string_view>

void create_HPJ_file(std::string_view projectFile, std::string_view rtfFile, std::string_view title);
void insert_in_HPJ_file(std::string_view projectFile, std::string_view rtfFile);
