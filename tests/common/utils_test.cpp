#include "common/utils.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/defs.hpp"

namespace {

struct Attr {
    std::string_view name;
    std::string_view value;
};

struct LookupCase {
    const char* what;
    std::vector<Attr> list;
    std::string_view wanted;
    int result;
    std::string_view value;                // the output; "untouched" when not found
    std::vector<std::string_view> names;  // the node names afterwards
};

TEST(WhichValue, LooksUpBySubstringOfTheLowerCasedNames) {
    using namespace std::string_view_literals;
    const LookupCase cases[] = {
        {"quotes stripped, names lowered up to the match",
         {{"SRC", "x"}, {"ALT", "\"pic\""}, {"WIDTH", "1"}}, "alt", 1, "pic", {"src", "alt", "WIDTH"}},
        {"first substring match wins", {{"valign", "top"}, {"align", "left"}}, "align", 1, "top",
         {"valign", "align"}},
        {"id inside width", {{"width", "50"}}, "id", 1, "50", {"width"}},
        {"searched name lowered", {{"Align", "right"}}, "ALIGN", 1, "right", {"align"}},
        {"no value", {{"compact", ""}}, "compact", 1, "", {"compact"}},
        {"a lone double quote", {{"alt", "\""}}, "alt", 1, "", {"alt"}},
        {"two double quotes", {{"alt", "\"\""}}, "alt", 1, "", {"alt"}},
        {"only a trailing quote", {{"alt", "pic\""}}, "alt", 1, "pic", {"alt"}},
        {"only a leading quote", {{"alt", "\"pic"}}, "alt", 1, "pic", {"alt"}},
        {"one quote at each end only", {{"alt", "\"\"a\"b\"\""}}, "alt", 1, "\"a\"b\"", {"alt"}},
        {"single quotes stay", {{"alt", "'pic'"}}, "alt", 1, "'pic'", {"alt"}},
        {"references not decoded", {{"href", "a&amp;b"}}, "href", 1, "a&amp;b", {"href"}},
        {"NUL is a character", {{"na\0me"sv, "v\0"sv}}, "me", 1, "v\0"sv, {"na\0me"sv}},
        {"not found", {{"HREF", "x"}}, "name", 0, "untouched", {"href"}},
        {"empty list", {}, "align", 0, "untouched", {}},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        ElementData record;
        for (const Attr& a : c.list) attribut2element(&record, a.name, a.value);
        Text<80> value("untouched");
        EXPECT_EQ(whichValue(c.wanted, value, record.list), c.result);
        EXPECT_EQ(value, c.value);
        std::vector<std::string_view> names;
        for (ElementEntry* e = record.list; e != nullptr; e = e->next) names.push_back(e->name.view());
        EXPECT_EQ(names, c.names);
        freeElementList(record.list);
    }
}

TEST(WhichValue, ValueOfSeventyNineCharactersFits) {
    ElementData record;
    std::string longest(79, 'v');
    attribut2element(&record, "alt", longest);
    Text<80> value;
    EXPECT_EQ(whichValue("alt", value, record.list), 1);
    EXPECT_EQ(value, longest);
    freeElementList(record.list);
}

}  // namespace
