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

char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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

// The tags grouped by length and first letter: the rows of kTags in that
// order, and for every (length, letter) the first of them and their count.
// A lookup then compares letters only with the few names that can match.
struct TagIndex {
    unsigned char order[kTagCount] = {};
    unsigned char first[kLongestTag + 1][26] = {};
    unsigned char count[kLongestTag + 1][26] = {};
};

constexpr TagIndex makeTagIndex() {
    TagIndex x{};
    std::size_t n = 0;
    for (std::size_t len = 1; len <= kLongestTag; ++len) {
        for (std::size_t letter = 0; letter < 26; ++letter) {
            x.first[len][letter] = static_cast<unsigned char>(n);
            for (std::size_t i = 0; i < kTagCount; ++i) {
                const std::string_view name = kTags[i].name;
                if (name.size() == len && static_cast<std::size_t>(name[0] - 'a') == letter) {
                    x.order[n++] = static_cast<unsigned char>(i);
                    ++x.count[len][letter];
                }
            }
        }
    }
    return x;
}
constexpr TagIndex kTagIndex = makeTagIndex();

// The row of the tag of this name (any case), or none.
const TagEntry* findTag(std::string_view tagName) {
    const std::size_t len = tagName.size();
    if (len == 0 || len > kLongestTag) return nullptr;
    const unsigned letter = static_cast<unsigned char>(tagName[0] | 0x20) - 'a';  // A-Z folded onto a-z
    if (letter >= 26) return nullptr;
    const unsigned from = kTagIndex.first[len][letter];
    const unsigned to = from + kTagIndex.count[len][letter];
    for (unsigned j = from; j < to; ++j) {
        const TagEntry& t = kTags[kTagIndex.order[j]];
        std::size_t i = 1;
        while (i < len && lowerChar(tagName[i]) == t.name[i]) ++i;
        if (i == len) return &t;
    }
    return nullptr;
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

void ElementNodes::giveBack(ElementEntry* list) {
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
