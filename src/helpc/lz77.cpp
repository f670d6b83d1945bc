#include "helpc/lz77.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace helpc {

namespace {

constexpr unsigned kHashBits = 13;
constexpr std::size_t kHashSize = std::size_t{1} << kHashBits;
// The candidates looked at for each position: enough for the text of a
// manual, few enough to keep the encoder faster than the reading of RTF.
constexpr int kChainDepth = 8;

// The hash of the three bytes at p (a fourth is read and left out; the
// history is a string, whose terminator stands behind its last byte).
inline std::size_t hashAt(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return ((v & 0xFFFFFF) * 2654435761u) >> (32 - kHashBits);
}

// How many of the first most bytes at a and b are the same, eight at a
// time while eight are left.
inline std::size_t commonLength(const unsigned char* a, const unsigned char* b, std::size_t most) {
    std::size_t n = 0;
    for (; n + 8 <= most; n += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
    }
    while (n < most && a[n] == b[n]) ++n;
    return n;
}

}  // namespace

Lz77Encoder::Lz77Encoder(std::size_t room, std::size_t expandedMost)
    : room_(room), expandedMost_(expandedMost), head_(kHashSize, 0) {}

void Lz77Encoder::reset() {
    out_.clear();
    // The positions of the chains so far lie at or below the new base, and
    // so name nothing; only where the base would pass its range are they
    // cleared.
    const std::uint64_t next = std::uint64_t{base_} + history_.size() + 1;
    if (next + kHistoryMost >= std::numeric_limits<std::uint32_t>::max()) {
        std::fill(head_.begin(), head_.end(), 0);
        base_ = 0;
    } else {
        base_ = static_cast<std::uint32_t>(next);
    }
    history_.clear();
    protected_.clear();
    inserted_ = 0;
    at_ = 0;
    lastProtected_ = 0;
    flagAt_ = 0;
    flagBits_ = 8;
}

bool Lz77Encoder::roomFor(std::size_t cost) const {
    const std::size_t need = cost + (flagBits_ == 8 ? 1 : 0);
    return room_ - out_.size() >= need;
}

bool Lz77Encoder::full() const { return !roomFor(1) || at_ >= expandedMost_; }

void Lz77Encoder::putFlagBit(bool code) {
    if (flagBits_ == 8) {
        flagAt_ = out_.size();
        out_.push_back('\0');
        flagBits_ = 0;
    }
    if (code) out_[flagAt_] = static_cast<char>(static_cast<unsigned char>(out_[flagAt_]) | (1u << flagBits_));
    ++flagBits_;
}

void Lz77Encoder::insertUpTo(std::size_t end) {
    // A position goes into its chain once the three bytes it is hashed by
    // are there.
    const std::size_t last = history_.size() >= kShortest ? history_.size() - kShortest + 1 : 0;
    end = std::min(end, last);
    const auto* h = reinterpret_cast<const unsigned char*>(history_.data());
    for (; inserted_ < end; ++inserted_) chainIn(inserted_, hashAt(h + inserted_));
}

// The longest copy for the bytes at `at`, at most `most` long (no byte in
// front of `at + most` is protected), from the candidates of the chain that
// begins at `candidate`: its length (0 when none of kShortest) in the low
// bits, its distance above them. A copy from bytes that hold a protected
// one is cut in front of it.
std::size_t Lz77Encoder::matchAt(std::size_t at, std::size_t most, std::uint32_t candidate) const {
    const auto* h = reinterpret_cast<const unsigned char*>(history_.data());
    std::size_t best = kShortest - 1, bestDistance = 0;
    // A candidate at or below the base is of a block before this one.
    for (int depth = 0; candidate > base_ && depth < kChainDepth; ++depth) {
        const std::size_t from = candidate - base_ - 1;
        if (at - from > kWindow) break;
        candidate = chain_[from];
        if (h[from + best] != h[at + best] || h[from] != h[at]) continue;
        std::size_t n = commonLength(h + from, h + at, most);
        // Protected bytes are rare: only a copy from a place in front of
        // the last one met is looked at for them, eight flags at a time.
        if (from < lastProtected_) {
            for (std::size_t i = 0; i < n; i += 8) {
                std::uint64_t flags;
                std::memcpy(&flags, &protected_[from + i], sizeof flags);
                if (flags != 0) {
                    n = std::min(n, i + static_cast<std::size_t>(__builtin_ctzll(flags)) / 8);
                    break;
                }
            }
        }
        if (n > best) {
            best = n;
            bestDistance = at - from;
            if (n == most) break;
        }
    }
    if (best < kShortest) return 0;
    return best | bestDistance << 8;
}

