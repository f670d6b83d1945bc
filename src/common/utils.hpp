// Small helpers shared by every subsystem.
#pragma once

#include <string_view>

#include "common/text.hpp"
#include "driver/error.hpp"
#include "platform/dosfile.hpp"

struct ElementEntry;

// Decimal digits of a positive int (no sign, no leading zeros). A value of 0
// or less is the counted error "found a non-positiv value" and writes "1".
using NumText = Text<12>;
void my_itoa(int value, NumText& out);
NumText my_itoa(int value);

// Appends one character to a bounded text; a full text ends the run with
// "String buffer overflow!".
template <std::size_t N>
void appendString(Text<N>& text, char c) {
    if (!text.push(c)) fatalError("String buffer overflow!");
}

// Seconds between two times of day (absolute value; no day change).
double diffTime(const DosTime& start, const DosTime& end);

// Looks the attribute up by substring of the lower-cased node names; 1 and
// the value (one leading and one trailing double quote removed) when found,
// else 0 with the output untouched.
int whichValue(std::string_view attribute, Text<80>& value, ElementEntry* list);

// Case-insensitive equality of ASCII letters.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
