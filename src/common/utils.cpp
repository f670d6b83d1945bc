#include "common/utils.hpp"

#include <cmath>

#include "scan/defs.hpp"

void my_itoa(int value, NumText& out) {
    out.clear();
    if (value <= 0) {
        error("found a non-positiv value");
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

NumText my_itoa(int value) {
    NumText out;
    my_itoa(value, out);
    return out;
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
}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerChar(a[i]) != lowerChar(b[i])) return false;
    }
    return true;
}

int whichValue(std::string_view attribute, Text<80>& value, ElementEntry* list) {
    if (list == nullptr) return 0;  // most tags come without attributes
    Text<80> wanted;
    for (char c : attribute) wanted.push(lowerChar(c));
    for (ElementEntry* node = list; node != nullptr; node = node->next) {
        for (std::size_t i = 0; i < node->name.size(); ++i) node->name[i] = lowerChar(node->name[i]);
        if (node->name.view().find(wanted.view()) == std::string_view::npos) continue;
        std::string_view v = node->value.view();
        if (!v.empty() && v.front() == '"') v.remove_prefix(1);
        if (!v.empty() && v.back() == '"') v.remove_suffix(1);
        value.assignCut(v);
        return 1;
    }
    return 0;
}
