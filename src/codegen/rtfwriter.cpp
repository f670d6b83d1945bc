#include "codegen/rtfwriter.hpp"

#include <array>
#include <cstring>

#include "scan/defs.hpp"

namespace {

using escapes::Escape;

// ---------------------------------------------------------------------------
// The escape engine of the text buffers: the rows of the table applied in
// place, in table order, each only where the text holds its byte.

// For every byte, one bit per row of the table whose byte it is.
template <std::size_t N>
constexpr std::array<unsigned char, 256> rowBits(const Escape (&table)[N]) {
    static_assert(N <= 8, "one bit per row");
    std::array<unsigned char, 256> bits{};
    for (std::size_t i = 0; i < N; ++i) {
        auto& b = bits[static_cast<unsigned char>(table[i].c)];
        b = static_cast<unsigned char>(b | (1u << i));
    }
    return bits;
}
constexpr std::array<unsigned char, 256> kRunningRows = rowBits(escapes::kRunning);
constexpr std::array<unsigned char, 256> kPreRows = rowBits(escapes::kPreformatted);

// One look over the text first tells which rows have a byte to replace,
// and only those run (no row brings in the byte of a later one).
template <std::size_t N>
void escapeBuffer(TextBuffers& buffers, Diagnostics& diag, int h, const Escape (&table)[N],
                  const std::array<unsigned char, 256>& rows) {
    const unsigned present = buffers.charClasses(h, rows);
    for (std::size_t i = 0; i < N; ++i) {
        if (kFastRoads && (present & (1u << i)) == 0) continue;
        if (buffers.replace(h, table[i].c, table[i].rtf) < 0) diag.fatalError("out of memory");
    }
}

// ---------------------------------------------------------------------------
// The escape of the upper half, as text goes out: the bytes above 127 of a
// text whose rows are escaped already (a text buffer, the keywords).

using UpperHalf = StopSet<true>;

// The pieces between the bytes above 127 may hold newlines, which text
// mode writes.
void writeUpperHalfEscaped(DosFile* f, const char* p, std::size_t n) {
    const char* const end = p + n;
    for (;;) {
        const char* stop = UpperHalf::find(p, end);
        if (stop > p) dosWrite(f, p, static_cast<std::size_t>(stop - p));
        if (stop == end) return;
        dosWriteBytes(f, escapes::upperHalfEscape(static_cast<unsigned char>(*stop)));
        p = stop + 1;
    }
}

// ---------------------------------------------------------------------------
// The escape engine of lent runs: the run written in one pass, each byte of
// a row replaced by its own row alone, and each byte above 127 by its
// escape, which gives what the passes of the buffer's engine in table
// order and the writing of the buffer give.

// Where the writer of a run stops: the bytes of the table's rows, the
// carriage return, with which a line end of the input may begin, and the
// bytes above 127.
template <std::size_t N>
constexpr ByteFlags stopFlags(const Escape (&table)[N]) {
    ByteFlags flags{};
    for (const Escape& e : table) flags[static_cast<unsigned char>(e.c)] = true;
    flags[static_cast<unsigned char>('\r')] = true;
    return flags;
}
constexpr ByteFlags kRunningStopFlags = stopFlags(escapes::kRunning);
constexpr ByteFlags kPreStopFlags = stopFlags(escapes::kPreformatted);
constexpr auto kRunningStopBytes = bytesOf<countOf(kRunningStopFlags)>(kRunningStopFlags);
constexpr auto kPreStopBytes = bytesOf<countOf(kPreStopFlags)>(kPreStopFlags);
using RunningStops = StopBytesOf<kRunningStopBytes, true>;
using PreStops = StopBytesOf<kPreStopBytes, true>;

// What each byte at which the writer of a run stops becomes, as text mode
// writes it: its row's replacement, or the escape of the upper half.
template <std::size_t N>
constexpr std::array<RtfConstant, 256> escapedAs(const Escape (&table)[N]) {
    std::array<RtfConstant, 256> prepared{};
    for (const Escape& e : table) prepared[static_cast<unsigned char>(e.c)] = rtfConstant(e.rtf);
    for (std::size_t c = 128; c < 256; ++c)
        prepared[c] = rtfConstant(escapes::upperHalfEscape(static_cast<unsigned char>(c)));
    return prepared;
}
template <typename Stops>
constexpr bool allPrepared(const std::array<RtfConstant, 256>& prepared) {
    for (std::size_t c = 0; c < 256; ++c)
        if (c != '\r' && Stops::contains(static_cast<unsigned char>(c)) && prepared[c].size == 0) return false;
    return true;
}
constexpr auto kRunningEscapedAs = escapedAs(escapes::kRunning);
constexpr auto kPreEscapedAs = escapedAs(escapes::kPreformatted);
static_assert(allPrepared<RunningStops>(kRunningEscapedAs) && allPrepared<PreStops>(kPreEscapedAs),
              "every replacement is one fixed copy");

// The pieces between stops hold no newline, so they go out as they stand;
// a replacement goes out as the bytes that text mode writes for it. The run
// lies in the reader's buffer, whose padding the search may read.
template <typename Stops>
void writeRun(DosFile* f, std::string_view run, const std::array<RtfConstant, 256>& escapedAs) {
    const char* p = run.data();
    const char* const end = p + run.size();
    for (;;) {
        const char* stop = Stops::findPadded(p, end);
        dosWritePadded(f, p, static_cast<std::size_t>(stop - p));
        if (stop == end) return;
        // A line end of the input is the newline that lies makes of it.
        const std::size_t lineEnd = lineEndAt(stop, end);
        const unsigned char c = lineEnd != 0 ? '\n' : static_cast<unsigned char>(*stop);
        dosWriteConstant(f, escapedAs[c]);
        p = stop + (lineEnd != 0 ? lineEnd : 1);
    }
}

// ---------------------------------------------------------------------------
// Labels

// Each piece of the escaped label goes to `to`, with whether it holds no
// newline.
template <typename Sink>
void escapeLabel(const LabelText& label, Sink to) {
    const char* p = label.data();
    const char* const end = p + label.size();
    for (;;) {
        const char* stop = LabelEscapes::findInBlocks(label.data(), p, end);
        if (stop > p) to(std::string_view(p, static_cast<std::size_t>(stop - p)), true);
        if (stop == end) return;
        if (*stop == '\n') {
            to(std::string_view(stop, 1), false);
        } else if (escapes::isUpperHalf(static_cast<unsigned char>(*stop))) {
            to(escapes::upperHalfEscape(static_cast<unsigned char>(*stop)), true);
        } else {
            const char escaped[2] = {'\\', *stop};
            to(std::string_view(escaped, 2), true);
        }
        p = stop + 1;
    }
}

}  // namespace

