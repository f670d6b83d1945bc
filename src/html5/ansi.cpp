#include "html5/ansi.hpp"

#include <cstddef>

namespace html5 {

namespace {

// The characters of the bytes 0x80 to 0x9F; 0 for the five undefined bytes.
// The bytes 0xA0 to 0xFF are the characters of the same number.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 0x88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 0x98
};

// The base letters of the Latin extensions, one character per code point
// from the code point in the row's comment on; "." where there is none (or
// where Windows-1252 holds the letter itself).
constexpr std::string_view kLatinExtended =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"  // U+0100
    "GgGgHhHhIiIiIiIiIi..JjKkkLlLlLlL"  // U+0120
    "lLlNnNnNnnNnOoOoOo..RrRrRrSsSsSs"  // U+0140
    "..TtTtTtUuUuUuUuUuUuWwYy.ZzZz..s"  // U+0160
    "bB.....CcDD......F.G...IKkl..Nn."  // U+0180
    "Oo..Pp.....tTtTUu.VYyZz........."  // U+01A0
    ".............AaIiOoUuUuUuUuUu.Aa"  // U+01C0
    "Aa..GgGgKkOoOo..j...Gg..NnAa...."  // U+01E0
    "AaAaEeEeIiIiOoOoRrRrUuUuSsTt..Hh"  // U+0200
    "......AaEeOoOoOoOoYy......ACcLTs"  // U+0220
    "z..BU.EeJj..RrYy";                 // U+0240
constexpr char32_t kLatinExtendedFirst = 0x0100;

constexpr std::string_view kLatinAdditional =
    "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFf"  // U+1E00
    "GgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"  // U+1E20
    "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRr"  // U+1E40
    "SsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"  // U+1E60
    "WwWwWwWwWwXxXxYyZzZzZzhtwyas...."  // U+1E80
    "AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"  // U+1EA0
    "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOo"  // U+1EC0
    "OoOoUuUuUuUuUuUuUuYyYyYyYy......";  // U+1EE0
constexpr char32_t kLatinAdditionalFirst = 0x1E00;

struct Form {
    char32_t c;
    std::string_view ascii;
};

// The ASCII forms of single characters, in the order of their code points
// (looked up by binary search).
constexpr Form kForms[] = {
    {0x0132, "IJ"},   {0x0133, "ij"},   {0x0149, "'n"},   {0x01C4, "DZ"},  {0x01C5, "Dz"},
    {0x01C6, "dz"},   {0x01C7, "LJ"},   {0x01C8, "Lj"},   {0x01C9, "lj"},  {0x01CA, "NJ"},
    {0x01CB, "Nj"},   {0x01CC, "nj"},   {0x02B9, "'"},    {0x02BA, "\""},  {0x02BB, "'"},
    {0x02BC, "'"},    {0x02C8, "'"},    {0x02CB, "`"},    {0x02D0, ":"},   {0x02DA, "o"},
    {0x2010, "-"},    {0x2011, "-"},    {0x2012, "-"},    {0x2015, "-"},   {0x2016, "||"},
    {0x2017, "_"},    {0x201B, "'"},    {0x201F, "\""},   {0x2023, ">"},   {0x2024, "."},
    {0x2025, ".."},   {0x2027, "-"},    {0x2031, "%"},    {0x2032, "'"},   {0x2033, "\""},
    {0x2034, "'''"},  {0x2035, "`"},    {0x2036, "\""},   {0x203C, "!!"},  {0x2043, "-"},
    {0x2044, "/"},    {0x2047, "??"},   {0x2048, "?!"},   {0x2049, "!?"},  {0x204E, "*"},
    {0x2052, "%"},    {0x2070, "0"},    {0x2071, "i"},    {0x2074, "4"},   {0x2075, "5"},
    {0x2076, "6"},    {0x2077, "7"},    {0x2078, "8"},    {0x2079, "9"},   {0x207A, "+"},
    {0x207B, "-"},    {0x207C, "="},    {0x207D, "("},    {0x207E, ")"},   {0x207F, "n"},
    {0x2080, "0"},    {0x2081, "1"},    {0x2082, "2"},    {0x2083, "3"},   {0x2084, "4"},
    {0x2085, "5"},    {0x2086, "6"},    {0x2087, "7"},    {0x2088, "8"},   {0x2089, "9"},
    {0x208A, "+"},    {0x208B, "-"},    {0x208C, "="},    {0x208D, "("},   {0x208E, ")"},
    {0x20A4, "L"},    {0x20A9, "W"},    {0x20B9, "Rs"},   {0x2100, "a/c"}, {0x2103, "C"},
    {0x2109, "F"},    {0x2116, "No."},  {0x2120, "SM"},   {0x2126, "Ohm"}, {0x212A, "K"},
    {0x2153, "1/3"},  {0x2154, "2/3"},  {0x215B, "1/8"},  {0x215C, "3/8"}, {0x215D, "5/8"},
    {0x215E, "7/8"},  {0x2190, "<-"},   {0x2191, "^"},    {0x2192, "->"},  {0x2193, "v"},
    {0x2194, "<->"},  {0x2195, "^v"},   {0x21A9, "<-"},   {0x21AA, "->"},  {0x21B5, "<-"},
    {0x21D0, "<="},   {0x21D1, "^"},    {0x21D2, "=>"},   {0x21D3, "v"},   {0x21D4, "<=>"},
    {0x2212, "-"},    {0x2215, "/"},    {0x2216, "\\"},   {0x2217, "*"},   {0x2218, "o"},
    {0x2219, "*"},    {0x221A, "sqrt"}, {0x221E, "oo"},   {0x2223, "|"},   {0x2225, "||"},
    {0x2227, "and"},  {0x2228, "or"},   {0x2236, ":"},    {0x223C, "~"},   {0x2243, "~="},
    {0x2245, "~="},   {0x2248, "~="},   {0x2260, "!="},   {0x2261, "=="},  {0x2264, "<="},
    {0x2265, ">="},   {0x226A, "<<"},   {0x226B, ">>"},   {0x22C5, "*"},   {0x22EF, "..."},
    {0x2302, "^"},    {0x2303, "^"},    {0x2308, "["},    {0x2309, "]"},   {0x230A, "["},
    {0x230B, "]"},    {0x2329, "<"},    {0x232A, ">"},    {0x2500, "-"},   {0x2501, "-"},
    {0x2502, "|"},    {0x2503, "|"},    {0x250C, "+"},    {0x2510, "+"},   {0x2514, "+"},
    {0x2518, "+"},    {0x251C, "+"},    {0x2524, "+"},    {0x252C, "+"},   {0x2534, "+"},
    {0x253C, "+"},    {0x2550, "="},    {0x2551, "|"},    {0x2554, "+"},   {0x2557, "+"},
    {0x255A, "+"},    {0x255D, "+"},    {0x25A0, "#"},    {0x25AA, "*"},   {0x25B2, "^"},
    {0x25B6, ">"},    {0x25B8, ">"},    {0x25BA, ">"},    {0x25BC, "v"},   {0x25C0, "<"},
    {0x25C2, "<"},    {0x25C4, "<"},    {0x25CB, "o"},    {0x25CF, "*"},   {0x25E6, "o"},
    {0x2605, "*"},    {0x2606, "*"},    {0x2610, "[ ]"},  {0x2611, "[x]"}, {0x2612, "[x]"},
    {0x2713, "v"},    {0x2714, "v"},    {0x2715, "x"},    {0x2716, "x"},   {0x2717, "x"},
    {0x2718, "x"},    {0x2794, "->"},   {0x279C, "->"},   {0x27A4, "->"},  {0x27E8, "<"},
    {0x27E9, ">"},    {0x27F5, "<-"},   {0x27F6, "->"},   {0x27F7, "<->"}, {0x27F8, "<="},
    {0x27F9, "=>"},   {0x27FA, "<=>"},  {0x2E3A, "-"},    {0x2E3B, "-"},   {0x3001, ","},
    {0x3002, "."},    {0x300C, "\""},   {0x300D, "\""},   {0xFB00, "ff"},  {0xFB01, "fi"},
    {0xFB02, "fl"},   {0xFB03, "ffi"},  {0xFB04, "ffl"},  {0xFB05, "st"},  {0xFB06, "st"},
    {0xFFFD, "?"},
};

constexpr bool formsInOrder() {
    for (std::size_t i = 1; i < sizeof kForms / sizeof kForms[0]; ++i)
        if (kForms[i - 1].c >= kForms[i].c) return false;
    return true;
}
static_assert(formsInOrder(), "the forms stand in the order of their code points");

// The letter of a base-letter row, or empty.
std::string_view rowLetter(std::string_view row, char32_t first, char32_t c) {
    if (c < first || c - first >= row.size()) return {};
    std::string_view letter = row.substr(c - first, 1);
    return letter == "." ? std::string_view() : letter;
}

// The ASCII letters of the full-width forms U+FF01 to U+FF5E, as one text.
constexpr std::string_view kFullWidth =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

}  // namespace

char32_t ansiCharacter(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0) return byte;
    char32_t c = kHighControls[byte - 0x80];
    return c != 0 ? c : byte;
}

unsigned char ansiByte(char32_t c) {
    if (c == 0) return 0;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    if (c < 0x100) return 0;  // the C1 controls
    for (unsigned i = 0; i < 32; ++i)
        if (kHighControls[i] == c) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

std::string_view asciiForm(char32_t c) {
    if (std::string_view l = rowLetter(kLatinExtended, kLatinExtendedFirst, c); !l.empty()) return l;
    if (std::string_view l = rowLetter(kLatinAdditional, kLatinAdditionalFirst, c); !l.empty()) return l;
    if (c >= 0xFF01 && c <= 0xFF5E) return kFullWidth.substr(c - 0xFF01, 1);
    std::size_t lo = 0;
    std::size_t hi = sizeof kForms / sizeof kForms[0];
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (kForms[mid].c < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < sizeof kForms / sizeof kForms[0] && kForms[lo].c == c) return kForms[lo].ascii;
    return {};
}

}  // namespace html5
