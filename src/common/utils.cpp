#include "common/utils.hpp"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

void my_itoa(int value, NumText& out, Diagnostics& diag) {
    out.clear();
    if (value <= 0) {
        diag.error("found a non-positiv value");
        out.push('1');
        return;
    }
    char digits[12];
    int n = 0;
    while (value > 0) {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    while (n > 0) out.push(digits[--n]);
}

NumText my_itoa(int value, Diagnostics& diag) {
    NumText out;
    my_itoa(value, out, diag);
    return out;
}

void refuseSpecialFile(std::string_view fileName, Diagnostics& diag) {
    if (dosExists(fileName) && !dosIsRegular(fileName)) {
        diag.fileError(std::string(fileName) + " is not a regular file");
    }
}

void readError(std::string_view fileName, Diagnostics& diag) {
    diag.fileError("read error on " + std::string(fileName));
}

double diffTime(const DosTime& start, const DosTime& end) {
    double hours = static_cast<double>(end.hour) - static_cast<double>(start.hour);
    double minutes = static_cast<double>(end.minute) - static_cast<double>(start.minute);
    double seconds = static_cast<double>(end.second) - static_cast<double>(start.second);
    double hundredths = static_cast<double>(end.hundredths) - static_cast<double>(start.hundredths);
    return std::fabs(3600.0 * hours + 60.0 * minutes + seconds + hundredths / 100.0);
}

namespace {
char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Values may be quoted either way; the two ends need not match.
bool isQuote(char c) { return c == '"' || c == '\''; }
}  // namespace

bool wholeNumber(std::string_view text, WholeNumber& out) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == first || i != text.size()) return false;
    std::size_t significant = first;
    while (significant + 1 < i && text[significant] == '0') ++significant;
    out.digits = text.substr(significant, i - significant);
    out.negative = negative && out.digits != "0";
    return true;
}

int clampToInt(const WholeNumber& number) {
    constexpr std::size_t kIntDigits = 10;  // INT_MAX has ten
    long long magnitude = 0;
    if (number.digits.size() > kIntDigits) {
        magnitude = static_cast<long long>(INT_MAX) + 1;
    } else {
        for (char c : number.digits) magnitude = magnitude * 10 + (c - '0');
    }
    if (number.negative) return magnitude > -static_cast<long long>(INT_MIN) ? INT_MIN : static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerChar(a[i]) != lowerChar(b[i])) return false;
    }
    return true;
}

namespace {
// The value of a node with one leading and one trailing quote removed.
std::string_view valueOf(const ElementEntry* node) {
    std::string_view v = node->value.view();
    if (!v.empty() && isQuote(v.front())) v.remove_prefix(1);
    if (!v.empty() && isQuote(v.back())) v.remove_suffix(1);
    return v;
}
}  // namespace

int whichValue(std::string_view attribute, Text<80>& value, ElementEntry* list) {
    if (list == nullptr) return 0;  // most tags come without attributes
    // The searched name in lower case, cut to what a node name holds.
    Text<80> wanted(attribute);
    for (std::size_t i = 0; i < wanted.size(); ++i) wanted[i] = lowerChar(wanted[i]);
    AttributeLookup lookup(wanted.view());
    whichValues(&lookup, 1, list);
    if (!lookup.found) return 0;
    value.assignCut(lookup.value);
    return 1;
}

namespace {
// The letters A to Z of the eight bytes of a word folded to a to z, all in
// one go: a byte is such a letter when adding what moves 'A' to 0x80 sets
// its top bit, adding what moves 'Z' + 1 there does not, and its own top bit
// is clear (the adds cannot carry into the next byte, as the top bits are
// taken off first).
std::uint64_t lowerWord(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kTops = 0x80 * kOnes;
    const std::uint64_t low = word & ~kTops;
    const std::uint64_t upper = (low + (0x80 - 'A') * kOnes) & ~(low + (0x80 - 'Z' - 1) * kOnes) & ~word & kTops;
    return word | (upper >> 2);  // 0x80 >> 2 is the case bit 0x20
}
}  // namespace

void whichValues(AttributeLookup* lookups, std::size_t count, ElementEntry* list) {
    // The names of at most eight characters are compared as words.
    constexpr std::size_t kWord = sizeof(std::uint64_t);
    for (std::size_t k = 0; k < count; ++k) lookups[k].found = false;
    std::size_t open = count;  // the names not found yet
    for (ElementEntry* node = list; node != nullptr && open > 0; node = node->next) {
        // Lower-cased once, then compared with each name not found yet: the
        // whole name (width is no id, valign no align, bgcolor no color).
        char* name = node->name.data();
        const std::size_t size = node->name.size();
        std::uint64_t word = 0;
        if (size <= kWord) {
            // The first eight bytes of the name's buffer, those behind the
            // name cleared; written back, they hold the name lower-cased and
            // its terminator.
            static_assert(Text<80>::capacity >= kWord, "a node name's buffer holds a word");
            std::memcpy(&word, name, kWord);
            if (size < kWord) word &= (std::uint64_t{1} << (8 * size)) - 1;
            word = lowerWord(word);
            std::memcpy(name, &word, kWord);
        } else {
            for (std::size_t i = 0; i < size; ++i) name[i] = lowerChar(name[i]);
        }
        for (std::size_t k = 0; k < count; ++k) {
            AttributeLookup& lookup = lookups[k];
            if (lookup.found || lookup.name.size() != size) continue;
            if (size <= kWord) {
                if (word != lookup.word) continue;
            } else if (node->name.view() != lookup.name) {
                continue;
            }
            lookup.found = true;
            lookup.value = valueOf(node);
            lookup.node = node;
            --open;
        }
    }
}
