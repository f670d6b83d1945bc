// The RTF writer: the only code that writes the bytes of the RTF file. Its
// vocabulary is small: a constant fragment, a name (a setting, a value, a
// symbol of a list) as it stands, a number, a label with its braces
// escaped, and character data escaped by the table of the text it stands
// in, lent from the input or collected in a text buffer; in labels, titles,
// keywords and character data each byte above 127 is written as its
// escape. Every piece is written at once, as text mode writes it: each
// newline as CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/escapes.hpp"
#include "common/text.hpp"
#include "common/utils.hpp"
#include "diagnostics/error.hpp"
#include "links/links.hpp"
#include "platform/dosfile.hpp"
#include "text/ftext.hpp"

// A constant fragment of RTF, its bytes as text mode writes them made when
// the program is compiled.
using RtfConstant = DosConstant;
constexpr RtfConstant rtfConstant(std::string_view text) { return dosConstant(text); }

class RtfWriter {
public:
    // The text of character data: running text, or preformatted text, which
    // keeps its line ends and tabs.
    enum class Escaping : unsigned char { Running, Preformatted };

    RtfWriter(TextBuffers& buffers, Diagnostics& diag) : buffers_(buffers), diag_(diag) {}
    RtfWriter(const RtfWriter&) = delete;
    RtfWriter& operator=(const RtfWriter&) = delete;

    // The RTF file; an output still open when the writer goes is given up,
    // and stays as far as it was written.
    void open(std::string_view fileName);  // "Outputfile not create!"
    void close();                          // "Outputfile not closed"

    // A constant fragment: where its bytes are prepared and the buffer has
    // room for the fixed copy, one copy of that size (of which only its
    // bytes count), else its bytes or its text as they stand.
    __attribute__((always_inline)) RtfWriter& operator<<(const RtfConstant& fragment) {
        DosFile* f = file();
        if (!kFastRoads || fragment.size == 0) {
            dosWrite(f, fragment.text);
        } else if (f->writing && f->cap - f->pos >= kDosConstantMost) {
            std::memcpy(f->buf + f->pos, fragment.bytes, kDosConstantMost);
            f->pos += fragment.size;
        } else {
            dosWriteBytes(f, fragment.bytes, fragment.size);
        }
        return *this;
    }
    // A name: a text of the program's own (a setting, the value of an
    // attribute, an entity's RTF text), written as it stands.
    RtfWriter& operator<<(std::string_view name) {
        dosWrite(file(), name);
        return *this;
    }
    // A short name (a setting, a number's digits, a list's symbol): where it
    // holds no line end and the buffer has room, its whole buffer in one
    // copy of fixed size, of which only its characters count.
    template <std::size_t N>
    __attribute__((always_inline)) RtfWriter& operator<<(const Text<N>& name) {
        DosFile* f = file();
        if constexpr (kFastRoads && N <= kShortName) {
            if (f->writing && f->cap - f->pos >= N && !holdsNewline(name)) {
                std::memcpy(f->buf + f->pos, name.data(), N);
                f->pos += name.size();
                return *this;
            }
        }
        return *this << name.view();
    }
    // A text of the program's own that holds no line end (an entity's RTF
    // text), written as its bytes stand.
    RtfWriter& bytes(std::string_view text) {
        dosWriteBytes(file(), text);
        return *this;
    }
    // The decimal digits of a positive number (my_itoa: a value of 0 or less
    // is reported and written as 1).
    RtfWriter& number(int value) {
        const NumText digits = my_itoa(value, diag_);
        dosWriteBytes(file(), digits.view());
        return *this;
    }
    // A label, its braces and backslashes escaped; escapeFree where it is
    // known to need no escape (needsEscape).
    RtfWriter& label(const LabelText& label, bool escapeFree = false);
    // A label between two constant fragments, as written one after the
    // other (the hidden label of a jump and the end of its group).
    // Both fragments hold at most a block of bytes.
    void between(const RtfConstant& before, const LabelText& label, bool escapeFree, const RtfConstant& after);

    // Character data lent from the input as it stands (its line ends CR LF,
    // a lone CR or LF, each read as one newline; kDosPadding readable bytes
    // behind it), escaped by the table of its text; unmarked where it holds no
    // line end and none of the TextMarks, so that no escape applies.
    void run(std::string_view run, Escaping escaping, bool unmarked) {
        if (unmarked)
            dosWritePadded(file(), run.data(), run.size());
        else
            escapedRun(run, escaping);
    }
    // Character data in the text buffer h: escaped in place by the table of
    // its text, then written and emptied.
    void buffered(int h, Escaping escaping);
    // The escapes of running text, applied in the buffer h only (the title
    // collects its text before it is written).
    void escapeInPlace(int h);
    // The text of buffer h, whose rows are escaped already, its bytes above
    // 127 escaped as it goes out.
    void escapedBuffer(int h);
    // A text of RTF whose rows are escaped already (the keywords), its bytes
    // above 127 escaped as it goes out.
    void escapedText(std::string_view text);

private:
    static constexpr std::size_t kShortName = 2 * sizeof(std::uint64_t);
    // A newline among the first n bytes of the word (read in the order of
    // memory, as the little-endian host does): a byte that is one becomes
    // zero, the bytes behind the n all ones, and a zero byte is found with
    // the borrow of a subtraction.
    static bool newlineIn(std::uint64_t word, std::size_t n) {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        const std::uint64_t behind = n >= 8 ? 0 : ~std::uint64_t{0} << (8 * n);
        const std::uint64_t v = (word ^ (kOnes * '\n')) | behind;
        return ((v - kOnes) & ~v & (kOnes * 0x80)) != 0;
    }
    // The text's buffer read as one or two words, in registers.
    template <std::size_t N>
    __attribute__((always_inline)) static bool holdsNewline(const Text<N>& piece) {
        static_assert(N <= kShortName, "two words at most");
        const std::size_t n = piece.size();
        std::uint64_t low = 0;
        std::memcpy(&low, piece.data(), N < 8 ? N : 8);
        if constexpr (N <= 8) {
            return newlineIn(low, n);
        } else {
            std::uint64_t high = 0;
            std::memcpy(&high, piece.data() + 8, N - 8);
            return newlineIn(low, n) || (n > 8 && newlineIn(high, n - 8));
        }
    }
    DosFile* file() const { return out_.get(); }
    void escapedRun(std::string_view run, Escaping escaping);
    bool writeEscapeFreeBetween(const RtfConstant& before, const LabelText& label, const RtfConstant& after);

    TextBuffers& buffers_;
    Diagnostics& diag_;
    DosFilePtr out_;  // the RTF file, from open to close
};
