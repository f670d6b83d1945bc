#include "common/targets.hpp"

#include "platform/ascii.hpp"

std::string foldedCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = lowerAscii(c);
    return folded;
}

bool definesFragment(const std::unordered_set<std::string>& foldedTargets, std::string_view fragment) {
    return fragment.empty() || foldedTargets.count(foldedCase(fragment)) != 0;
}
