#include "scan/defs.hpp"

#include <new>

#include "common/utils.hpp"
#include "driver/error.hpp"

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

const TagEntry* findTag(std::string_view tagName) {
    for (const TagEntry& t : kTags) {
        // The length test first: it settles most rows without comparing letters.
        if (t.name.size() == tagName.size() && equalsIgnoringCase(t.name, tagName)) return &t;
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

void attribut2element(ElementData* record, std::string_view name, std::string_view value) {
    auto* node = new (std::nothrow) ElementEntry;
    if (node == nullptr) fatalError("Out of Memory");
    node->name.assignCut(name);
    node->value.assignCut(value);
    if (record->list == nullptr) {
        record->list = node;
        return;
    }
    ElementEntry* last = record->list;
    while (last->next != nullptr) last = last->next;
    last->next = node;
}

void freeElementList(ElementEntry* list) {
    while (list != nullptr) {
        ElementEntry* next = list->next;
        delete list;
        list = next;
    }
}

std::string_view whichEntity(std::string_view name) {
    for (const EntityEntry& e : kEntities) {
        if (e.name == name) return e.rtf;
    }
    warning("undefined entity");
    return "SONDERZEICHEN";
}
