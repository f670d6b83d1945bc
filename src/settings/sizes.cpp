#include "settings/sizes.hpp"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/utils.hpp"
#include "platform/dosfile.hpp"

namespace {

constexpr int kColours = 16;

// The definition file while newValues reads it, and its name.
struct DefFile {
    DosFilePtr fp;
    std::string fpName;
};

// A line of the definition file: 80 characters and the terminator.
using DefLine = Text<81>;

using Setting = SizeText Sizes::*;

struct SizeDefault {
    Setting setting;
    std::string_view value;
};

constexpr SizeDefault kSizeDefaults[] = {
    {&Sizes::fsH1, "54"},  {&Sizes::fsH2, "44"},  {&Sizes::fsH3, "34"},  {&Sizes::fsH4, "24"},
    {&Sizes::fsH5, "18"},  {&Sizes::fsH6, "14"},  {&Sizes::fsPre, "20"}, {&Sizes::fsDefault, "24"},
    {&Sizes::vsH1, "240"}, {&Sizes::vsH2, "240"}, {&Sizes::vsH3, "240"}, {&Sizes::vsH4, "240"},
    {&Sizes::vsH5, "240"}, {&Sizes::vsH6, "240"}, {&Sizes::vsPara, "240"},
    {&Sizes::firstLineIndent, "380"}, {&Sizes::BlLeftIndent, "380"}, {&Sizes::BlRightIndent, "380"},
    {&Sizes::listDelta, "470"}, {&Sizes::tabDelta, "960"},
};
static_assert(sizeof kSizeDefaults / sizeof kSizeDefaults[0] == 20, "every text setting has its default");

// The colour texts of the colours 0 to 15; the colour-table entries are
// built from them.
constexpr std::string_view kColourDefaults[kColours] = {
    "(0,0,0)",     "(0,0,255)",     "(0,255,255)", "(0,255,0)",   "(255,0,255)",   "(255,0,0)",
    "(255,255,0)", "(255,255,255)", "(0,0,128)",   "(0,128,128)", "(0,128,0)",     "(128,0,128)",
    "(128,0,0)",   "(128,128,0)",   "(128,128,128)", "(192,192,192)",
};

// ---- classification of a definition line ----

enum class ValueKind {
    Size,    // integer of at most 3 characters, stored as its digits
    Colour,  // colour text "(r,g,b)"
    Count,   // integer of any length, into BreiteMax
    Factor,  // floating-point number, into Unit2Twips
};

// A second key word of a row, and the setting it selects.
struct SubKey {
    std::string_view word;
    Setting size;  // ValueKind::Size
    int colour;    // ValueKind::Colour
};

struct SubKeyList {
    const SubKey* first;
    std::size_t count;
};
template <std::size_t N>
constexpr SubKeyList keysOf(const SubKey (&keys)[N]) { return {keys, N}; }

// A row of the classification: the first row whose word the line contains
// decides; within it the first sub-key found. An empty sub-key word is found
// in every line.
struct KeyRow {
    std::string_view word;
    ValueKind kind;
    SubKeyList subKeys;
    const char* noSubKey;  // warning when no sub-key is found; null: ignored
};

constexpr SubKey kFontSizeKeys[] = {
    {"h1", &Sizes::fsH1, 0},   {"h2", &Sizes::fsH2, 0},   {"h3", &Sizes::fsH3, 0},
    {"h4", &Sizes::fsH4, 0},   {"h5", &Sizes::fsH5, 0},   {"h6", &Sizes::fsH6, 0},
    {"pre", &Sizes::fsPre, 0}, {"default", &Sizes::fsDefault, 0},
};
constexpr SubKey kSpacingKeys[] = {
    {"h1", &Sizes::vsH1, 0}, {"h2", &Sizes::vsH2, 0}, {"h3", &Sizes::vsH3, 0},     {"h4", &Sizes::vsH4, 0},
    {"h5", &Sizes::vsH5, 0}, {"h6", &Sizes::vsH6, 0}, {"para", &Sizes::vsPara, 0},
};
// Highest first, so that " 12" is tried before " 1".
constexpr SubKey kColourKeys[] = {
    {" 15", nullptr, 15}, {" 14", nullptr, 14}, {" 13", nullptr, 13}, {" 12", nullptr, 12},
    {" 11", nullptr, 11}, {" 10", nullptr, 10}, {" 9", nullptr, 9},   {" 8", nullptr, 8},
    {" 7", nullptr, 7},   {" 6", nullptr, 6},   {" 5", nullptr, 5},   {" 4", nullptr, 4},
    {" 3", nullptr, 3},   {" 2", nullptr, 2},   {" 1", nullptr, 1},   {" 0", nullptr, 0},
};
constexpr SubKey kTextIndent[] = {{"", &Sizes::firstLineIndent, 0}};
constexpr SubKey kBlLeft[] = {{"", &Sizes::BlLeftIndent, 0}};
constexpr SubKey kBlRight[] = {{"", &Sizes::BlRightIndent, 0}};
constexpr SubKey kListDelta[] = {{"", &Sizes::listDelta, 0}};
constexpr SubKey kTabDelta[] = {{"", &Sizes::tabDelta, 0}};
constexpr SubKey kWholeRow[] = {{"", nullptr, 0}};

constexpr KeyRow kKeyRows[] = {
    {"font size", ValueKind::Size, keysOf(kFontSizeKeys), "undefined font size"},
    {"vertical spacing", ValueKind::Size, keysOf(kSpacingKeys), "undefined vertical spacing"},
    {"color", ValueKind::Colour, keysOf(kColourKeys), nullptr},
    {"text indent", ValueKind::Size, keysOf(kTextIndent), nullptr},
    {"blockquote left indent", ValueKind::Size, keysOf(kBlLeft), nullptr},
    {"blockquote right indent", ValueKind::Size, keysOf(kBlRight), nullptr},
    {"list delta", ValueKind::Size, keysOf(kListDelta), nullptr},
    {"tab delta", ValueKind::Size, keysOf(kTabDelta), nullptr},
    {"max coulumn", ValueKind::Count, keysOf(kWholeRow), nullptr},
    {"table space magnification", ValueKind::Factor, keysOf(kWholeRow), nullptr},
};
static_assert(sizeof kKeyRows / sizeof kKeyRows[0] == 10, "ten kinds of definition line");
static_assert(keysOf(kFontSizeKeys).count == 8 && keysOf(kSpacingKeys).count == 7, "six headings and one more each");
static_assert(keysOf(kColourKeys).count == kColours, "one key per colour");

// ---- the listing ----

enum class ListKind {
    Size,    // "%3s"
    Count,   // "%d"
    Factor,  // "%f"
};

struct ListLine {
    const char* label;  // padded to 26 columns
    ListKind kind;
    Setting size;
};

constexpr ListLine kListing[] = {
    {"Font Size H1", ListKind::Size, &Sizes::fsH1},
    {"Font Size H2", ListKind::Size, &Sizes::fsH2},
    {"Font Size H3", ListKind::Size, &Sizes::fsH3},
    {"Font Size H4", ListKind::Size, &Sizes::fsH4},
    {"Font Size H5", ListKind::Size, &Sizes::fsH5},
    {"Font Size H6", ListKind::Size, &Sizes::fsH6},
    {"Font Size PRE", ListKind::Size, &Sizes::fsPre},
    {"Max Coulumn", ListKind::Count, nullptr},
    {"Table Space Magnification", ListKind::Factor, nullptr},
    {"Font Size default", ListKind::Size, &Sizes::fsDefault},
    {"Vertical Spacing H1", ListKind::Size, &Sizes::vsH1},
    {"Vertical Spacing H2", ListKind::Size, &Sizes::vsH2},
    {"Vertical Spacing H3", ListKind::Size, &Sizes::vsH3},
    {"Vertical Spacing H4", ListKind::Size, &Sizes::vsH4},
    {"Vertical Spacing H5", ListKind::Size, &Sizes::vsH5},
    {"Vertical Spacing H6", ListKind::Size, &Sizes::vsH6},
    {"Vertical Spacing Paragraph", ListKind::Size, &Sizes::vsPara},
    {"Blockquote left Indent", ListKind::Size, &Sizes::BlLeftIndent},
    {"Blockquote right Indent", ListKind::Size, &Sizes::BlRightIndent},
    {"Text Indent", ListKind::Size, &Sizes::firstLineIndent},
    {"List Delta", ListKind::Size, &Sizes::listDelta},
    {"Tab Delta", ListKind::Size, &Sizes::tabDelta},
};
static_assert(sizeof kListing / sizeof kListing[0] == 22, "22 lines before the colours");

// ---- scanning ----

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer at the start of text: blanks skipped, then at most width
// characters (0: any number) of an optional sign and digits. False when no
// digit is there; a value beyond an int is held at its limit.
bool scanInt(std::string_view text, std::size_t width, int* out) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    std::size_t end = width == 0 || text.size() - i < width ? text.size() : i + width;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::size_t firstDigit = i;
    long long value = 0;
    constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
    for (; i < end && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) value = kLimit;
    }
    if (i == firstDigit) return false;
    if (negative) value = -value;
    *out = value > INT_MAX ? INT_MAX : static_cast<int>(value);
    return true;
}

