#include "scan/defs.hpp"

#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct TagEntry {
    std::string_view name;
    int start;
    int end;
};

#define TOPICC_TAG_ROW(tag, start, startCode, end, endCode) {tag, start, end},
constexpr TagEntry kTags[] = {TOPICC_TAGS(TOPICC_TAG_ROW)};
#undef TOPICC_TAG_ROW
static_assert(sizeof(kTags) / sizeof(kTags[0]) == 38, "the vocabulary has 38 tags");

constexpr std::size_t kTagCount = sizeof(kTags) / sizeof(kTags[0]);
constexpr std::size_t kLongestTag = 10;  // "blockquote"

constexpr char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool isLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

constexpr bool tagsFitTheIndex() {
    for (const TagEntry& t : kTags) {
        if (t.name.empty() || t.name.size() > kLongestTag || !isLowerLetter(t.name[0])) return false;
        for (char c : t.name) {
            if (c >= 'A' && c <= 'Z') return false;
        }
    }
    return true;
}
static_assert(tagsFitTheIndex(), "tag names are lower case, start with a letter and are at most 10 long");

// Where a tag name stands in kTagSlots: its length and its first two
// characters (lower case; the second none for a name of one) mixed so that
// no two of the tags share a slot (checked below). A lookup then compares
// with the one tag whose slot the name has.
constexpr std::size_t kSlots = 128;
constexpr std::size_t tagSlot(std::size_t length, unsigned char first, unsigned char second) {
    return (length + 2u * first + 5u * second) % kSlots;
}
constexpr std::size_t slotOf(std::string_view name) {
    return tagSlot(name.size(), static_cast<unsigned char>(name[0]),
                   name.size() > 1 ? static_cast<unsigned char>(name[1]) : 0);
}

// A name as the slots compare it: its characters, then zeros to the
// sixteenth, so that one look at sixteen bytes compares a whole name.
constexpr std::size_t kNameLook = 16;
static_assert(kLongestTag < kNameLook, "a tag name and a zero behind it fit one look");

struct TagSlots {
    alignas(kNameLook) char name[kSlots][kNameLook] = {};
    unsigned char size[kSlots] = {};  // 0 for an empty slot
    unsigned char row[kSlots] = {};   // the row of kTags
    bool shared = false;              // two tags would share a slot
};

constexpr TagSlots makeTagSlots() {
    TagSlots slots{};
    for (std::size_t i = 0; i < kTagCount; ++i) {
        const std::size_t slot = slotOf(kTags[i].name);
        if (slots.size[slot] != 0) slots.shared = true;
        slots.size[slot] = static_cast<unsigned char>(kTags[i].name.size());
        slots.row[slot] = static_cast<unsigned char>(i);
        for (std::size_t k = 0; k < kTags[i].name.size(); ++k) slots.name[slot][k] = kTags[i].name[k];
    }
    return slots;
}
constexpr TagSlots kTagSlots = makeTagSlots();
static_assert(!kTagSlots.shared, "every tag has a slot of its own");

