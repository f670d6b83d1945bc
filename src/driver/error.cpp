#include "driver/error.hpp"

#include <cstdio>
#include <cstdlib>

#include "scan/fileio.hpp"

namespace {

unsigned errors = 0;
unsigned warnings = 0;

unsigned currentLine() {
    int line = 0;
    int column = 0;
    actPos(&line, &column);
    return static_cast<unsigned>(line);
}

// One report: the prefix, the line field when there is one, the message.
// The message is written by length, so a NUL byte in it is printed too.
void report(const char* prefix, bool withLine, std::string_view message) {
    if (withLine) {
        std::printf("\n%s line %3u: ", prefix, currentLine());
    } else {
        std::printf("\n%s : ", prefix);
    }
    std::fwrite(message.data(), 1, message.size(), stdout);
}

// The last report of a run ends its line, as every other console line
// does, so that whatever the shell prints next starts on a line of its own.
[[noreturn]] void endRun(bool withLine, std::string_view message) {
    report("Fatal Error", withLine, message);
    std::fputc('\n', stdout);
    std::exit(consoleStatus(1));
}

}  // namespace

void fatalError(std::string_view message) { endRun(true, message); }

void fileError(std::string_view message) { endRun(false, message); }

void error(std::string_view message) {
    report("Error  ", true, message);
    ++errors;
}

void warning(std::string_view message) {
    report("Warning", true, message);
    ++warnings;
}

void derror(std::string_view message) {
    report("Error  ", false, message);
    ++errors;
}

void dwarning(std::string_view message) { report("Warning", false, message); }

int consoleStatus(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fputs("Fatal Error : can not write to the console\n", stderr);
    return 1;
}

void value_of_WarningsErrors(unsigned* w, unsigned* e) {
    *w = warnings;
    *e = errors;
}

void resetDiagnostics() {
    errors = 0;
    warnings = 0;
}