char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Stores the value part of a line into the setting its row and sub-key chose.
void assignValue(Sizes& sizes, const KeyRow& row, const SubKey& key, const DefLine& line, std::size_t valueFrom,
                 Diagnostics& diag) {
    std::string_view value = line.view().substr(valueFrom);
    switch (row.kind) {
        case ValueKind::Size: {
            int number = 0;
            if (!scanInt(value, 3, &number)) return;  // no number: the setting stays
            (sizes.*key.size).assignCut(my_itoa(number, diag).view());
            return;
        }
        case ValueKind::Colour:
            sizes.tripel[key.colour].assignCut(value);
            tripel2color(sizes.colors[key.colour], value, value.find('('), diag);
            return;
        case ValueKind::Count: {
            int number = 0;
            if (scanInt(value, 0, &number)) sizes.BreiteMax = number;
            return;
        }
        case ValueKind::Factor: {
            // The line is terminated, so the scan ends at its end at the latest.
            const char* from = line.c_str() + valueFrom;
            char* stop = nullptr;
            float number = std::strtof(from, &stop);
            if (stop != from) sizes.Unit2Twips = number;
            return;
        }
    }
}

// One line of the definition file: key words, "=", the value.
void interpretLine(Sizes& sizes, DefLine& line, Diagnostics& diag) {
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = lowerChar(line[i]);
    std::size_t equals = line.view().find('=');
    if (equals == std::string_view::npos) {
        diag.dwarning("undefined line");
        return;
    }
    for (const KeyRow& row : kKeyRows) {
        if (line.view().find(row.word) == std::string_view::npos) continue;
        for (std::size_t k = 0; k < row.subKeys.count; ++k) {
            const SubKey& key = row.subKeys.first[k];
            if (line.view().find(key.word) != std::string_view::npos) {
                assignValue(sizes, row, key, line, equals + 1, diag);
                return;
            }
        }
        if (row.noSubKey != nullptr) diag.dwarning(row.noSubKey);
        return;
    }
    diag.dwarning("undefined code");
}

