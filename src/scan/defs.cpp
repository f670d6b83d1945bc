#include "scan/defs.hpp"

#include <new>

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

struct TagSlots {
    unsigned char row[kSlots] = {};  // the row of kTags plus one; 0 for none
    bool shared = false;             // two tags would share a slot
};

constexpr TagSlots makeTagSlots() {
    TagSlots slots{};
    for (std::size_t i = 0; i < kTagCount; ++i) {
        unsigned char& row = slots.row[slotOf(kTags[i].name)];
        if (row != 0) slots.shared = true;
        row = static_cast<unsigned char>(i + 1);
    }
    return slots;
}
constexpr TagSlots kTagSlots = makeTagSlots();
static_assert(!kTagSlots.shared, "every tag has a slot of its own");

// The row of the tag of this name (whole name, ASCII letters in any case), or none.
const TagEntry* findTag(std::string_view tagName) {
    const std::size_t len = tagName.size();
    if (len == 0 || len > kLongestTag) return nullptr;
    const auto first = static_cast<unsigned char>(lowerChar(tagName[0]));
    const auto second = len > 1 ? static_cast<unsigned char>(lowerChar(tagName[1])) : static_cast<unsigned char>(0);
    const unsigned row = kTagSlots.row[tagSlot(len, first, second)];
    if (row == 0) return nullptr;
    const TagEntry& t = kTags[row - 1];
    if (t.name.size() != len) return nullptr;
    for (std::size_t i = 0; i < len; ++i) {
        if (lowerChar(tagName[i]) != t.name[i]) return nullptr;
    }
    return &t;
}

struct EntityEntry {
    std::string_view name;
    std::string_view rtf;
};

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

}  // namespace

int whichSymbol(std::string_view tagName) {
    const TagEntry* t = findTag(tagName);
    return t != nullptr ? t->start : SYM_UNKNOWN;
}

int whichEndSymbol(std::string_view tagName) {
    const TagEntry* t = findTag(tagName);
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

void attribut2element(ElementData* record, std::string_view name, std::string_view value, Diagnostics& diag,
                      ElementNodes* nodes) {
    ElementEntry* node = nodes != nullptr ? nodes->take() : new (std::nothrow) ElementEntry;
    if (node == nullptr) diag.fatalError("Out of Memory");
    node->name.assignCut(name);
    node->value.assignCut(value);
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

void freeElementList(ElementEntry* list) {
    while (list != nullptr) {
        ElementEntry* next = list->next;
        delete list;
        list = next;
    }
}

std::string_view whichEntity(std::string_view name, Diagnostics& diag) {
    for (const EntityEntry& e : kEntities) {
        // The first character and the length rule most names out at once.
        if (e.name.size() == name.size() && e.name[0] == name[0] && e.name == name) return e.rtf;
    }
    diag.warning("undefined entity");
    return "SONDERZEICHEN";
}
