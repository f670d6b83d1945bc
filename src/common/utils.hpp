// Small helpers shared by every subsystem.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/text.hpp"
#include "common/types.hpp"
#include "diagnostics/error.hpp"
#include "platform/ascii.hpp"
#include "platform/dosfile.hpp"

// Decimal digits of a positive int (no sign, no leading zeros). A value of 0
// or less is the counted error "found a non-positiv value" and writes "1".
using NumText = Text<12>;
void my_itoa(int value, NumText& out, Diagnostics& diag);
NumText my_itoa(int value, Diagnostics& diag);

// Appends one character to a bounded text; a full text ends the run with
// "String buffer overflow!".
template <std::size_t N>
void appendString(Text<N>& text, char c, Diagnostics& diag) {
    if (!text.push(c)) diag.fatalError("String buffer overflow!");
}

// Ends the run with "<file> is not a regular file" when a file of the name
// exists and is no regular file (a directory, a device, a named pipe); the
// files that a run reads are refused so before they are opened.
void refuseIrregularFile(std::string_view fileName, Diagnostics& diag);
// Ends the run with "read error on <file>".
[[noreturn]] void readError(std::string_view fileName, Diagnostics& diag);

// Seconds between two times of day (absolute value; no day change).
double diffTime(const DosTime& start, const DosTime& end);

// Looks the attribute up by its whole name, case ignored (the node names are
// lower-cased on the way); the first such node wins. 1 and the value (one
// leading and one trailing quote removed, double or single) when found, else
// 0 with the output untouched.
int whichValue(std::string_view attribute, NameText& value, ElementEntry* list);

// whichValue for several names in one pass over the list. Each name is an
// attribute in lower case; it is found with the value of the first node of
// that name (quotes removed as whichValue removes them), a view into the
// node that stays valid while the list lives. The node names are lower-
// cased up to the last node that a lookup needs (every one where a name is
// not found), as a whichValue call for each name would have left them. The
// names are apart from what is found of them, so that a caller's names are
// constants, made when the program is compiled.
struct AttributeName {
    explicit constexpr AttributeName(std::string_view attribute) : name(attribute), word(nameWord(attribute)) {}

    std::string_view name;
    // A name of at most eight characters as one word (its first character
    // in the lowest byte), the bytes behind it zero; 0 for a longer one.
    static constexpr std::uint64_t nameWord(std::string_view name) {
        std::uint64_t w = 0;
        if (name.size() > sizeof w) return 0;
        for (std::size_t i = name.size(); i-- > 0;) w = w << 8 | static_cast<unsigned char>(name[i]);
        return w;
    }
    std::uint64_t word;
};
struct AttributeFound {
    bool found = false;
    std::string_view value;
    const ElementEntry* node = nullptr;  // the node found, whose value text holds value
};
namespace attributeLookup {
// The letters A to Z of the eight bytes of a word folded to a to z, all in
// one go: a byte is such a letter when adding what moves 'A' to 0x80 sets
// its top bit, adding what moves 'Z' + 1 there does not, and its own top bit
// is clear (the adds cannot carry into the next byte, as the top bits are
// taken off first).
inline std::uint64_t lowerWord(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kTops = 0x80 * kOnes;
    const std::uint64_t low = word & ~kTops;
    const std::uint64_t upper = (low + (0x80 - 'A') * kOnes) & ~(low + (0x80 - 'Z' - 1) * kOnes) & ~word & kTops;
    return word | (upper >> 2);  // 0x80 >> 2 is the case bit 0x20
}

// The value of a node with one leading and one trailing quote removed;
// values may be quoted either way, and the two ends need not match. Read
// with no branch: the text's terminator stands where an empty value, or
// one that was a lone quote, has its first or last character, and is no
// quote.
struct QuoteTable {
    unsigned char is[256];  // 1 for the two quotes, else 0
};
constexpr QuoteTable quoteTable() {
    QuoteTable t{};
    t.is[static_cast<unsigned char>('"')] = 1;
    t.is[static_cast<unsigned char>('\'')] = 1;
    return t;
}
constexpr QuoteTable kQuotes = quoteTable();
inline std::string_view valueOf(const ElementEntry* node) {
    const auto quote = [](char c) { return std::size_t{kQuotes.is[static_cast<unsigned char>(c)]}; };
    const char* p = node->value.data();
    std::size_t n = node->value.size();
    const std::size_t front = quote(p[0]);
    p += front;
    n -= front;
    n -= quote(p[n - static_cast<std::size_t>(n != 0)]);
    return {p, n};
}
}  // namespace attributeLookup