// The row of the tag of this name (whole name, ASCII letters in any case),
// or none. The name has kNameLook readable bytes from its start on; those
// behind it do not count.
const TagEntry* findTagIn(const char* name, std::size_t len) {
    if (len == 0 || len > kLongestTag) return nullptr;
#if defined(__SSE2__)
    // The letters A to Z folded to a to z: a byte is one of them when it
    // lies in the 26 values from 'A' on, which a signed compare tells once
    // 'A' is moved to the lowest signed byte.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name));
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - 'A')));
    const __m128i upper = _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-0x80 + 26)));
    const __m128i lower = _mm_or_si128(v, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
    // The slot from the first two characters as they stand in the name,
    // each folded on its own: not read back from the folded look, which
    // would wait for the look to be stored.
    const std::size_t slot = tagSlot(len, static_cast<unsigned char>(lowerChar(name[0])),
                                     len > 1 ? static_cast<unsigned char>(lowerChar(name[1])) : 0);
    if (kTagSlots.size[slot] != len) return nullptr;
    const __m128i same = _mm_cmpeq_epi8(lower, _mm_load_si128(reinterpret_cast<const __m128i*>(kTagSlots.name[slot])));
    const unsigned inside = (1u << len) - 1;  // only the name's bytes count
    if ((static_cast<unsigned>(_mm_movemask_epi8(same)) & inside) != inside) return nullptr;
    return &kTags[kTagSlots.row[slot]];
#else
    char folded[kLongestTag];
    for (std::size_t i = 0; i < len; ++i) folded[i] = lowerChar(name[i]);
    const std::size_t slot = tagSlot(len, static_cast<unsigned char>(folded[0]),
                                     len > 1 ? static_cast<unsigned char>(folded[1]) : 0);
    if (kTagSlots.size[slot] != len) return nullptr;
    for (std::size_t i = 0; i < len; ++i) {
        if (folded[i] != kTagSlots.name[slot][i]) return nullptr;
    }
    return &kTags[kTagSlots.row[slot]];
#endif
}

// As findTagIn, for a name without readable bytes behind it.
const TagEntry* findTag(std::string_view tagName) {
    if (tagName.empty() || tagName.size() > kLongestTag) return nullptr;
    char look[kNameLook] = {};
    std::memcpy(look, tagName.data(), tagName.size());
    return findTagIn(look, tagName.size());
}

struct EntityEntry {
    std::string_view name;
    std::string_view rtf;
};

constexpr std::string_view kUndefinedEntity = "SONDERZEICHEN";

// Looked up in this order, with case distinguished.
constexpr EntityEntry kEntities[] = {
    {"szlig", "\\'df"}, {"sect", "\\'a7"},   {"lt", "<"},        {"gt", ">"},
    {"amp", "&"},       {"auml", "\\'e4"},   {"Auml", "\\'c4"},  {"ouml", "\\'f6"},
    {"Ouml", "\\'d6"},  {"uuml", "\\'fc"},   {"Uuml", "\\'dc"},  {"copy", "\\'a9"},
    {"nbsp", "\\~"},    {"egrave", "\\'e8"}, {"eacute", "\\'e9"}, {"ecirc", "\\'ea"},
    {"agrave", "\\'e0"}, {"aacute", "\\'e1"}, {"acirc", "\\'e2"}, {"ograve", "\\'f2"},
    {"oacute", "\\'f3"}, {"ocirc", "\\'f4"}, {"ccedil", "\\'e7"}, {"aring", "\\'e5"},
};
static_assert(sizeof(kEntities) / sizeof(kEntities[0]) == 24, "the entity table has 24 entries");

constexpr bool noLineEnds(std::string_view text) {
    for (char c : text)
        if (c == '\n' || c == '\r') return false;
    return true;
}
constexpr bool entitiesHoldNoLineEnd() {
    for (const EntityEntry& e : kEntities)
        if (!noLineEnds(e.rtf)) return false;
    return noLineEnds(kUndefinedEntity);
}
static_assert(entitiesHoldNoLineEnd(), "the RTF of every entity is written as its bytes stand");

// Where an entity name stands in kEntitySlots: its length and its first two
// characters (the second none for a name of one) mixed so that no two
// entities share a slot (checked below). The names differ, so the one entity
// whose slot a name has is the first in the table's order that it equals.
constexpr std::size_t kEntitySlotCount = 64;
constexpr std::size_t entitySlot(std::string_view name) {
    const unsigned first = static_cast<unsigned char>(name[0]);
    const unsigned second = name.size() > 1 ? static_cast<unsigned char>(name[1]) : 0u;
    return (7u * name.size() + first + 7u * second) % kEntitySlotCount;
}

struct EntitySlots {
    unsigned char row[kEntitySlotCount] = {};  // the row of kEntities, plus one; 0 for an empty slot
    bool shared = false;                        // two entities would share a slot
};

