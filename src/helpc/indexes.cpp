/*
 * Gathers context strings, jump targets and keywords as they are met and lays them out as the
 * bytes of the help file's look-up files. ContextTable and JumpTargets keep entries in order of
 * arrival, with a HashIndex giving the position for a hash; only hashes are compared, so two names
 * of equal hash share an entry. KeywordTable goes by an upper-cased key instead. Trees are built
 * through BTreeBuilder, one leaf record and its key at a time.
 */
#include "helpc/indexes.hpp"

#include <algorithm>

#include "helpc/btree.hpp"
#include "helpc/hlpbytes.hpp"

namespace helpc {

// Keeps the top 32 - shift_ bits of the product: a shift_ of 26 gives slots 0 to 63.
std::size_t HashIndex::slotOf(std::uint32_t hash) const {
    // Names that differ in their last letters have hashes close together:
    // a multiplication spreads them over the table.
    return static_cast<std::uint32_t>(hash * 0x9E3779B1u) >> shift_;
}

std::uint32_t HashIndex::find(std::uint32_t hash) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    // The walk wraps round at the end and needs an empty slot to stop at when the hash is absent;
    // insert's limit of half full provides one.
    for (std::size_t i = slotOf(hash);; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.position == kNone || s.hash == hash) return s.position;
    }
}

// For a new hash the result is next and true, and the caller must then append its entry at that
// position; for a known one it is the old position and false.
std::pair<std::uint32_t, bool> HashIndex::insert(std::uint32_t hash, std::uint32_t next) {
    // At most half the slots are taken, so that a look-up ends soon.
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slotOf(hash);; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.position == kNone) {
            s = {hash, next};
            ++used_;
            return {next, true};
        }
        if (s.hash == hash) return {s.position, false};
    }
}

void HashIndex::grow() {
    std::vector<Slot> old = std::move(slots_);
    // The first table has 64 slots and each later one twice as many: the 33rd hash takes shift_
    // from 26 to 25, so 128 slots.
    shift_ = old.empty() ? 32 - 6 : shift_ - 1;
    slots_.assign(std::size_t{1} << (32 - shift_), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.position == kNone) continue;
        // The new shift_ moves the slots, so every hash is placed afresh. No two are equal, so an
        // empty slot is all that is sought.
        std::size_t i = slotOf(s.hash);
        while (slots_[i].position != kNone) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

// Null means the entry was made. Otherwise the earlier entry of that hash comes back unchanged,
// and its name may differ from the one given.
const ContextTable::Entry* ContextTable::define(std::string_view name, std::uint32_t hash, std::uint32_t offset,
                                                const PlaceRef& place) {
    const auto [at, made] = index_.insert(hash, static_cast<std::uint32_t>(entries_.size()));
    if (!made) return &entries_[at];
    entries_.push_back({std::string(name), hash, offset, place});
    return nullptr;
}

const ContextTable::Entry* ContextTable::find(std::uint32_t hash) const {
    const std::uint32_t at = index_.find(hash);
    return at == HashIndex::kNone ? nullptr : &entries_[at];
}

std::string ContextTable::file() const {
    std::vector<std::pair<std::int32_t, std::uint32_t>> sorted;
    sorted.reserve(entries_.size());
    // The order is that of signed hashes: 0xFFFFFFFF counts as -1 and comes before 0.
    for (const Entry& e : entries_) sorted.emplace_back(static_cast<std::int32_t>(e.hash), e.offset);
    std::sort(sorted.begin(), sorted.end());
    BTreeBuilder tree({0x0002, kLookupPageSize, "L4"});
    for (const auto& [hash, offset] : sorted) {
        Bytes leaf;
        leaf.i32(hash);
        leaf.u32(offset);
        tree.add(leaf.view(), leaf.view().substr(0, 4));
    }
    return tree.finish();
}

void JumpTargets::add(std::string_view name, std::uint32_t hash, const PlaceRef& place) {
    const auto [at, made] = index_.insert(hash, static_cast<std::uint32_t>(targets_.size()));
    if (made) {
        targets_.push_back({std::string(name), hash, place});
        counts_.push_back(0);
    }
    // Counts every mention, the first included, while name and place stay those of the first.
    ++counts_[at];
}

std::string keywordKey(std::string_view keyword) {
    std::string key(keyword);
    for (char& c : key) {
        const auto u = static_cast<unsigned char>(c);
        // 0xE9 becomes 0xC9, for example. 0xF7 is the division sign in Latin-1, not a letter, and
        // stays.
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 0x20);
    }
    return key;
}

void KeywordTable::add(std::string_view keyword, std::uint32_t offset) {
    Keyword& k = keywords_[keywordKey(keyword)];
    // The first spelling met is the one written: "Print" and then "print" give one entry, "Print".
    if (k.spelling.empty()) k.spelling.assign(keyword);
    // The places come in ascending order: one named twice is the last.
    if (k.offsets.empty() || k.offsets.back() != offset) k.offsets.push_back(offset);
}

KeywordTable::Files KeywordTable::files() const {
    Files f;
    Bytes data;
    BTreeBuilder tree({0x0002, kLookupPageSize, "i24"});
    for (const auto& [key, k] : keywords_) {
        Bytes leaf;
        leaf.zstring(k.spelling);
        leaf.u16(static_cast<unsigned>(k.offsets.size()));
        // The byte position of this keyword's places in data, so it is taken before they are
        // appended: after a first keyword with two places, the second starts at 8.
        leaf.u32(static_cast<std::uint32_t>(data.size()));
        for (std::uint32_t o : k.offsets) data.u32(o);
        Bytes index;
        index.zstring(k.spelling);
        tree.add(leaf.view(), index.view());
    }
    f.tree = tree.finish();
    // |KWMAP: the number of the first keyword of each leaf page.
    Bytes map;
    const std::vector<std::uint32_t>& starts = tree.leafStarts();
    map.u16(static_cast<unsigned>(starts.size()));
    for (std::size_t page = 0; page < starts.size(); ++page) {
        map.u32(starts[page]);
        map.u16(static_cast<unsigned>(page));
    }
    f.data = data.take();
    f.map = map.take();
    return f;
}

// Titles go into the tree in the order given; unlike ContextTable::file, nothing is sorted here.
std::string titleFile(const std::vector<std::pair<std::uint32_t, std::string>>& titles) {
    BTreeBuilder tree({0x0002, kLookupPageSize, "Lz"});
    for (const auto& [offset, title] : titles) {
        Bytes leaf;
        leaf.u32(offset);
        leaf.zstring(title);
        tree.add(leaf.view(), leaf.view().substr(0, 4));
    }
    return tree.finish();
}

// A 16-bit count, then the pairs in the order given; an empty list leaves just the zero count.
std::string mapFile(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& numbers) {
    Bytes b;
    b.u16(static_cast<unsigned>(numbers.size()));
    for (const auto& [number, offset] : numbers) {
        b.u32(number);
        b.u32(offset);
    }
    return b.take();
}

}  // namespace helpc