// Inline, so that a caller's few names are compared without a loop over
// them and without the record of a call.
template <std::size_t N>
__attribute__((always_inline)) inline void whichValues(const AttributeName (&names)[N], AttributeFound (&found)[N],
                                                     ElementEntry* list) {
    // The names of at most eight characters are compared as words.
    constexpr std::size_t kWord = sizeof(std::uint64_t);
    constexpr std::size_t count = N;
#pragma GCC unroll 8
    for (std::size_t k = 0; k < count; ++k) found[k] = AttributeFound{};
    // The first eight bytes of a short name's buffer, those behind the name
    // cleared; written back, they hold the name lower-cased and its
    // terminator.
    static_assert(NameText::capacity >= kWord, "a node name's buffer holds a word");
    const auto lowerShortName = [](ElementEntry* node, std::size_t size) {
        char* name = node->name.data();
        std::uint64_t word = 0;
        std::memcpy(&word, name, kWord);
        if (size < kWord) word &= (std::uint64_t{1} << (8 * size)) - 1;
        word = attributeLookup::lowerWord(word);
        std::memcpy(name, &word, kWord);
        return word;
    };
    // Most tags that ask for several names come with one short attribute:
    // it is compared with each name as the loop below compares it, with no
    // count of the names still open.
    if (kFastRoads && list != nullptr && list->next == nullptr && list->name.size() <= kWord) {
        const std::size_t size = list->name.size();
        const std::uint64_t word = lowerShortName(list, size);
        // Unrolled: each name its own compare with a constant word.
#pragma GCC unroll 8
        for (std::size_t k = 0; k < count; ++k) {
            if (names[k].word != word || names[k].name.size() != size) continue;
            found[k].found = true;
            found[k].value = attributeLookup::valueOf(list);
            found[k].node = list;
        }
        return;
    }
    std::size_t open = count;  // the names not found yet
    for (ElementEntry* node = list; node != nullptr && open > 0; node = node->next) {
        // Lower-cased once, then compared with each name not found yet: the
        // whole name (width is no id, valign no align, bgcolor no color).
        char* name = node->name.data();
        const std::size_t size = node->name.size();
        std::uint64_t word = 0;
        if (kFastRoads && size <= kWord) {
            word = lowerShortName(node, size);
        } else {
            for (std::size_t i = 0; i < size; ++i) {
                name[i] = lowerAscii(name[i]);
            }
        }
#pragma GCC unroll 8
        for (std::size_t k = 0; k < count; ++k) {
            if (found[k].found || names[k].name.size() != size) continue;
            if (kFastRoads && size <= kWord) {
                if (word != names[k].word) continue;
            } else if (node->name.view() != names[k].name) {
                continue;
            }
            found[k].found = true;
            found[k].value = attributeLookup::valueOf(node);
            found[k].node = node;
            --open;
        }
    }
}

// The decimal digits at the start of a text: how many there are, and their
// number, held at `most` where it is larger. Every decimal number of the
// system is read by it (or, whole and of any length, by wholeNumber).
struct DecimalDigits {
    std::size_t count = 0;
    long long value = 0;
};
constexpr DecimalDigits leadingDigits(std::string_view text, long long most) {
    DecimalDigits d;
    for (; d.count < text.size() && isAsciiDigit(text[d.count]); ++d.count) {
        d.value = d.value * 10 + (text[d.count] - '0');
        if (d.value > most) d.value = most;
    }
    return d;
}

// A whole decimal number, as a colour value and the column limit must be
// written: white space in front, an optional sign, at least one digit and
// nothing behind. Its digits are kept without leading zeros ("0" for zero,
// which is never negative), so that a number of any length can be written
// in plain decimal and tested against a range.
struct WholeNumber {
    bool negative = false;
    std::string_view digits;  // a view into the text that was read
};
bool wholeNumber(std::string_view text, WholeNumber& out);
// The number held at the limits of an int.
int clampToInt(const WholeNumber& number);

// The text without HTML's white space (blank, tab, line feed, carriage
// return, form feed) at either end.
std::string_view trimmedOfHtmlSpace(std::string_view text);
