// Small helpers shared by every subsystem.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.hpp"
#include "common/types.hpp"
#include "diagnostics/error.hpp"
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
void refuseSpecialFile(std::string_view fileName, Diagnostics& diag);
// Ends the run with "read error on <file>".
[[noreturn]] void readError(std::string_view fileName, Diagnostics& diag);

// Seconds between two times of day (absolute value; no day change).
double diffTime(const DosTime& start, const DosTime& end);

// Looks the attribute up by its whole name, case ignored (the node names are
// lower-cased on the way); the first such node wins. 1 and the value (one
// leading and one trailing quote removed, double or single) when found, else
// 0 with the output untouched.
int whichValue(std::string_view attribute, Text<80>& value, ElementEntry* list);

// whichValue for several names in one pass over the list. Each lookup names
// an attribute in lower case; it is found with the value of the first node
// of that name (quotes removed as whichValue removes them), a view into the
// node that stays valid while the list lives. The node names are lower-
// cased up to the last node that a lookup needs (every one where a name is
// not found), as a whichValue call for each name would have left them.
struct AttributeLookup {
    explicit constexpr AttributeLookup(std::string_view attribute) : name(attribute), word(nameWord(attribute)) {}

    std::string_view name;
    bool found = false;
    std::string_view value;
    const ElementEntry* node = nullptr;  // the node found, whose value text holds value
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
void whichValues(AttributeLookup* lookups, std::size_t count, ElementEntry* list);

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

// Case-insensitive equality of ASCII letters.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