// Reads the next line of the definition file into line; 0 when the file
// ended before any character of a new line.
int newLine(DefFile& def, DefLine& line, Diagnostics& diag) {
    line.clear();
    for (;;) {
        int c = dosGetc(def.fp.get());
        if (c == -1 && def.fp->readFailed) readError(def.fpName, diag);
        if (c == -1) return line.empty() ? 0 : 1;
        if (c == '\n') return 1;
        // The 81st character is dropped and ends the line.
        if (!line.push(static_cast<char>(c))) return 1;
    }
}

void newValues(Sizes& sizes, DefFile& def, Diagnostics& diag) {
    DefLine line;
    while (newLine(def, line, diag) != 0) interpretLine(sizes, line, diag);
}

// tripel -> "(" number "," number "," number ")", white space around each
// part, nothing else; number -> digit { digit }, 0 to 255. paren is where
// the "(" stands (npos: there is none). False when the text is no tripel.
bool readTripel(std::string_view text, std::size_t paren, int rgb[3]) {
    if (paren == std::string_view::npos || paren >= text.size() || text[paren] != '(') return false;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i])) ++i;
    };
    skipBlanks();
    if (i != paren) return false;
    ++i;
    static constexpr char kAfter[3] = {',', ',', ')'};
    for (int k = 0; k < 3; ++k) {
        skipBlanks();
        const std::size_t first = i;
        int value = 0;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            value = value * 10 + (text[i] - '0');
            if (value > 255) return false;
        }
        if (i == first) return false;
        rgb[k] = value;
        skipBlanks();
        if (i == text.size() || text[i] != kAfter[k]) return false;
        ++i;
    }
    skipBlanks();
    return i == text.size();
}