constexpr EntitySlots makeEntitySlots() {
    EntitySlots slots{};
    for (std::size_t i = 0; i < sizeof(kEntities) / sizeof(kEntities[0]); ++i) {
        unsigned char& row = slots.row[entitySlot(kEntities[i].name)];
        if (row != 0) slots.shared = true;
        row = static_cast<unsigned char>(i + 1);
    }
    return slots;
}
constexpr EntitySlots kEntitySlots = makeEntitySlots();
static_assert(!kEntitySlots.shared, "every entity has a slot of its own");

}  // namespace

int whichSymbol(std::string_view tagName) {
    const TagEntry* t = findTag(tagName);
    return t != nullptr ? t->start : SYM_UNKNOWN;
}

int whichEndSymbol(std::string_view tagName) {
    const TagEntry* t = findTag(tagName);
    return t != nullptr ? t->end : SYM_UNKNOWN;
}

int whichSymbolIn(const char* tagName, std::size_t size) {
    const TagEntry* t = findTagIn(tagName, size);
    return t != nullptr ? t->start : SYM_UNKNOWN;
}

int whichEndSymbolIn(const char* tagName, std::size_t size) {
    const TagEntry* t = findTagIn(tagName, size);
    return t != nullptr ? t->end : SYM_UNKNOWN;
}

std::string_view symbolName(int symbol) {
    for (const TagEntry& t : kTags) {
        if (t.start == symbol || t.end == symbol) return t.name;
    }
    return {};
}

ElementNodes::~ElementNodes() { freeElementList(kept_); }

ElementEntry* ElementNodes::take() {
    ElementEntry* node = kept_;
    if (node == nullptr) return new (std::nothrow) ElementEntry;
    kept_ = node->next;
    node->name.clear();
    node->value.clear();
    node->next = nullptr;
    return node;
}

void ElementNodes::keep(ElementEntry* list) {
    while (list != nullptr) {
        ElementEntry* next = list->next;
        list->next = kept_;
        kept_ = list;
        list = next;
    }
}

namespace {

// The node at the end of the record's list.
void appendNode(ElementData* record, ElementEntry* node) {
    if (record->list == nullptr) {
        record->list = node;
    } else {
        // A list put into the record without its last node is walked once.
        if (record->last == nullptr) {
            record->last = record->list;
            while (record->last->next != nullptr) record->last = record->last->next;
        }
        record->last->next = node;
    }
    record->last = node;
}

}  // namespace

void attribut2element(ElementData* record, std::string_view name, std::string_view value, Diagnostics& diag,
                      ElementNodes* nodes) {
    ElementEntry* node = nodes != nullptr ? nodes->take() : new (std::nothrow) ElementEntry;
    if (node == nullptr) diag.fatalError("Out of Memory");
    node->name.assignCut(name);
    node->value.assignCut(value);
    appendNode(record, node);
}

void attributeInBuffer(ElementData* record, std::string_view name, std::string_view value, Diagnostics& diag,
                       ElementNodes& nodes) {
    using NodeText = decltype(ElementEntry::name);
    static_assert(std::is_same_v<NodeText, decltype(ElementEntry::value)> && (NodeText::capacity + 1) % 16 == 0,
                  "a node's texts are whole blocks");
    ElementEntry* node = nodes.take();
    if (node == nullptr) diag.fatalError("Out of Memory");
    node->name.assignPadded(name.data(), name.size());
    node->value.assignPadded(value.data(), value.size());
    appendNode(record, node);
}

void freeElementList(ElementEntry* list) {
    while (list != nullptr) {
        ElementEntry* next = list->next;
        delete list;
        list = next;
    }
}

std::string_view whichEntity(std::string_view name, Diagnostics& diag) {
    if (!name.empty()) {
        const unsigned row = kEntitySlots.row[entitySlot(name)];
        if (row != 0 && kEntities[row - 1].name == name) return kEntities[row - 1].rtf;
    }
    diag.warning("undefined entity");
    return kUndefinedEntity;
}
