// The search for the first byte of a small set in a text: the loops that
// read and write character data stop only at the bytes they have work to
// do at, and pass the others in bulk. A block is looked at in one step
// where the machine has its vectors (platform/blocks.hpp); elsewhere, and
// for the last bytes of a text, one byte at a time through a table.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "platform/blocks.hpp"

// The stop bytes Stops and, with UpperHalf, every byte above 127 besides,
// which one look at a block finds by their high bits.
template <bool UpperHalf, unsigned char... Stops>
struct StopSet {
    static_assert(UpperHalf || sizeof...(Stops) >= 1, "at least one stop byte");

    // One entry per byte value: true for the stop bytes.
    static constexpr std::array<bool, 256> table() {
        std::array<bool, 256> t{};
        ((t[Stops] = true), ...);
        if (UpperHalf)
            for (std::size_t c = 128; c < 256; ++c) t[c] = true;
        return t;
    }
    static constexpr std::array<bool, 256> member = table();

    static constexpr bool contains(unsigned char c) { return member[c]; }

#if defined(TOPICC_BLOCKS)
    // All ones in each byte of the block v that is a stop byte, else zero.
    static __m128i stopBytes(__m128i v) {
        // A byte above 127 is below 0 as a signed byte.
        __m128i hits = UpperHalf ? _mm_cmplt_epi8(v, _mm_setzero_si128()) : _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Stops))))), ...);
        return hits;
    }
    // One bit for each byte of the block at p that is a stop byte.
    static unsigned stopMask(const char* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return static_cast<unsigned>(_mm_movemask_epi8(stopBytes(v)));
    }
#endif

    // The first stop byte in [p, end), or end when there is none.
    static const char* find(const char* p, const char* end) {
#if defined(TOPICC_BLOCKS)
        while (end - p >= static_cast<std::ptrdiff_t>(kBlock)) {
            const unsigned mask = stopMask(p);
            if (mask != 0) return p + __builtin_ctz(mask);
            p += kBlock;
        }
#endif
        while (p < end && !member[static_cast<unsigned char>(*p)]) ++p;
        return p;
    }

    // As find, for a text that lies in a buffer with kPadding readable bytes
    // behind it (the reader's buffer): every look takes a block, the one
    // that reaches beyond end masked to it, so that a short text costs one
    // look. What the bytes behind end hold does not matter.
    static constexpr std::size_t kPadding = kBlock;
    static const char* findPadded(const char* p, const char* end) {
#if defined(TOPICC_BLOCKS)
        while (p < end) {
            const unsigned mask = stopMask(p);
            const std::ptrdiff_t left = end - p;
            if (left < static_cast<std::ptrdiff_t>(kBlock)) {  // the last look: only the bytes in front of end count
                const unsigned inside = mask & ((1u << left) - 1);
                return inside != 0 ? p + __builtin_ctz(inside) : end;
            }
            if (mask != 0) return p + __builtin_ctz(mask);
            p += kBlock;
        }
        return end;
#else
        return find(p, end);
#endif
    }

    // As findPadded, and tells besides whether any of the Marks bytes
    // stands in front of the stop found (marked is set then, and never
    // cleared): the same looks find both.
    template <typename Marks>
    static const char* findPaddedNoting(const char* p, const char* end, bool* marked) {
#if defined(TOPICC_BLOCKS)
        // Each look takes two blocks where a block or more is left (the
        // second then reaches at most kPadding beyond end): most texts
        // between tags are shorter than two blocks and are found in one
        // look, whether they are shorter than one or not, with no choice
        // between one look and two that the machine would have to guess.
        constexpr std::ptrdiff_t kOne = static_cast<std::ptrdiff_t>(kBlock);
        unsigned seen = 0;
        while (p < end) {
            const std::ptrdiff_t left = end - p;
            unsigned mask = stopMask(p);
            unsigned marks = Marks::stopMask(p);
            std::ptrdiff_t step = kOne;
            if (left >= kOne) {
                mask |= stopMask(p + kBlock) << kBlock;
                marks |= Marks::stopMask(p + kBlock) << kBlock;
                step = 2 * kOne;
            }
            if (left < step) {  // the last look: only the bytes in front of end count
                const unsigned inside = (1u << left) - 1;
                mask &= inside;
                marks &= inside;
            }
            if (mask != 0) {
                const unsigned at = static_cast<unsigned>(__builtin_ctz(mask));
                seen |= marks & ((1u << at) - 1);
                if (seen != 0) *marked = true;
                return p + at;
            }
            seen |= marks;
            p += step;
        }
        if (seen != 0) *marked = true;
        return end;
#else
        const char* stop = find(p, end);
        if (Marks::find(p, stop) != stop) *marked = true;
        return stop;
#endif
    }

    // As find, for a range inside a buffer of whole blocks from `blocks`
    // on (a Text of such a capacity): each look is one of the buffer's
    // blocks, masked to the range, so that no look reads outside the buffer.
    static const char* findInBlocks(const char* blocks, const char* p, const char* end) {
#if defined(TOPICC_BLOCKS)
        const char* block = blocks + (p - blocks) / kBlock * kBlock;
        unsigned from = kBlockMask << (p - block);  // the bytes in front of p do not count
        while (block < end) {
            unsigned mask = stopMask(block) & from;
            const std::ptrdiff_t left = end - block;
            if (left < static_cast<std::ptrdiff_t>(kBlock)) mask &= (1u << left) - 1;
            if (mask != 0) return block + __builtin_ctz(mask);
            from = kBlockMask;
            block += kBlock;
        }
        return end;
#else
        (void)blocks;
        return find(p, end);
#endif
    }
};

template <unsigned char... Stops>
using StopBytes = StopSet<false, Stops...>;

// The search for the bytes of a set made when the program is compiled (a
// constexpr std::array of them, in static storage), so that a search can
// be derived from the table that defines its bytes; with UpperHalf, every
// byte above 127 besides.
template <const auto& Bytes, bool UpperHalf, typename = std::make_index_sequence<std::size(Bytes)>>
struct StopBytesFrom;
template <const auto& Bytes, bool UpperHalf, std::size_t... I>
struct StopBytesFrom<Bytes, UpperHalf, std::index_sequence<I...>> {
    using type = StopSet<UpperHalf, static_cast<unsigned char>(Bytes[I])...>;
};
template <const auto& Bytes, bool UpperHalf = false>
using StopBytesOf = typename StopBytesFrom<Bytes, UpperHalf>::type;

// A set of bytes as flags, one per byte value; its bytes in order, as
// StopBytesOf takes them (N the count of flags set).
using ByteFlags = std::array<bool, 256>;
constexpr std::size_t countOf(const ByteFlags& flags) {
    std::size_t n = 0;
    for (bool f : flags) n += f ? 1 : 0;
    return n;
}
template <std::size_t N>
constexpr std::array<unsigned char, N> bytesOf(const ByteFlags& flags) {
    std::array<unsigned char, N> bytes{};
    std::size_t n = 0;
    for (std::size_t c = 0; c < 256; ++c)
        if (flags[c]) bytes[n++] = static_cast<unsigned char>(c);
    return bytes;
}