// The colour-table entry of the three numbers: written from them, so the
// entry holds nothing but its control words.
void writeColour(Text<29>& entry, const int rgb[3]) {
    static constexpr std::string_view kWords[3] = {"\\red", "\\green", "\\blue"};
    entry.clear();
    for (int k = 0; k < 3; ++k) {
        entry.append(kWords[k]);
        entry.append(std::to_string(rgb[k]));
    }
}

}  // namespace

Sizes::Sizes() { initValues(*this); }

void tripel2color(Text<29>& entry, std::string_view colourText, std::size_t paren, Diagnostics& diag) {
    int rgb[3] = {};
    if (!readTripel(colourText, paren, rgb)) {
        diag.dwarning("found undefined color-tripel");
        return;
    }
    writeColour(entry, rgb);
}

void initValues(Sizes& sizes) {
    for (const SizeDefault& d : kSizeDefaults) (sizes.*d.setting).assignCut(d.value);
    sizes.Unit2Twips = 1.7f;
    sizes.BreiteMax = 2000;
    for (int n = 0; n < kColours; ++n) {
        sizes.tripel[n].assignCut(kColourDefaults[n]);
        int rgb[3] = {};
        readTripel(kColourDefaults[n], 0, rgb);  // the defaults are tripels
        writeColour(sizes.colors[n], rgb);
    }
}

Sizes initSizes(std::string_view defFileName, Diagnostics& diag) {
    Sizes sizes;
    refuseIrregularFile(defFileName, diag);
    DefFile def;
    def.fpName.assign(defFileName);
    def.fp.reset(dosOpen(defFileName, DosMode::Read));
    if (def.fp == nullptr) {
        diag.print("File for size-definitions not found. Use default sizes.");
        return sizes;
    }
    newValues(sizes, def, diag);
    dosClose(def.fp.release());
    return sizes;
}

void printSizes(const Sizes& sizes, Diagnostics& diag) {
    for (const ListLine& l : kListing) {
        switch (l.kind) {
            case ListKind::Size:
                diag.printFormat("\n%-26s=%3s", l.label, (sizes.*l.size).c_str());
                break;
            case ListKind::Count:
                diag.printFormat("\n%-26s=%d", l.label, sizes.BreiteMax);
                break;
            case ListKind::Factor:
                diag.printFormat("\n%-26s=%f", l.label, static_cast<double>(sizes.Unit2Twips));
                break;
        }
    }
    for (int n = 0; n < kColours; ++n) {
        diag.printFormat("\nColor %2d                  =%s", n, sizes.tripel[n].c_str());
    }
}

int sizeValue(const SizeText& s) {
    int value = 0;
    for (std::size_t i = 0; i < s.size() && isDigit(s[i]); ++i) value = value * 10 + (s[i] - '0');
    return value;
}
