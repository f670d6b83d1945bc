#include "common/utils.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/ascii.hpp"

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

void refuseIrregularFile(std::string_view fileName, Diagnostics& diag) {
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

bool wholeNumber(std::string_view text, WholeNumber& out) {
    std::size_t i = 0;
    while (i < text.size() && isAsciiSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first = i;
    while (i < text.size() && isAsciiDigit(text[i])) ++i;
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

int whichValue(std::string_view attribute, NameText& value, ElementEntry* list) {
    if (list == nullptr) return 0;  // most tags come without attributes
    // The searched name in lower case, cut to what a node name holds; the
    // names the code generator asks for are so already, and are looked up
    // as they stand.
    NameText wanted;
    std::string_view name = attribute;
    if (name.size() > NameText::capacity ||
        std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        wanted.assignCut(attribute);
        for (std::size_t i = 0; i < wanted.size(); ++i) wanted[i] = lowerAscii(wanted[i]);
        name = wanted.view();
    }
    const AttributeName names[] = {AttributeName(name)};
    AttributeFound found[1];
    whichValues(names, found, list);
    if (!found[0].found) return 0;
    value.assignCut(found[0].value);
    return 1;
}

std::string_view trimmedOfHtmlSpace(std::string_view text) {
    while (!text.empty() && isHtmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isHtmlSpace(text.back())) text.remove_suffix(1);
    return text;
}
