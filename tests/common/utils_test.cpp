#include "common/utils.hpp"

#include <gtest/gtest.h>

#include <climits>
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

TEST(WhichValue, LooksUpByTheWholeLowerCasedName) {
    using namespace std::string_view_literals;
    const LookupCase cases[] = {
        {"quotes stripped, names lowered up to the match",
         {{"SRC", "x"}, {"ALT", "\"pic\""}, {"WIDTH", "1"}}, "alt", 1, "pic", {"src", "alt", "WIDTH"}},
        // A name that only contains the searched one is another attribute.
        {"valign is no align", {{"valign", "top"}, {"align", "left"}}, "align", 1, "left", {"valign", "align"}},
        {"width is no id", {{"width", "50%"}}, "id", 0, "untouched", {"width"}},
        {"bgcolor is no color", {{"bgcolor", "red"}}, "color", 0, "untouched", {"bgcolor"}},
        {"rename is no name", {{"rename", "x"}, {"NAME", "y"}}, "name", 1, "y", {"rename", "name"}},
        {"datahref is no href", {{"datahref", "x"}}, "href", 0, "untouched", {"datahref"}},
        {"nor is a part of the name", {{"al", "x"}}, "align", 0, "untouched", {"al"}},
        {"the first of two wins", {{"id", "a"}, {"ID", "b"}}, "id", 1, "a", {"id", "ID"}},
        {"searched name lowered", {{"Align", "right"}}, "ALIGN", 1, "right", {"align"}},
        {"no value", {{"compact", ""}}, "compact", 1, "", {"compact"}},
        // One quote of either kind goes at each end; the two need not match.
        {"a lone double quote", {{"alt", "\""}}, "alt", 1, "", {"alt"}},
        {"two double quotes", {{"alt", "\"\""}}, "alt", 1, "", {"alt"}},
        {"only a trailing quote", {{"alt", "pic\""}}, "alt", 1, "pic", {"alt"}},
        {"only a leading quote", {{"alt", "\"pic"}}, "alt", 1, "pic", {"alt"}},
        {"one quote at each end only", {{"alt", "\"\"a\"b\"\""}}, "alt", 1, "\"a\"b\"", {"alt"}},
        {"single quotes", {{"alt", "'pic'"}}, "alt", 1, "pic", {"alt"}},
        {"a lone single quote", {{"alt", "'"}}, "alt", 1, "", {"alt"}},
        {"only a trailing single quote", {{"alt", "pic'"}}, "alt", 1, "pic", {"alt"}},
        {"mixed quotes", {{"alt", "'pic\""}}, "alt", 1, "pic", {"alt"}},
        {"one single quote at each end only", {{"alt", "''a''"}}, "alt", 1, "'a'", {"alt"}},
        {"quotes inside stay", {{"alt", "it's"}}, "alt", 1, "it's", {"alt"}},
        {"references not decoded", {{"href", "a&amp;b"}}, "href", 1, "a&amp;b", {"href"}},
        {"NUL is a character", {{"na\0me"sv, "v\0"sv}}, "na\0me"sv, 1, "v\0"sv, {"na\0me"sv}},
        {"not found", {{"HREF", "x"}}, "name", 0, "untouched", {"href"}},
        {"empty list", {}, "align", 0, "untouched", {}},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        Diagnostics diag;
        ElementData record;
        for (const Attr& a : c.list) attribut2element(&record, a.name, a.value, diag);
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
    Diagnostics diag;
    ElementData record;
    std::string longest(79, 'v');
    attribut2element(&record, "alt", longest, diag);
    Text<80> value;
    EXPECT_EQ(whichValue("alt", value, record.list), 1);
    EXPECT_EQ(value, longest);
    freeElementList(record.list);
}

// The form of a colour value and of the column limit.
TEST(WholeNumber, TakesOnlyAWholeDecimalNumber) {
    struct Case {
        std::string_view text;
        bool whole;
        bool negative;
        std::string_view digits;
        int clamped;
    };
    const Case cases[] = {
        {"3", true, false, "3", 3},
        {"+03", true, false, "3", 3},
        {" \t\n-12", true, true, "12", -12},
        {"000", true, false, "0", 0},
        {"-0", true, false, "0", 0},  // zero has no sign
        {"2147483647", true, false, "2147483647", INT_MAX},
        {"2147483648", true, false, "2147483648", INT_MAX},
        {"-2147483648", true, true, "2147483648", INT_MIN},
        {"-2147483649", true, true, "2147483649", INT_MIN},
        {"00000000000000000042", true, false, "42", 42},
        {"99999999999999999999", true, false, "99999999999999999999", INT_MAX},
        {"", false, false, "", 0},
        {" ", false, false, "", 0},
        {"+", false, false, "", 0},
        {"+-1", false, false, "", 0},
        {"abc", false, false, "", 0},
        {"5x", false, false, "", 0},
        {"1e9", false, false, "", 0},
        {"1 ", false, false, "", 0},  // nothing may follow, white space neither
        {"1INJECTED", false, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        WholeNumber number;
        ASSERT_EQ(wholeNumber(c.text, number), c.whole);
        if (!c.whole) continue;
        EXPECT_EQ(number.negative, c.negative);
        EXPECT_EQ(number.digits, c.digits);
        EXPECT_EQ(clampToInt(number), c.clamped);
    }
}

}  // namespace
