// The LZ77 of help files: a flag byte, its bits from the lowest, then for
// each bit a byte copied as it stands (0) or a two-byte code (1) whose low
// twelve bits are the distance back less one and whose high four bits are
// the length less three: 3 to 18 bytes from at most 4096 bytes back.
//
// The encoder fills a room of compressed bytes with as much of its input as
// fits, never expanding to more than a limit: a topic block holds 4084
// compressed bytes that expand to at most 16384. Bytes it is told to protect
// are written as bytes of their own that no code copies, so that they can be
// written over in the output once their value is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace helpc {

class Lz77Encoder {
public:
    static constexpr std::size_t kWindow = 4096;
    static constexpr std::size_t kShortest = 3;
    static constexpr std::size_t kLongest = 18;

    // room: the compressed bytes it may write; expandedMost: the bytes they
    // may expand to. The ratio of the two is kept such that the room always
    // fills before the expansion passes its limit.
    Lz77Encoder(std::size_t room, std::size_t expandedMost);

    // Starts afresh: no output, nothing to copy from.
    void reset();

    // Encodes the bytes of data from the first on, as many as fit; returns
    // how many. protect lists the offsets of data (ascending) that are
    // protected; for each one encoded, its offset in the output is
    // appended to placed.
    std::size_t encode(std::string_view data, const std::vector<std::size_t>& protect,
                       std::vector<std::size_t>* placed);

    // No further byte fits.
    bool full() const;
    std::size_t expanded() const { return at_; }
    const std::string& output() const { return out_; }
    std::string& output() { return out_; }

private:
    std::size_t matchAt(std::size_t at, std::size_t most, std::uint32_t candidate) const;
    void insertUpTo(std::size_t end);
    // The position at, of hash k, at the head of its chain.
    void chainIn(std::size_t at, std::size_t k) {
        chain_[at] = head_[k];
        head_[k] = static_cast<std::uint32_t>(base_ + at + 1);
    }
    bool roomFor(std::size_t cost) const;
    void putFlagBit(bool code);

    std::size_t room_;
    std::size_t expandedMost_;
    std::string out_;
    // The bytes a block's history holds at most, whose positions the chains
    // name above the base.
    static constexpr std::size_t kHistoryMost = 1u << 24;
    static constexpr std::size_t kFlagsRoom = 24;  // a look at the flags of a longest copy, eight at a time
    std::string history_;
    std::vector<std::uint8_t> protected_;  // one per byte of history_, and kFlagsRoom zeros
    // The last position of each hash, and per position the one before of
    // its hash: the position + 1, above base_ (at or below it: a block
    // before this one, which the chains no longer reach).
    std::vector<std::uint32_t> head_;
    std::unique_ptr<std::uint32_t[]> chain_;
    std::size_t chainRoom_ = 0;
    std::uint32_t base_ = 0;
    std::size_t inserted_ = 0;             // positions below this are in the chains
    std::size_t at_ = 0;                   // the bytes encoded
    std::size_t lastProtected_ = 0;        // the last protected byte encoded, + 1; 0: none
    std::size_t flagAt_ = 0;               // the flag byte being filled
    unsigned flagBits_ = 8;                // bits of it used; 8: a new one is due
};

// Packs the whole of data in one stream (a picture's LZ77 packing).
std::string lz77Pack(std::string_view data);

// Expands a stream, at most most bytes; a code that reaches in front of the
// output is taken as damage and ends the expansion (ok false).
struct Lz77Expanded {
    std::string bytes;
    bool ok = true;
};
Lz77Expanded lz77Expand(std::string_view packed, std::size_t most);

}  // namespace helpc
