// The diagnostics of the run of this process, for the modules that report
// through it: the six report routines as they stand in the one Diagnostics
// of the run.
#pragma once

#include <string_view>

#include "diagnostics/error.hpp"

Diagnostics& runDiagnostics();

// A fatal report ends the process with exit status 1.
[[noreturn]] void fatalError(std::string_view message);  // with the input line
[[noreturn]] void fileError(std::string_view message);   // without a line
void error(std::string_view message);                    // counted, with the line
void warning(std::string_view message);                  // counted, with the line
void derror(std::string_view message);                   // counted, without a line
void dwarning(std::string_view message);                 // not counted, without a line

// The exit status of a run that would end with status: 1 instead when
// standard output could not be written, with a line of its own on standard
// error saying so.
int consoleStatus(int status);

// Stores the warning count into the first and the error count into the second.
void value_of_WarningsErrors(unsigned* warnings, unsigned* errors);

// Sets both counts back to 0 (tests only; a run never lowers them).
void resetDiagnostics();
