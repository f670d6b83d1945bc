#include "scan/fileio.hpp"

#include <cstring>
#include <string>

#include "common/utils.hpp"
#include "driver/error.hpp"

DosFile* FpI = nullptr;
DosFile* FpO = nullptr;
int Zeile = 0;
int Spalte = 0;

namespace {
long FMem = 0;
int tempZeile = 0;
int tempSpalte = 0;
std::string inputName;  // for the read error
}  // namespace

void inputEnded() {
    if (FpI->readFailed) readError(inputName, runDiagnostics());
}

void openInput(std::string_view fileName) {
    refuseSpecialFile(fileName, runDiagnostics());
    inputName.assign(fileName);
    FpI = dosOpen(fileName, DosMode::Read);
    if (FpI == nullptr) fileError("Inputfile not found!");
    Zeile = 1;
    Spalte = 0;
}

void closeInput() {
    int rc = dosClose(FpI);
    FpI = nullptr;
    if (rc != 0) fileError("Inputfile not closed");
}

void openOutput(std::string_view fileName) {
    FpO = dosOpen(fileName, DosMode::Write);
    if (FpO == nullptr) fileError("Outputfile not create!");
}

void closeOutput() {
    int rc = dosClose(FpO);
    FpO = nullptr;
    if (rc != 0) fileError("Outputfile not closed");
}

namespace {
constexpr DosStops kTextStops = dosStops('<', '&');

// The carriage returns that text mode left in a run are lone ones, and end
// lines as lies has them end: each becomes a newline and is counted.
void foldLoneReturns(char* out, std::size_t n, DosRunLines* lines) {
    for (std::size_t i = 0; i < n; ++i) {
        if (out[i] == '\r') out[i] = '\n';
        if (out[i] == '\n') {
            ++lines->newlines;
            lines->afterLast = n - i - 1;
        }
    }
}
}  // namespace

unsigned liesText(char* out, unsigned room) {
    DosRunLines lines;
    std::size_t n = dosGetRun(FpI, out, room, kTextStops, &lines);
    if (n > 0 && std::memchr(out, '\r', n) != nullptr) {
        lines = DosRunLines{};
        foldLoneReturns(out, n, &lines);
    }
    Zeile += lines.newlines;
    if (lines.newlines > 0) {
        Spalte = static_cast<int>(lines.afterLast);
    } else {
        Spalte += static_cast<int>(n);
    }
    return static_cast<unsigned>(n);
}

void actPos(int* line, int* column) {
    *line = Zeile;
    *column = Spalte;
}

void printString(std::string_view text) { dosWrite(FpO, text); }

void filePos2Mem() {
    long position = FpI != nullptr ? dosTell(FpI) : -1;
    if (position < 0) fatalError("corrupted input-file!");
    FMem = position;
    tempZeile = Zeile;
    tempSpalte = Spalte;
}

void rclMem() {
    if (FpI == nullptr || dosSeek(FpI, FMem) != 0) fatalError("corrupted input-file!");
    Zeile = tempZeile;
    Spalte = tempSpalte;
}

void setBack(long position) {
    dosSeek(FpI, position);
    --Spalte;
}
