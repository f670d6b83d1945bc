#include "scan/fileio.hpp"

#include <cstring>

#include "common/stopbytes.hpp"
#include "common/utils.hpp"

InputFile::InputFile(Diagnostics& diag) : diag_(diag) { diag_.followLines(&Zeile); }

InputFile::~InputFile() { diag_.followLines(nullptr); }

void InputFile::inputEnded() {
    if (FpI->readFailed) readError(inputName, diag_);
}

void InputFile::openInput(std::string_view fileName) {
    refuseSpecialFile(fileName, diag_);
    inputName.assign(fileName);
    FpI.reset(dosOpen(fileName, DosMode::Read));
    if (FpI == nullptr) diag_.fileError("Inputfile not found!");
    Zeile = 1;
    Spalte = 0;
}

void InputFile::openText(std::string_view text) {
    inputName.clear();
    FpI.reset(dosOpenText(text));
    if (FpI == nullptr) diag_.fileError("Out of memory!");
    Zeile = 1;
    Spalte = 0;
}

void InputFile::closeInput() {
    int rc = dosClose(FpI.release());
    if (rc != 0) diag_.fileError("Inputfile not closed");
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

unsigned InputFile::liesText(char* out, unsigned room) {
    DosRunLines lines;
    std::size_t n = dosGetRun(FpI.get(), out, room, kTextStops, &lines);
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

void InputFile::pass(std::size_t n) {
    const char* p = ahead().data();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c != '\n' && c != '\r') {
            ++Spalte;
            continue;
        }
        if (c == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;  // CR LF is one line end
        ++Zeile;
        Spalte = 0;
    }
    dosSkip(FpI.get(), n);
}

int InputFile::liesRun(std::string_view* run, std::size_t most, bool* plain) {
    using RunStops = StopBytes<'<', '&', '\r', '\n'>;
    static_assert(RunStops::kPadding <= kDosPadding, "the reader's buffer has the padding of a search");
    const std::string_view a = ahead();
    const char* const from = a.data();
    const char* const end = from + (a.size() < most + 1 ? a.size() : most + 1);
    const char* lineStart = nullptr;  // behind the last line end of the run
    int lines = 0;
    bool marked = false;  // a line end or one of the TextMarks stands in the run
    const char* p = RunStops::findPaddedNoting<TextMarks>(from, end, &marked);
    for (;; p = RunStops::findPadded(p, end)) {  // end lies in the buffer, which has the padding
        if (p == end) return -1;  // the run goes on beyond what may be taken
        if (*p == '<' || *p == '&') break;
        // A line end; a CR is one with the LF behind it, which must be at hand.
        if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
        if (p + 1 == end) return -1;
        ++p;
        ++lines;
        lineStart = p;
        marked = true;
    }
    const std::size_t n = static_cast<std::size_t>(p - from);
    dosSkip(FpI.get(), n + 1);  // the run and the '<' or '&'
    if (lines > 0) {
        Zeile += lines;
        Spalte = static_cast<int>(p - lineStart) + 1;
    } else {
        Spalte += static_cast<int>(n) + 1;
    }
    *run = std::string_view(from, n);
    *plain = !marked;
    return static_cast<unsigned char>(*p);
}

void InputFile::actPos(int* line, int* column) const {
    *line = Zeile;
    *column = Spalte;
}

void InputFile::filePos2Mem() {
    long position = FpI != nullptr ? dosTell(FpI.get()) : -1;
    if (position < 0) diag_.fatalError("corrupted input-file!");
    FMem = position;
    tempZeile = Zeile;
    tempSpalte = Spalte;
}

void InputFile::rclMem() {
    if (FpI == nullptr || dosSeek(FpI.get(), FMem) != 0) diag_.fatalError("corrupted input-file!");
    Zeile = tempZeile;
    Spalte = tempSpalte;
}

void InputFile::setBack(long position) {
    dosSeek(FpI.get(), position);
    --Spalte;
}
