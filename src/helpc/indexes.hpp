// The look-up files of a help file, gathered while the topics stream out
// and written at the end: |CONTEXT (context hashes to TOPICOFFSETs),
// |TTLBTREE (TOPICOFFSETs to titles), |KWBTREE, |KWDATA and |KWMAP (the
// keywords and the topics they lead to), |CTXOMAP (the [MAP] numbers).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace helpc {

// The B+ tree shapes of the look-up files.
constexpr unsigned kLookupPageSize = 2048;

// Where a name was met, as small numbers: the writer keeps the names of
// files and the titles of topics once each.
struct PlaceRef {
    std::uint32_t file = 0;
    std::uint32_t line = 0;
    std::uint32_t topic = 0;
};

// The position of each hash in a list, as a table of open addressing: a
// look-up reads one slot or a few beside it where a map of nodes walks a
// chain of them. A manual of many jumps looks its targets up once per jump.
class HashIndex {
public:
    // The position of hash, or kNone.
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    std::uint32_t find(std::uint32_t hash) const;
    // The position of hash, and whether it was new: then it is given the
    // position `next`.
    std::pair<std::uint32_t, bool> insert(std::uint32_t hash, std::uint32_t next);

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = kNone;
    };
    std::size_t slotOf(std::uint32_t hash) const;
    void grow();

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    unsigned shift_ = 32;
};

// The context strings defined, by hash. Their places are given as the
// writer knows them while the topics stream out, marks of the topic stream,
// and made TOPICOFFSETs by resolve once the stream is laid out.
class ContextTable {
public:
    struct Entry {
        std::string name;  // as first given
        std::uint32_t hash = 0;
        std::uint32_t offset = 0;  // a mark, until resolved
        PlaceRef place;
    };
    // Null when the hash is free: the entry is then made. Else the entry
    // already there, which may be the same string (in another case) or a
    // different one of the same hash. An entry given out stays valid until
    // the next define.
    const Entry* define(std::string_view name, std::uint32_t hash, std::uint32_t offset, const PlaceRef& place);
    const Entry* find(std::uint32_t hash) const;
    std::size_t size() const { return entries_.size(); }
    // Every place made a TOPICOFFSET: offsetOf(mark).
    template <typename OffsetOf>
    void resolve(const OffsetOf& offsetOf) {
        for (Entry& e : entries_) e.offset = offsetOf(e.offset);
    }
    // |CONTEXT: every entry by its hash as a signed number.
    std::string file() const;

private:
    HashIndex index_;
    std::vector<Entry> entries_;
};

// The jumps and popups into this help file, one entry per distinct target
// in the order of first use.
class JumpTargets {
public:
    struct Target {
        std::string name;
        std::uint32_t hash = 0;
        PlaceRef first;
    };
    void add(std::string_view name, std::uint32_t hash, const PlaceRef& place);
    const std::vector<Target>& targets() const { return targets_; }
    // The jumps and popups to targets()[i].
    unsigned count(std::size_t i) const { return counts_[i]; }

private:
    HashIndex index_;
    std::vector<Target> targets_;
    std::vector<unsigned> counts_;  // beside the targets, so that a jump to one met before touches little
};

// The keywords: each one's topics, as TOPICOFFSETs in the order met (given
// as marks, as the context strings are, until resolved). Keywords that
// differ only in case are one keyword, as the viewer's case-blind look-up
// sees them; the first spelling is kept.
class KeywordTable {
public:
    // The keyword at that place, once however often it is named there.
    void add(std::string_view keyword, std::uint32_t offset);
    // Every place made a TOPICOFFSET: offsetOf(mark). Two places of a
    // keyword that are one TOPICOFFSET (a topic's start and its first
    // paragraph) are one entry.
    template <typename OffsetOf>
    void resolve(const OffsetOf& offsetOf) {
        entries_ = 0;
        for (auto& [key, k] : keywords_) {
            std::size_t n = 0;
            for (std::uint32_t o : k.offsets) {
                const std::uint32_t offset = offsetOf(o);
                if (n == 0 || k.offsets[n - 1] != offset) k.offsets[n++] = offset;
            }
            k.offsets.resize(n);
            entries_ += n;
        }
    }
    std::size_t entries() const { return entries_; }
    bool empty() const { return keywords_.empty(); }
    struct Files {
        std::string tree;  // |KWBTREE
        std::string data;  // |KWDATA
        std::string map;   // |KWMAP
    };
    Files files() const;

private:
    struct Keyword {
        std::string spelling;
        std::vector<std::uint32_t> offsets;
    };
    std::map<std::string, Keyword> keywords_;  // by the case-folded keyword
    std::size_t entries_ = 0;
};

// The key by which keywords are sorted and told apart: the letters of the
// Windows ANSI code page folded to upper case.
std::string keywordKey(std::string_view keyword);

// |TTLBTREE: the title of each topic by its TOPICOFFSET (ascending).
std::string titleFile(const std::vector<std::pair<std::uint32_t, std::string>>& titles);

// |CTXOMAP: the count, then each [MAP] number and its TOPICOFFSET (-1 for
// a context no topic defines).
std::string mapFile(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& numbers);

}  // namespace helpc
