#include "helpc/btree.hpp"

#include <algorithm>

namespace helpc {

BTreeBuilder::BTreeBuilder(const BTreeShape& shape) : shape_(shape) {}

void BTreeBuilder::closeLeaf() {
    if (!hasOpen_) return;
    leaves_.push_back(std::move(open_));
    open_ = Page{};
    hasOpen_ = false;
}

bool BTreeBuilder::add(std::string_view leaf, std::string_view key) {
    const std::size_t room = shape_.pageSize - kBTreeLeafHeader;
    // An index page must hold at least its header and two keys with their
    // page numbers, so that every level has fewer pages than the one below.
    if (leaf.size() > room || 2 * (key.size() + 2) > shape_.pageSize - kBTreeIndexHeader) return false;
    if (hasOpen_ && open_.body.size() + leaf.size() > room) closeLeaf();
    if (!hasOpen_) {
        open_.firstKey.assign(key);
        hasOpen_ = true;
        leafStarts_.push_back(static_cast<std::uint32_t>(entries_));
    }
    open_.body.append(leaf);
    ++open_.count;
    ++entries_;
    return true;
}

std::string BTreeBuilder::finish() {
    if (!hasOpen_ && leaves_.empty()) {  // the one empty leaf
        hasOpen_ = true;
        leafStarts_.push_back(0);
    }
    closeLeaf();

    // Pages are numbered as they are written: the leaves first, then each
    // level of index pages above them; the last page written is the root.
    Bytes pages;
    const unsigned size = shape_.pageSize;
    const std::size_t leafCount = leaves_.size();
    for (std::size_t i = 0; i < leafCount; ++i) {
        const Page& p = leaves_[i];
        pages.u16(static_cast<unsigned>(size - kBTreeLeafHeader - p.body.size()));
        pages.u16(p.count);
        pages.i16(i == 0 ? -1 : static_cast<int>(i - 1));
        pages.i16(i + 1 == leafCount ? -1 : static_cast<int>(i + 1));
        pages.bytes(p.body);
        pages.zeros(size - kBTreeLeafHeader - p.body.size());
    }

    // One level: the first key and page number of each page below.
    struct Child {
        std::string key;
        unsigned page;
    };
    std::vector<Child> below;
    below.reserve(leafCount);
    for (std::size_t i = 0; i < leafCount; ++i) below.push_back({leaves_[i].firstKey, static_cast<unsigned>(i)});
    unsigned pageCount = static_cast<unsigned>(leafCount);
    unsigned levels = 1;
    while (below.size() > 1) {
        std::vector<Child> level;
        std::size_t i = 0;
        while (i < below.size()) {
            // The page's lowest keys go to its first child; the others are
            // each named by their first key.
            const Child first = below[i++];
            Bytes body;
            unsigned count = 0;
            while (i < below.size() && body.size() + below[i].key.size() + 2 <= size - kBTreeIndexHeader) {
                body.bytes(below[i].key);
                body.u16(below[i].page);
                ++count;
                ++i;
            }
            pages.u16(static_cast<unsigned>(size - kBTreeIndexHeader - body.size()));
            pages.u16(count);
            pages.u16(first.page);
            pages.bytes(body.view());
            pages.zeros(size - kBTreeIndexHeader - body.size());
            level.push_back({first.key, pageCount++});
        }
        below = std::move(level);
        ++levels;
    }

    Bytes tree;
    tree.u16(kBTreeMagic);
    tree.u16(shape_.flags);
    tree.u16(size);
    tree.fixedString(shape_.structure, 16);
    tree.u16(0);                      // must be zero
    tree.u16(pageCount - levels);     // page splits: every page but the first of its level
    tree.u16(pageCount - 1);          // the root
    tree.u16(0xFFFF);                 // must be -1
    tree.u16(pageCount);
    tree.u16(levels);
    tree.u32(static_cast<std::uint32_t>(entries_));
    tree.bytes(pages.view());
    leaves_.clear();
    return tree.take();
}

BTreeWalk walkBTree(std::string_view bytes, const std::function<bool(ByteReader& entry)>& readEntry) {
    BTreeWalk w;
    const auto damaged = [&w](std::string why) {
        w.ok = false;
        w.problem = std::move(why);
        return w;
    };
    ByteReader head(bytes);
    const unsigned magic = head.u16();
    head.u16();  // flags
    w.pageSize = head.u16();
    w.structure.assign(head.fixedString(16));
    head.skip(4);  // must be zero, page splits
    unsigned page = head.u16();
    head.u16();  // must be -1
    w.pages = head.u16();
    w.levels = head.u16();
    w.entries = head.u32();
    if (!head.ok()) return damaged("B+ tree header cut short");
    if (magic != kBTreeMagic) return damaged("not a B+ tree (magic " + std::to_string(magic) + ")");
    if (w.pageSize < 16) return damaged("B+ tree page size " + std::to_string(w.pageSize));
    const std::string_view body = bytes.substr(kBTreeHeaderSize);
    const std::size_t available = body.size() / w.pageSize;
    if (w.levels == 0) return damaged("B+ tree of no levels");
    const auto pageBytes = [&](unsigned n) { return body.substr(std::size_t{n} * w.pageSize, w.pageSize); };

    // Down the first pages of the index levels to the first leaf.
    std::vector<bool> seen(available, false);
    for (unsigned level = 1; level < w.levels; ++level) {
        if (page >= available || seen[page]) return damaged("B+ tree index page " + std::to_string(page) + " out of place");
        seen[page] = true;
        ByteReader r(pageBytes(page));
        r.skip(4);
        page = r.u16();
    }
    unsigned previous = 0xFFFF;
    std::uint32_t found = 0;
    while (page != 0xFFFF) {
        if (page >= available || seen[page]) return damaged("B+ tree leaf page " + std::to_string(page) + " out of place");
        seen[page] = true;
        ByteReader r(pageBytes(page));
        r.u16();  // free bytes
        const int count = r.i16();
        const unsigned prev = r.u16();
        const unsigned next = r.u16();
        if (!r.ok() || count < 0) return damaged("B+ tree leaf page " + std::to_string(page) + " damaged");
        if (prev != previous) return damaged("B+ tree leaf page " + std::to_string(page) + " names the wrong previous page");
        for (int i = 0; i < count; ++i) {
            ByteReader entry(r.rest());
            if (!readEntry(entry) || !entry.ok()) {
                return damaged("B+ tree entry " + std::to_string(found) + " on page " + std::to_string(page) + " damaged");
            }
            r.skip(entry.pos());
            ++found;
        }
        previous = page;
        page = next;
    }
    if (found != w.entries) {
        return damaged("B+ tree holds " + std::to_string(found) + " entries, its header says " + std::to_string(w.entries));
    }
    return w;
}

}  // namespace helpc