std::size_t Lz77Encoder::encode(std::string_view data, const std::vector<std::size_t>& protect,
                                std::vector<std::size_t>* placed) {
    const std::size_t base = history_.size();
    history_.append(data);
    // The flags of the protected bytes, with room behind for a look at
    // eight of them from any place of a copy.
    protected_.resize(history_.size() + kFlagsRoom, 0);
    for (std::size_t p : protect) protected_[base + p] = 1;
    if (chainRoom_ < history_.size()) {
        // The chains' room, of which only the positions put into them are
        // read: it needs no clearing.
        const std::size_t room = std::max(history_.size(), 2 * chainRoom_);
        std::unique_ptr<std::uint32_t[]> chain(new std::uint32_t[room]);
        if (inserted_ > 0) std::memcpy(chain.get(), chain_.get(), inserted_ * sizeof(std::uint32_t));
        chain_ = std::move(chain);
        chainRoom_ = room;
    }
    // The positions left out of the chains at the end of the last call
    // have their bytes now.
    insertUpTo(base);

    const auto* h = reinterpret_cast<const unsigned char*>(history_.data());
    const std::size_t end = history_.size();
    // A position is hashed by its three bytes: the last two wait for more.
    const std::size_t hashable = end >= kShortest ? end - kShortest + 1 : 0;
    const bool limited = expandedMost_ != std::numeric_limits<std::size_t>::max();
    std::size_t next = 0;  // the next protected byte: protect[next]
    std::size_t& at = at_;
    while (at < end) {
        const std::size_t flag = flagBits_ == 8 ? 1 : 0;
        const std::size_t roomLeft = room_ - out_.size();
        if (roomLeft < 1 + flag || at >= expandedMost_) break;  // full
        while (next < protect.size() && base + protect[next] < at) ++next;
        const std::size_t nextProtected = next < protect.size() ? base + protect[next] : end;
        std::size_t found = 0;
        if (at < hashable) {
            const std::size_t k = hashAt(h + at);
            if (nextProtected != at && roomLeft >= 2 + flag) {
                // The expansion left must stay at least the room left, so
                // that the room fills first: a code may cover only what
                // keeps it so.
                std::size_t most = std::min({kLongest, end - at, nextProtected - at});
                if (limited) {
                    const std::size_t expandLeft = expandedMost_ - at;
                    most = expandLeft + 2 + flag > roomLeft ? std::min(most, expandLeft + 2 + flag - roomLeft) : 0;
                }
                if (most >= kShortest) found = matchAt(at, most, head_[k]);
            }
            chainIn(at, k);
        }
        const std::size_t length = found & 0xFF;
        if (length >= kShortest) {
            putFlagBit(true);
            const unsigned code = static_cast<unsigned>((found >> 8) - 1) | static_cast<unsigned>(length - kShortest) << 12;
            out_.push_back(static_cast<char>(code & 0xFF));
            out_.push_back(static_cast<char>(code >> 8));
            const std::size_t stop = std::min(at + length, hashable);
            for (std::size_t p = at + 1; p < stop; ++p) chainIn(p, hashAt(h + p));
            at += length;
        } else {
            putFlagBit(false);
            if (nextProtected == at) {
                lastProtected_ = at + 1;
                if (placed != nullptr) placed->push_back(out_.size());
            }
            out_.push_back(static_cast<char>(h[at]));
            ++at;
        }
    }
    inserted_ = std::min(at, hashable);
    history_.resize(at);
    protected_.resize(at + kFlagsRoom);
    // The flags behind the bytes kept: none, for the next call's look.
    std::fill(protected_.begin() + static_cast<std::ptrdiff_t>(at), protected_.end(), 0);
    return at - base;
}

std::string lz77Pack(std::string_view data) {
    Lz77Encoder e(std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max());
    e.encode(data, {}, nullptr);
    return std::move(e.output());
}

Lz77Expanded lz77Expand(std::string_view packed, std::size_t most) {
    Lz77Expanded r;
    std::size_t i = 0;
    while (i < packed.size() && r.bytes.size() < most) {
        const unsigned flags = static_cast<unsigned char>(packed[i++]);
        for (unsigned bit = 0; bit < 8 && i < packed.size() && r.bytes.size() < most; ++bit) {
            if ((flags & (1u << bit)) == 0) {
                r.bytes.push_back(packed[i++]);
                continue;
            }
            if (i + 2 > packed.size()) {
                r.ok = false;
                return r;
            }
            const unsigned code = static_cast<unsigned char>(packed[i]) | static_cast<unsigned>(static_cast<unsigned char>(packed[i + 1])) << 8;
            i += 2;
            const std::size_t distance = (code & 0xFFF) + 1;
            const std::size_t length = (code >> 12) + Lz77Encoder::kShortest;
            if (distance > r.bytes.size()) {
                r.ok = false;
                return r;
            }
            for (std::size_t n = 0; n < length && r.bytes.size() < most; ++n) r.bytes.push_back(r.bytes[r.bytes.size() - distance]);
        }
    }
    return r;
}

}  // namespace helpc
