#include "driver/error.hpp"

#include <cstdlib>
#include <optional>

#include "scan/fileio.hpp"

namespace {

std::optional<Diagnostics>& theDiagnostics() {
    static std::optional<Diagnostics> diagnostics;
    return diagnostics;
}

[[noreturn]] void exitAfter(void (Diagnostics::*report)(std::string_view), std::string_view message) {
    try {
        (runDiagnostics().*report)(message);
    } catch (const FatalStop&) {
    }
    std::exit(consoleStatus(1));
}

}  // namespace

Diagnostics& runDiagnostics() {
    std::optional<Diagnostics>& d = theDiagnostics();
    if (!d) {
        d.emplace(console());
    }
    return *d;
}

void fatalError(std::string_view message) { exitAfter(&Diagnostics::fatalError, message); }

void fileError(std::string_view message) { exitAfter(&Diagnostics::fileError, message); }

void error(std::string_view message) { runDiagnostics().error(message); }

void warning(std::string_view message) { runDiagnostics().warning(message); }

void derror(std::string_view message) { runDiagnostics().derror(message); }

void dwarning(std::string_view message) { runDiagnostics().dwarning(message); }

int consoleStatus(int status) { return runDiagnostics().runStatus(status); }

void value_of_WarningsErrors(unsigned* w, unsigned* e) { runDiagnostics().value_of_WarningsErrors(w, e); }

void resetDiagnostics() {
    theDiagnostics().reset();
    runDiagnostics().followLines(&runInput().Zeile);
}
