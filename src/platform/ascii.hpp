// The character classes of ASCII that the rules of the system name: the
// letters folded to lower case as names compare them, the decimal digits,
// and the white space of the C library (blank, tab, newline, vertical tab,
// form feed, carriage return). Bytes from 128 to 255 belong to none of them.
#pragma once

#include <string_view>

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool isAsciiLetter(char c) { return isAsciiLower(lowerAscii(c)); }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiAlnum(char c) { return isAsciiLetter(c) || isAsciiDigit(c); }
// The value of a hexadecimal digit of either case, or -1.
constexpr int hexDigitValue(char c) {
    if (isAsciiDigit(c)) return c - '0';
    c = lowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}
// As a table, one look for a byte (-1, the end of the input, is none).
struct AsciiSpaces {
    bool is[257];
};
constexpr AsciiSpaces asciiSpaces() {
    AsciiSpaces t{};
    for (int c = 0; c < 256; ++c) t.is[c + 1] = c == ' ' || (c >= '\t' && c <= '\r');
    return t;
}
inline constexpr AsciiSpaces kAsciiSpaces = asciiSpaces();
constexpr bool isAsciiSpace(int c) { return c >= -1 && c < 256 && kAsciiSpaces.is[c + 1]; }
constexpr bool isAsciiSpace(char c) { return kAsciiSpaces.is[static_cast<unsigned char>(c) + 1]; }
constexpr bool isAsciiSpace(unsigned char c) { return kAsciiSpaces.is[c + 1]; }
// The white space of HTML: blank, tab, newline, form feed, carriage return.
constexpr bool isHtmlSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Two texts alike but for the case of their ASCII letters.
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}
// Whether the text begins with the prefix, given in small letters, the case
// of the text's ASCII letters ignored.
constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (lowerAscii(text[i]) != lowerPrefix[i]) return false;
    }
    return true;
}
