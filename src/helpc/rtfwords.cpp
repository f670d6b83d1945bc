#include "helpc/rtfwords.hpp"

#include <array>

namespace helpc {
namespace {

constexpr std::size_t kRowCount = sizeof(kRtfWords) / sizeof(kRtfWords[0]);

static_assert(kRowCount < 255, "a slot holds a row number");

// The index of the names, built when the program is compiled: a slot holds
// a row number plus one, 0 when empty, and every name has a slot of its
// own, so that a look-up is one look. The slot comes from the name's key
// and length by a multiplier that the build tries until no two names share
// a slot.
constexpr std::size_t kSlotBits = 12;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

constexpr std::size_t slotOf(std::uint64_t key, std::size_t length, std::uint64_t multiplier) {
    return static_cast<std::size_t>(((key ^ length) * multiplier) >> (64 - kSlotBits));
}

struct Index {
    std::uint64_t multiplier = 0;
    std::array<std::uint8_t, kSlots> slots{};
};

constexpr Index buildIndex() {
    std::uint64_t multiplier = 0x9E3779B97F4A7C15u;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        Index index;
        index.multiplier = multiplier;
        bool clash = false;
        for (std::size_t row = 0; row < kRowCount && !clash; ++row) {
            const std::string_view name = kRtfWords[row].name;
            std::uint8_t& slot = index.slots[slotOf(rtfWordKey(name), name.size(), multiplier)];
            clash = slot != 0;
            slot = static_cast<std::uint8_t>(row + 1);
        }
        if (!clash) return index;
        multiplier = multiplier * 6364136223846793005u + 1442695040888963407u;
        multiplier |= 1;
    }
    return Index{};
}
constexpr Index kIndex = buildIndex();
static_assert(kIndex.multiplier != 0, "a multiplier gives every name a slot of its own");

// The key of every row's name.
constexpr std::array<std::uint64_t, kRowCount> buildKeys() {
    std::array<std::uint64_t, kRowCount> keys{};
    for (std::size_t row = 0; row < kRowCount; ++row) keys[row] = rtfWordKey(kRtfWords[row].name);
    return keys;
}
constexpr std::array<std::uint64_t, kRowCount> kKeys = buildKeys();

constexpr const RtfWordRow* lookUp(std::string_view name, std::uint64_t key) {
    const std::uint8_t row = kIndex.slots[slotOf(key, name.size(), kIndex.multiplier)];
    if (row == 0) return nullptr;
    const RtfWordRow& r = kRtfWords[row - 1];
    if (kKeys[row - 1] != key || r.name.size() != name.size()) return nullptr;
    if (name.size() > kRtfKeyLetters && r.name.substr(kRtfKeyLetters) != name.substr(kRtfKeyLetters)) return nullptr;
    return &r;
}

// Every name is found at its own row, and each is a word the reader can
// read (letters only, at most kRtfWordMost of them).
constexpr bool everyNameFound() {
    for (std::size_t row = 0; row < kRowCount; ++row) {
        const std::string_view name = kRtfWords[row].name;
        if (name.empty() || name.size() > kRtfWordMost) return false;
        for (char c : name) {
            if (c < 'a' || c > 'z') return false;
        }
        if (lookUp(name, rtfWordKey(name)) != &kRtfWords[row]) return false;
    }
    return true;
}
static_assert(everyNameFound(), "each control word has one row, found by its name");

}  // namespace

const RtfWordRow* findRtfWord(std::string_view name) { return findRtfWord(name, rtfWordKey(name)); }

const RtfWordRow* findRtfWord(std::string_view name, std::uint64_t key) {
    if (name.size() > kRtfWordMost) return nullptr;
    return lookUp(name, key);
}

}  // namespace helpc
