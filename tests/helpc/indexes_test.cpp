#include "helpc/indexes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpc/hlpbytes.hpp"

namespace helpc {
namespace {

// Hashes of names that differ in their last letters, consecutive numbers
// and the ends of the range, through the table's growth: each keeps the
// position it was given first, and a hash never given is not found.
TEST(HashIndex, KeepsThePositionOfEveryHashThroughItsGrowth) {
    std::vector<std::uint32_t> hashes = {0, 1, 0xFFFFFFFF, 0x80000000};
    for (unsigned i = 0; i < 40000; ++i) hashes.push_back(contextHash("bench.htm_s" + std::to_string(i)));
    for (unsigned i = 0; i < 20000; ++i) hashes.push_back(0x12340000 + i);
    HashIndex index;
    std::vector<std::uint32_t> positions;
    for (std::uint32_t h : hashes) {
        const auto [at, made] = index.insert(h, static_cast<std::uint32_t>(positions.size()));
        if (made) {
            EXPECT_EQ(at, positions.size());
            positions.push_back(h);
        }
    }
    for (std::uint32_t h : hashes) {
        const std::uint32_t at = index.find(h);
        ASSERT_NE(at, HashIndex::kNone) << h;
        EXPECT_EQ(positions[at], h);
        EXPECT_FALSE(index.insert(h, 0xABCD).second);
    }
    EXPECT_EQ(index.find(2), HashIndex::kNone);
    EXPECT_EQ(HashIndex().find(0), HashIndex::kNone);
}

}  // namespace
}  // namespace helpc
