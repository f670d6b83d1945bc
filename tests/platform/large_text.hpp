// A large text of lines ending in CR LF, with bytes of every value, for the
// tests of reading across the buffer's refills.
#pragma once

#include <cstddef>
#include <string>

inline std::string largeText(std::size_t size) {
    std::string s;
    for (std::size_t i = 0; s.size() < size; ++i) {
        s += static_cast<char>(i % 256 == '\r' || i % 256 == '\n' ? 'x' : i % 256);
        if (i % 61 == 60) s += "\r\n";
    }
    return s;
}
