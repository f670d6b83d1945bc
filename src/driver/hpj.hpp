// The help project file: created with its options and the RTF file, or
// updated by adding the RTF file to its files section when it is not listed
// yet. Either change appears whole or not at all, and runs that change one
// project file at once take turns.
#pragma once

#include <string_view>

#include "diagnostics/error.hpp"

void create_HPJ_file(std::string_view projectFile, std::string_view rtfFile, std::string_view title,
                     Diagnostics& diag);
void insert_in_HPJ_file(std::string_view projectFile, std::string_view rtfFile, Diagnostics& diag);