void RtfWriter::open(std::string_view fileName) {
    out_.reset(dosOpen(fileName, DosMode::Write));
    if (out_ == nullptr) diag_.fileError("Outputfile not create!");
}

void RtfWriter::close() {
    if (dosClose(out_.release()) != 0) diag_.fileError("Outputfile not closed");
}

// A piece without a newline is written as it stands, as text mode would
// write it. Most labels hold none of the bytes that escapeLabel stops at:
// one look at their blocks tells so, and they go out in one copy of those
// blocks, the one piece escapeLabel would give.
RtfWriter& RtfWriter::label(const LabelText& value, bool escapeFree) {
    DosFile* f = file();
    static_assert(LabelText::kWholeBlocks, "a label text is a whole number of blocks");
    if (kFastRoads && (escapeFree || LabelEscapes::findInBlocks(value.data(), value.data(), value.data() + value.size()) ==
                                    value.data() + value.size())) {
        dosWriteBlocks(f, value.data(), value.size());
        return *this;
    }
    escapeLabel(value, [f, &value](std::string_view piece, bool noNewline) {
        if (!noNewline)
            dosWrite(f, piece);
        else if (piece.data() == value.data())
            dosWriteBlocks(f, piece.data(), piece.size());  // a label that starts with a piece that needs no escape
        else
            dosWriteBytes(f, piece);
    });
    return *this;
}

// The fragments and a label known to need no escape composed straight into
// the output buffer: the constant before it, the label's first four blocks
// and the one behind it each one copy of fixed size, of which only their
// bytes count, and the position moved once. Those are the bytes that
// writing the three pieces one after the other gives, where the label is
// shorter than the four blocks and the buffer has room for the copies;
// false, with nothing written, where not.
inline bool RtfWriter::writeEscapeFreeBetween(const RtfConstant& before, const LabelText& label, const RtfConstant& after) {
    constexpr std::size_t kLabelMost = 4 * kBlock;  // the label's four blocks
    constexpr std::size_t kPieceMost = kBlock;      // a constant's bytes copied
    static_assert(LabelText::capacity + 1 >= kLabelMost, "a label text holds four blocks");
    DosFile* f = file();
    const std::size_t n = label.size();
    if (n >= kLabelMost || !f->writing || f->cap - f->pos < before.size + kLabelMost + kPieceMost) return false;
    char* to = reinterpret_cast<char*>(f->buf + f->pos);
    std::memcpy(to, before.bytes, kPieceMost);
    std::memcpy(to + before.size, label.data(), kLabelMost);
    std::memcpy(to + before.size + n, after.bytes, kPieceMost);
    f->pos += before.size + n + after.size;
    return true;
}

void RtfWriter::between(const RtfConstant& before, const LabelText& label, bool escapeFree, const RtfConstant& after) {
    if (kFastRoads && escapeFree && writeEscapeFreeBetween(before, label, after)) return;
    *this << before;
    this->label(label, escapeFree);
    *this << after;
}

void RtfWriter::escapedRun(std::string_view run, Escaping escaping) {
    if (escaping == Escaping::Preformatted)
        writeRun<PreStops>(file(), run, kPreEscapedAs);
    else
        writeRun<RunningStops>(file(), run, kRunningEscapedAs);
}

void RtfWriter::buffered(int h, Escaping escaping) {
    if (escaping == Escaping::Preformatted)
        escapeBuffer(buffers_, diag_, h, escapes::kPreformatted, kPreRows);
    else
        escapeBuffer(buffers_, diag_, h, escapes::kRunning, kRunningRows);
    escapedBuffer(h);
    buffers_.deleteText(h);
}

void RtfWriter::escapeInPlace(int h) { escapeBuffer(buffers_, diag_, h, escapes::kRunning, kRunningRows); }

void RtfWriter::escapedBuffer(int h) {
    for (const TextPage* page = buffers_.firstPage(h); page != nullptr; page = page->next)
        writeUpperHalfEscaped(file(), page->data, page->len);
}

void RtfWriter::escapedText(std::string_view text) { writeUpperHalfEscaped(file(), text.data(), text.size()); }
