// The block: the sixteen bytes that the searches look at and the copies
// move in one step. Where the machine has SSE2 vectors (every x86-64 has),
// a look at a block is one compare of sixteen bytes; elsewhere, and in a
// plain build, the same looks go a byte at a time.
//
// The fast roads of the program are skips in front of a general loop, or
// named twins of a plain routine. A plain build (TOPICC_PLAIN) takes none
// of them: it reads, escapes, labels and writes everything the plain way,
// so that its output shows what the fast roads must give.
#pragma once

#include <cstddef>

inline constexpr std::size_t kBlock = 16;
// The bytes a core's cache moves at once between cores.
inline constexpr std::size_t kCacheLine = 64;
// One bit for each byte of a block, the block's first byte in the lowest.
inline constexpr unsigned kBlockMask = (1u << kBlock) - 1;

#if defined(__SSE2__) && !defined(TOPICC_PLAIN)
#define TOPICC_BLOCKS 1  // a look at a block is one SSE2 compare
#include <emmintrin.h>
#endif

#if defined(TOPICC_PLAIN)
inline constexpr bool kFastRoads = false;
#else
inline constexpr bool kFastRoads = true;
#endif

// The number of whole blocks that hold n bytes, as bytes.
constexpr std::size_t wholeBlocks(std::size_t n) { return (n + kBlock - 1) / kBlock * kBlock; }
