// The RTF escapes: the bytes of a text to which the RTF gives a meaning of
// its own, and what the RTF writer (codegen/rtfwriter) puts in their place.
// Defined here, below the modules that ask of a text whether the writer
// will escape anything in it: the reader, which tells a plain run of
// character data, and the labels, which tell a plain label.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/stopbytes.hpp"

namespace escapes {

// One escape: a byte and what the RTF says for it.
struct Escape {
    char c;
    std::string_view rtf;
};

// Character data, applied in table order. The backslash goes first, so
// that the backslashes brought in by the later rows are not doubled.
inline constexpr Escape kRunning[] = {
    {'\\', "\\\\"},  // a backslash stays a character
    {'\n', " \n"},   // words on either side of a line end stay apart
    {'}', "\\}"},
    {'{', "\\{"},
};
inline constexpr Escape kPreformatted[] = {
    {'\\', "\\\\"},
    {'\n', "\\line\n"},  // a source line end is a forced line break
    {'\t', "\\tab\n"},   // a source tab goes to the next of the twelve stops
    {'}', "\\}"},
    {'{', "\\{"},
};
static_assert(kRunning[0].c == '\\' && kPreformatted[0].c == '\\',
              "the backslash is escaped before anything brings new backslashes in");

// The upper half of the ANSI set: the help compiler takes topic files of
// 7-bit text, so every byte above 127 of character data, titles, footnotes
// and keywords is written as "\'" and the two lower-case hex digits of its
// code, as the entities write theirs. No row of the tables holds such a
// byte, and no replacement brings one in.
constexpr bool isUpperHalf(unsigned char c) { return c > 127; }
struct UpperHalfEscapes {
    char text[128][4];
};
constexpr UpperHalfEscapes upperHalfEscapes() {
    constexpr char kHex[] = "0123456789abcdef";
    UpperHalfEscapes e{};
    for (int c = 128; c < 256; ++c) {
        char* t = e.text[c - 128];
        t[0] = '\\';
        t[1] = '\'';
        t[2] = kHex[c >> 4];
        t[3] = kHex[c & 15];
    }
    return e;
}
inline constexpr UpperHalfEscapes kUpperHalf = upperHalfEscapes();
// The escape of a byte above 127.
constexpr std::string_view upperHalfEscape(unsigned char c) { return {kUpperHalf.text[c - 128], 4}; }

template <std::size_t N>
constexpr bool apartFromTheUpperHalf(const Escape (&table)[N]) {
    for (const Escape& e : table) {
        if (isUpperHalf(static_cast<unsigned char>(e.c))) return false;
        for (char c : e.rtf)
            if (isUpperHalf(static_cast<unsigned char>(c))) return false;
    }
    return true;
}
static_assert(apartFromTheUpperHalf(kRunning) && apartFromTheUpperHalf(kPreformatted),
              "the rows and the upper half's escape apply to bytes of their own");

// No replacement brings in the byte of a later row: so a row whose byte
// is not in the text as it came has nothing to replace, its pass can be
// left out, and the rows can be applied in one pass, each byte by its own.
template <std::size_t N>
constexpr bool noRowFeedsALaterOne(const Escape (&table)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = i + 1; j < N; ++j) {
            for (char c : table[i].rtf) {
                if (c == table[j].c) return false;
            }
        }
    }
    return true;
}
static_assert(noRowFeedsALaterOne(kRunning) && noRowFeedsALaterOne(kPreformatted),
              "the rows are applied by the bytes of the text as it came");

// The bytes besides the line end that either table replaces: a text that
// holds none of them, no line end and no byte above 127 is plain, and is
// written as it stands in running and preformatted text alike.
constexpr ByteFlags markFlags() {
    ByteFlags flags{};
    for (const Escape& e : kRunning) flags[static_cast<unsigned char>(e.c)] = true;
    for (const Escape& e : kPreformatted) flags[static_cast<unsigned char>(e.c)] = true;
    flags[static_cast<unsigned char>('\n')] = false;
    return flags;
}
inline constexpr ByteFlags kMarkFlags = markFlags();
inline constexpr auto kMarkBytes = bytesOf<countOf(kMarkFlags)>(kMarkFlags);

// A label (a topic label, written in a footnote or as hidden text) must not
// open, close or end an RTF group, start a control word of its own or end
// its line: its braces and backslashes are written as RTF escapes, and a
// line end as text mode writes it. Labels hold no backslash (the label
// mapping turns it into "_"), so for them only the braces change, and the
// bytes above 127, as in all text.
inline constexpr std::array<unsigned char, 4> kLabelBytes = {'{', '}', '\\', '\n'};

}  // namespace escapes

// The bytes of character data that the RTF writer replaces, besides the
// line ends: backslash, braces, tab and the bytes above 127.
using TextMarks = StopBytesOf<escapes::kMarkBytes, true>;
// The bytes of a label that the RTF writer must escape.
using LabelEscapes = StopBytesOf<escapes::kLabelBytes, true>;

// Whether the RTF writer escapes anything in the label: the one test of it,
// for the labels that are written and for those that are learnt.
constexpr bool needsEscape(std::string_view label) {
    for (char c : label)
        if (LabelEscapes::contains(static_cast<unsigned char>(c))) return true;
    return false;
}
