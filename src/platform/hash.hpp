// FNV-1a: a hash of bytes that is the same on every host and in every run,
// for the names the program derives from other names (the temporary files
// and locks beside an output, the bitmaps of pictures, labels cut short)
// and for the keys of its small tables. A hash can go on from another, so
// that a key of several parts is hashed part after part.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr std::uint64_t kFnvStart64 = 14695981039346656037u;
inline constexpr std::uint32_t kFnvStart32 = 2166136261u;

constexpr std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t h = kFnvStart64) {
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211u;
    }
    return h;
}

constexpr std::uint32_t fnv1a32(std::string_view bytes, std::uint32_t h = kFnvStart32) {
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}
