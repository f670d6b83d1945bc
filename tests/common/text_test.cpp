/*
 * Exercises the fixed-capacity Text buffer and the helpers for numbers, buffer appends and time
 * differences. Text refuses what does not fit by returning false, whereas appendString turns the
 * same condition into a fatal report. Reports go to a TextSink, so their exact text can be
 * compared.
 */
#include "common/text.hpp"

#include <gtest/gtest.h>

#include "../diagnostics/text_sink.hpp"
#include "common/utils.hpp"

TEST(Text, AppendStopsAtCapacity) {
    Text<4> t;
    EXPECT_TRUE(t.append("abc"));
    EXPECT_FALSE(t.push('d'));
    EXPECT_FALSE(t.append("x"));
    EXPECT_EQ(t, "abc");
    t.clear();
    // Text<4> has room for three characters; appendCut stores the part that fits and still returns
    // false.
    EXPECT_FALSE(t.appendCut("wxyz"));
    EXPECT_EQ(t, "wxy");
}

TEST(Text, CarriesNulBytes) {
    Text<8> t;
    t.append(std::string_view("a\0b", 3));
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(t.view(), std::string_view("a\0b", 3));
}

TEST(Text, InsertAndErase) {
    Text<8> t("ace");
    EXPECT_TRUE(t.insert(1, "b"));
    EXPECT_TRUE(t.insert(3, "d"));
    EXPECT_EQ(t, "abcde");
    // Five characters plus three exceed the seven that Text<8> holds. The refused insert changes
    // nothing, or the erase below would not leave "ae".
    EXPECT_FALSE(t.insert(0, "xyz"));
    t.erase(1, 3);
    EXPECT_EQ(t, "ae");
}

TEST(Utils, MyItoa) {
    TextSink sink;
    Diagnostics diag(sink);
    EXPECT_EQ(my_itoa(7, diag), "7");
    EXPECT_EQ(my_itoa(2147483647, diag), "2147483647");
    unsigned w = 0, e = 0;
    diag.value_of_WarningsErrors(&w, &e);
    EXPECT_EQ(e, 0u);
    EXPECT_EQ(my_itoa(0, diag), "1");
    EXPECT_EQ(my_itoa(-5, diag), "1");
    EXPECT_EQ(sink.out, "\nError   line   0: found a non-positiv value\nError   line   0: found a non-positiv value");
    diag.value_of_WarningsErrors(&w, &e);
    EXPECT_EQ(e, 2u);
}

TEST(Utils, AppendStringOverflowIsFatal) {
    TextSink sink;
    Diagnostics diag(sink);
    Text<80> t;
    for (int i = 0; i < 79; ++i) appendString(t, 'x', diag);
    EXPECT_EQ(t.size(), 79u);
    EXPECT_THROW(appendString(t, 'y', diag), FatalStop);
    EXPECT_EQ(t.size(), 79u);
    EXPECT_EQ(sink.out, "\nFatal Error line   0: String buffer overflow!\n");
}

TEST(Utils, DiffTime) {
    DosTime a{10, 59, 58, 90};
    DosTime b{11, 0, 1, 5};
    // Minute and hour roll over: 11:00:01.05 less 10:59:58.90 is 2.15 seconds, the last field
    // being hundredths.
    EXPECT_NEAR(diffTime(a, b), 2.15, 1e-9);
    EXPECT_NEAR(diffTime(b, a), 2.15, 1e-9);  // reversed: the absolute value
}
