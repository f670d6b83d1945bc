#include "text/ftext.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// One page as the tests see it: capacity and characters in use.
struct Shape {
    unsigned size;
    unsigned len;
    bool operator==(const Shape& o) const { return size == o.size && len == o.len; }
};
std::ostream& operator<<(std::ostream& os, const Shape& s) { return os << s.size << "/" << s.len; }

// A text of n characters that shows where each one came from.
std::string pattern(std::size_t n, char base = 'a') {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(base + i % 23);
    return s;
}

// A page budget that runs out after a given number of pages.
struct CountedPages : PageBudget {
    int left = -1;  // negative: no limit
    bool allowPage() override {
        if (left == 0) return false;
        if (left > 0) --left;
        return true;
    }
};

// Fresh text buffers for every test, under a page budget the test may set;
// the buffers' routines are called as the modules call them.
class TextBuffersTest : public testing::Test {
protected:
    // The next n page allocations succeed and every later one fails as if
    // memory had run out; a negative n lifts the limit.
    void failPageAllocationsAfter(int n) { pages.left = n; }

    int create() { return buffers.create(); }
    int add(int h, char c) { return buffers.add(h, c); }
    int addstr(int h, std::string_view s) { return buffers.addstr(h, s); }
    int addftext(int dst, int src) { return buffers.addftext(dst, src); }
    char* appendSpace(int h, unsigned* room) { return buffers.appendSpace(h, room); }
    void commitAppend(int h, unsigned n) { buffers.commitAppend(h, n); }
    int writeText(DosFile* fp, int h) { return buffers.writeText(fp, h); }
    void deleteText(int h) { buffers.deleteText(h); }
    void deleteAll(int h) { buffers.deleteAll(h); }
    int ftextlen(int h) { return buffers.ftextlen(h); }
    int replace(int h, char c, std::string_view s) { return buffers.replace(h, c, s); }
    int replace_with_out_end(int h, char c, std::string_view s) { return buffers.replace_with_out_end(h, c, s); }
    unsigned charClasses(int h, const std::array<unsigned char, 256>& classes) {
        return buffers.charClasses(h, classes);
    }
    const TextPage* firstPage(int h) { return buffers.firstPage(h); }
    const TextPage* lastPage(int h) { return buffers.lastPage(h); }

    std::vector<Shape> chainOf(int h) {
        std::vector<Shape> shapes;
        for (const TextPage* p = firstPage(h); p != nullptr; p = p->next) shapes.push_back({p->size, p->len});
        return shapes;
    }

    std::string textOf(int h) {
        std::string s;
        for (const TextPage* p = firstPage(h); p != nullptr; p = p->next) s.append(p->data, p->len);
        return s;
    }

    // Every page within its capacity, and the last pointer at the chain's end.
    void expectSound(int h) {
        const TextPage* p = firstPage(h);
        ASSERT_NE(p, nullptr);
        for (; p->next != nullptr; p = p->next) ASSERT_LE(p->len, p->size);
        ASSERT_LE(p->len, p->size);
        ASSERT_EQ(p, lastPage(h));
    }

    void addAll(int h, std::string_view s) {
        for (char c : s) ASSERT_EQ(add(h, c), 0);
    }

    // Appends through appendSpace and commitAppend in pieces of `piece`
    // characters (the last one shorter).
    void appendInPieces(int h, std::string_view s, unsigned piece) {
        while (!s.empty()) {
            unsigned room = 0;
            char* free = appendSpace(h, &room);
            ASSERT_NE(free, nullptr);
            ASSERT_GT(room, 0u);
            unsigned n = static_cast<unsigned>(std::min<std::size_t>({s.size(), room, piece}));
            std::memcpy(free, s.data(), n);
            commitAppend(h, n);
            s.remove_prefix(n);
        }
    }

    CountedPages pages;
    TextBuffers buffers{&pages};
};

TEST_F(TextBuffersTest, HandlesAreTakenLowestFirstAndFreedByDeleteAll) {
    EXPECT_EQ(create(), 0);
    EXPECT_EQ(create(), 1);
    EXPECT_EQ(create(), 2);
    EXPECT_EQ(create(), -1);
    deleteAll(1);
    EXPECT_EQ(firstPage(1), nullptr);
    EXPECT_EQ(create(), 1);
    EXPECT_EQ(chainOf(1), (std::vector<Shape>{{4096, 0}}));
}

TEST_F(TextBuffersTest, CreateWithoutMemoryLeavesTheHandleFree) {
    failPageAllocationsAfter(0);
    EXPECT_EQ(create(), -2);
    failPageAllocationsAfter(-1);
    EXPECT_EQ(create(), 0);
}

TEST_F(TextBuffersTest, AddFillsAPageThenStartsANewOne) {
    int h = create();
    std::string text = pattern(4096);
    addAll(h, text);
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 4096}}));
    failPageAllocationsAfter(0);
    EXPECT_EQ(add(h, 'x'), 1);  // refused, nothing added
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 4096}}));
    failPageAllocationsAfter(-1);
    EXPECT_EQ(add(h, '\0'), 0);  // any byte, NUL included
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 4096}, {4096, 1}}));
    EXPECT_EQ(textOf(h), text + std::string(1, '\0'));
    expectSound(h);
}

TEST_F(TextBuffersTest, Addstr) {
    struct Case {
        const char* what;
        std::size_t before;  // characters added first
        std::size_t length;  // of the string
        int allocations;     // allowed page allocations (-1: any)
        int result;
        std::vector<Shape> chain;
    };
    const Case cases[] = {
        {"fits the free room exactly", 10, 4086, -1, 0, {{4096, 4096}}},
        {"spills into a new page", 4000, 200, -1, 0, {{4096, 4096}, {4096, 104}}},
        {"full page, one page more", 4096, 4096, -1, 0, {{4096, 4096}, {4096, 4096}}},
        {"full page, too long", 4096, 4097, -1, 2, {{4096, 4096}}},
        {"beyond the free room by too much", 100, 4096 + 3997, -1, 2, {{4096, 100}}},
        {"out of memory", 4000, 200, 0, 1, {{4096, 4000}}},
        {"empty string", 5, 0, -1, 0, {{4096, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int h = create();
        std::string before = pattern(c.before);
        std::string s = pattern(c.length, 'A');
        if (!s.empty()) s[s.size() / 2] = '\0';  // a NUL does not end the string
        addAll(h, before);
        failPageAllocationsAfter(c.allocations);
        EXPECT_EQ(addstr(h, s), c.result);
        failPageAllocationsAfter(-1);
        EXPECT_EQ(chainOf(h), c.chain);
        EXPECT_EQ(textOf(h), c.result == 0 ? before + s : before);
        expectSound(h);
        deleteAll(h);
    }
}

TEST_F(TextBuffersTest, AddstrFillingThePageLeavesTheNextAddToANewPage) {
    int h = create();
    addAll(h, "xy");
    ASSERT_EQ(addstr(h, pattern(4094)), 0);
    EXPECT_EQ(add(h, 'z'), 0);
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 4096}, {4096, 1}}));
}

TEST_F(TextBuffersTest, AppendSpaceBuildsTheChainOfAdd) {
    // From an empty buffer, from a filled page, and behind a small page
    // that the editing added: the chain is the one add builds.
    const std::string text = pattern(2 * 4096 + 700);
    for (unsigned piece : {1u, 7u, 4096u, 100000u}) {
        for (int start = 0; start < 3; ++start) {
            int a = create();
            int b = create();
            for (int h : {a, b}) {
                if (start == 1) addAll(h, pattern(4096));
                if (start == 2) {
                    std::string full = pattern(4096);
                    full[5] = '{';
                    addAll(h, full);
                    ASSERT_EQ(replace(h, '{', "\\{"), 1);  // a 512 page ends the chain
                }
            }
            addAll(a, text);
            appendInPieces(b, text, piece);
            EXPECT_EQ(chainOf(b), chainOf(a)) << "piece " << piece << ", start " << start;
            EXPECT_EQ(textOf(b), textOf(a));
            expectSound(b);
            deleteAll(a);
            deleteAll(b);
        }
    }
}

TEST_F(TextBuffersTest, AppendSpaceOutOfMemoryChangesNothing) {
    int h = create();
    addAll(h, pattern(4096));
    failPageAllocationsAfter(0);
    unsigned room = 99;
    EXPECT_EQ(appendSpace(h, &room), nullptr);
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 4096}}));
    failPageAllocationsAfter(-1);
    ASSERT_NE(appendSpace(h, &room), nullptr);
    EXPECT_EQ(room, 4096u);
    commitAppend(h, 0);
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 4096}, {4096, 0}}));
}

TEST_F(TextBuffersTest, AddftextCopiesThePagesBehindTheDestination) {
    int dst = create();
    int src = create();
    std::string source = pattern(4101);
    addAll(src, source);
    addAll(dst, "ab");
    ASSERT_EQ(addftext(dst, src), 0);
    EXPECT_EQ(chainOf(dst), (std::vector<Shape>{{4096, 2}, {4096, 4096}, {4096, 5}}));
    EXPECT_EQ(textOf(dst), "ab" + source);
    EXPECT_EQ(textOf(src), source);
    EXPECT_EQ(chainOf(src), (std::vector<Shape>{{4096, 4096}, {4096, 5}}));
    expectSound(dst);
    // Appends go behind the copy, not into the free room of the first page.
    EXPECT_EQ(add(dst, '!'), 0);
    EXPECT_EQ(textOf(dst), "ab" + source + "!");

    failPageAllocationsAfter(0);
    EXPECT_EQ(addftext(dst, src), 1);
}

TEST_F(TextBuffersTest, DeleteTextKeepsOneEmptyPage) {
    int h = create();
    addAll(h, pattern(4 * 4096 + 7));
    ASSERT_EQ(chainOf(h).size(), 5u);
    deleteText(h);
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 0}}));
    expectSound(h);
    EXPECT_EQ(ftextlen(h), 0);
    addAll(h, "ok");
    EXPECT_EQ(textOf(h), "ok");
}

TEST_F(TextBuffersTest, WriteTextWritesEveryPageInTextMode) {
    std::string path = testing::TempDir() + "ftext_write.txt";
    int h = create();
    std::string text = pattern(4100);
    text[4095] = '\n';  // a line end at the page border
    addAll(h, text);
    int empty = create();

    DosFile* f = dosOpenHost(path, DosMode::Write);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(writeText(f, empty), 0);
    EXPECT_EQ(writeText(f, h), 0);
    ASSERT_EQ(dosClose(f), 0);

    std::ifstream in(path, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, text.substr(0, 4095) + "\r\n" + text.substr(4096));
    std::remove(path.c_str());
}

TEST_F(TextBuffersTest, FtextlenUsesTheWidthTable) {
    // The widths of the printable characters, row by row in code order.
    struct Row {
        std::string_view chars;
        std::vector<int> widths;
    };
    const Row rows[] = {
        {" !\"#$%&'()*+,-./", {50, 60, 80, 100, 100, 169, 150, 40, 70, 70, 90, 110, 50, 70, 50, 60}},
        {"0123456789:;<=>?", {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 60, 50, 110, 110, 110, 90}},
        {"@ABCDEFGHIJKLMNO", {180, 140, 130, 130, 140, 120, 110, 140, 140, 60, 80, 140, 110, 169, 140, 140}},
        {"PQRSTUVWXYZ[]^_", {110, 140, 130, 110, 120, 130, 130, 180, 140, 140, 110, 70, 70, 80, 100}},
        {"`abcdefghijklmno", {60, 90, 100, 90, 100, 90, 60, 90, 90, 60, 60, 90, 60, 140, 90, 100}},
        {"pqrstuvwxyz|~", {100, 100, 70, 80, 50, 90, 100, 150, 90, 90, 80, 30, 110}},
    };
    int h = create();
    for (const Row& row : rows) {
        ASSERT_EQ(row.chars.size(), row.widths.size());
        for (std::size_t i = 0; i < row.chars.size(); ++i) {
            deleteText(h);
            add(h, row.chars[i]);
            EXPECT_EQ(ftextlen(h), row.widths[i]) << "character " << row.chars[i];
        }
    }

    struct Case {
        std::string_view text;
        int width;
    };
    const Case cases[] = {
        {"AW", 320},
        {"{x}", 310},                             // braces as wide as the tilde
        {"\\", 110},                              // so is the backslash
        {"\t", 110},                              // and every control character
        {"\n", 110},
        {std::string_view("\0", 1), 110},
        {"\x7f\x80\xff", 330},                    // and every byte above 126
        {"", 0},
    };
    for (const Case& c : cases) {
        deleteText(h);
        addAll(h, c.text);
        EXPECT_EQ(ftextlen(h), c.width) << testing::PrintToString(std::string(c.text));
    }

    // Across pages.
    deleteText(h);
    addAll(h, std::string(5000, 'M'));
    EXPECT_EQ(ftextlen(h), 5000 * 169);

    // 11,930,465 "W" of 180 units are more than an int holds.
    deleteText(h);
    auto addW = [this, h](unsigned long n) {
        while (n > 0) {
            unsigned room = 0;
            char* free = appendSpace(h, &room);
            ASSERT_NE(free, nullptr);
            const unsigned k = n < room ? static_cast<unsigned>(n) : room;
            std::memset(free, 'W', k);
            commitAppend(h, k);
            n -= k;
        }
    };
    addW(11930464);
    EXPECT_EQ(ftextlen(h), 11930464 * 180);
    addW(1);
    EXPECT_EQ(ftextlen(h), INT_MAX);
    addW(100000);
    EXPECT_EQ(ftextlen(h), INT_MAX);
}

// ---- editing ------------------------------------------------------------

TEST_F(TextBuffersTest, ReplaceInOnePage) {
    struct Case {
        std::string_view text;
        char c;
        std::string_view s;
        int result;
        std::string_view after;
    };
    const Case cases[] = {
        {"abc", 'x', "yy", 0, "abc"},                                  // no occurrence
        {"a\\b\\cd\\efg", '\\', "\\\\", 3, "a\\\\b\\\\cd\\\\efg"},     // grows, each once
        {"a{b}c", '{', "\\{", 1, "a\\{b}c"},                           // not searched again
        {"x\ny\n", '\n', "", 2, "xy"},                                 // deletion
        {"\n\n\nz", '\n', "", 3, "z"},                                 // neighbours deleted too
        {"a\tb", '\t', "\\tab ", 1, "a\\tab b"},
        {"aXbX", 'X', "Y", 2, "aYbY"},                                 // substitution
        {std::string_view("a\0b", 3), '\0', "\\0", 1, "a\\0b"},        // NUL is a character
        {"ab", 'b', std::string_view("\0\0", 2), 1, std::string_view("a\0\0", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        int h = create();
        addAll(h, c.text);
        EXPECT_EQ(replace(h, c.c, c.s), c.result);
        EXPECT_EQ(textOf(h), c.after);
        EXPECT_EQ(chainOf(h).size(), 1u);
        expectSound(h);
        deleteAll(h);
    }
}

TEST_F(TextBuffersTest, EmptyReplacementKeepsEveryPage) {
    int h = create();
    addAll(h, std::string(5000, '\n'));
    EXPECT_EQ(replace(h, '\n', ""), 5000);
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 0}, {4096, 0}}));
    expectSound(h);
}

TEST_F(TextBuffersTest, OverflowOfAFullPageGoesToTheNextPage) {
    int h = create();
    std::string text = pattern(4096 + 10);
    text[99] = '{';
    addAll(h, text);
    EXPECT_EQ(replace(h, '{', "\\{"), 1);
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 4096}, {4096, 11}}));
    EXPECT_EQ(firstPage(h)->next->data[0], text[4095]);
    EXPECT_EQ(textOf(h), text.substr(0, 99) + "\\{" + text.substr(100));
    expectSound(h);
}

TEST_F(TextBuffersTest, OverflowOfTheLastPageGetsASmallPage) {
    int h = create();
    std::string text = pattern(4096);
    text[99] = '{';
    addAll(h, text);
    EXPECT_EQ(replace(h, '{', "\\{"), 1);
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 4096}, {512, 1}}));
    expectSound(h);
    addAll(h, "z");  // appends follow behind the moved character
    EXPECT_EQ(textOf(h), text.substr(0, 99) + "\\{" + text.substr(100) + "z");
}

TEST_F(TextBuffersTest, OverflowIntoAFullSuccessorGetsASmallPageBetween) {
    int h = create();
    std::string text = pattern(2 * 4096);
    text[10] = '#';
    addAll(h, text);
    EXPECT_EQ(replace(h, '#', "<hash>"), 1);
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 4096}, {512, 5}, {4096, 4096}}));
    EXPECT_EQ(textOf(h), text.substr(0, 10) + "<hash>" + text.substr(11));
    expectSound(h);
}

TEST_F(TextBuffersTest, ReplacementLongerThanTheRestOfThePage) {
    // A full page ending in a line end, and a next page with one more.
    int h = create();
    std::string text = pattern(4095) + "\n" + "x\ny";
    addAll(h, text);
    EXPECT_EQ(replace(h, '\n', "\\line\n"), 2);
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 4096}, {4096, 13}}));
    EXPECT_EQ(firstPage(h)->data[4095], '\\');
    EXPECT_EQ(textOf(h), pattern(4095) + "\\line\nx\\line\ny");
    expectSound(h);

    // The longest replacement, near the end of a full last page: its tail
    // and the five characters behind the occurrence fill a small page.
    int g = create();
    std::string full = pattern(4096);
    full[4090] = '%';
    addAll(g, full);
    std::string longest = pattern(513, 'A');
    EXPECT_EQ(replace(g, '%', longest), 1);
    EXPECT_EQ(chainOf(g), (std::vector<Shape>{{4096, 4096}, {512, 512}}));
    EXPECT_EQ(textOf(g), full.substr(0, 4090) + longest + full.substr(4091));
    expectSound(g);
}

TEST_F(TextBuffersTest, ReplacementThatExactlyFillsThePage) {
    // One character more than the free room: the page becomes full and the
    // overflow of no characters still gets its page when the page is last.
    int h = create();
    addAll(h, pattern(4093) + "&");
    EXPECT_EQ(replace(h, '&', "<&>"), 1);
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 4096}, {512, 0}}));
    expectSound(h);
}

TEST_F(TextBuffersTest, ReplaceOutOfMemoryKeepsWhatWasDone) {
    int h = create();
    std::string text = pattern(4093);
    text[0] = '{';
    text[10] = '{';
    addAll(h, text);
    failPageAllocationsAfter(0);
    // The first occurrence fits the free room; the second needs a new page.
    EXPECT_EQ(replace(h, '{', "<{>"), -1);
    EXPECT_EQ(textOf(h), "<{>" + text.substr(1));
    EXPECT_EQ(chainOf(h), (std::vector<Shape>{{4096, 4095}}));
    expectSound(h);
}

TEST_F(TextBuffersTest, ReplaceWithOutEndLeavesTheLastCharacter) {
    struct Case {
        std::string_view text;
        int result;
        std::string_view after;
    };
    const Case cases[] = {
        {"a\nb\n", 1, "a<br>\nb\n"},
        {"a\nb", 1, "a<br>\nb"},
        {"\n", 0, "\n"},
        {"\n\n\n", 2, "<br>\n<br>\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        int h = create();
        addAll(h, c.text);
        EXPECT_EQ(replace_with_out_end(h, '\n', "<br>\n"), c.result);
        EXPECT_EQ(textOf(h), c.after);
        deleteAll(h);
    }
    // Only the end of the last page counts: a page in the middle that ends
    // in the character is replaced.
    int h = create();
    addAll(h, pattern(4095) + "\n" + "x\n");
    EXPECT_EQ(replace_with_out_end(h, '\n', "\\n"), 1);
    EXPECT_EQ(textOf(h), pattern(4095) + "\\n" + "x\n");
    expectSound(h);
}

TEST_F(TextBuffersTest, CharClassesJoinTheClassesOfEveryPage) {
    std::array<unsigned char, 256> classes{};
    classes['{'] = 1;
    classes['\n'] = 2;
    classes[0xE9] = 4;
    int h = create();
    EXPECT_EQ(charClasses(h, classes), 0u);  // empty
    addAll(h, pattern(4096));
    EXPECT_EQ(charClasses(h, classes), 0u);
    addAll(h, "a\xE9");  // on the second page; bytes above 127 are classed by their code
    EXPECT_EQ(charClasses(h, classes), 4u);
    std::string first = pattern(4096);
    first[4095] = '{';
    deleteText(h);
    addAll(h, first + "\n");
    EXPECT_EQ(charClasses(h, classes), 3u);
}

// The width of a cell's text measured in the input: every byte as ftextlen
// counts it, the line ends as nothing.
TEST(LineWidth, CountsAsFtextlenWithoutTheLineEnds) {
    TextBuffers buffers;
    const int h = buffers.create();
    const std::string_view samples[] = {"AW", "{x}\\\t", "a\r\nb\rc\n", "\x7f\x80\xff ", "\r\r\n", ""};
    for (std::string_view sample : samples) {
        std::string withoutLineEnds;
        for (char c : sample) {
            if (c != '\r' && c != '\n') withoutLineEnds += c;
        }
        buffers.deleteText(h);
        ASSERT_EQ(buffers.addstr(h, withoutLineEnds), 0);
        EXPECT_EQ(lineWidth(sample), buffers.ftextlen(h)) << testing::PrintToString(std::string(sample));
    }
    EXPECT_EQ(lineWidth("MM\r\nM"), 3 * 169);
}

TEST(TextInsert, PutsTheSourceInFront) {
    char dst[32] = "world";
    insert(dst, "hello ");
    EXPECT_STREQ(dst, "hello world");
    insert(dst, "");
    EXPECT_STREQ(dst, "hello world");
    char empty[8] = "";
    insert(empty, "abc");
    EXPECT_STREQ(empty, "abc");
}

// Replacing on page chains of every shape gives what replacing in one
// plain string gives.
TEST_F(TextBuffersTest, ReplaceMatchesAPlainString) {
    std::mt19937 rng(20240607);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::string alphabet = std::string("abxyz\\{}\n", 9) + std::string(1, '\0');
    // Random text in which c stands with about the given density (per mille).
    auto randomText = [&](std::size_t n, char c, int density) {
        std::string s(n, ' ');
        for (char& ch : s) ch = uniform(0, 999) < density ? c : alphabet[uniform(0, 4)];
        return s;
    };
    auto plainReplace = [](const std::string& text, char c, const std::string& s, int* count) {
        std::string out;
        *count = 0;
        for (char ch : text) {
            if (ch == c) {
                out += s;
                ++*count;
            } else {
                out += ch;
            }
        }
        return out;
    };

    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        int h = create();
        std::string model;
        int steps = uniform(1, 6);
        for (int step = 0; step < steps; ++step) {
            char c = alphabet[static_cast<std::size_t>(uniform(0, static_cast<int>(alphabet.size()) - 1))];
            switch (uniform(0, 3)) {
            case 0: {  // a run of adds
                std::string s = randomText(static_cast<std::size_t>(uniform(0, 5000)), c, 20);
                addAll(h, s);
                model += s;
                break;
            }
            case 1: {  // addstr, refused when too long
                std::string s = randomText(static_cast<std::size_t>(uniform(0, 4500)), c, 20);
                if (addstr(h, s) == 0) model += s;
                break;
            }
            case 2: {  // a copied buffer: free room in the middle of the chain
                int src = create();
                std::string s = randomText(static_cast<std::size_t>(uniform(0, 6000)), c, 20);
                addAll(src, s);
                if (uniform(0, 1) == 1) replace(src, c, std::string(static_cast<std::size_t>(uniform(0, 40)), '+'));
                s = textOf(src);
                ASSERT_EQ(addftext(h, src), 0);
                deleteAll(src);
                model += s;
                break;
            }
            case 3: {  // an earlier replacement: small pages and split pages
                if (model.size() > 20000) break;  // keep the texts small
                std::string s = randomText(static_cast<std::size_t>(uniform(0, 513)), c, 30);
                int count = 0;
                model = plainReplace(model, c, s, &count);
                ASSERT_EQ(replace(h, c, s), count);
                break;
            }
            }
            expectSound(h);
            ASSERT_EQ(textOf(h), model);
        }

        char c = alphabet[static_cast<std::size_t>(uniform(0, static_cast<int>(alphabet.size()) - 1))];
        std::size_t length = static_cast<std::size_t>(uniform(0, 9) == 0 ? 513 : uniform(0, 513));
        std::string s = randomText(length, c, 50);
        int count = 0;
        std::string expected = plainReplace(model, c, s, &count);
        EXPECT_EQ(replace(h, c, s), count);
        expectSound(h);
        EXPECT_EQ(textOf(h), expected);
        // Appends still go to the end of the text.
        ASSERT_EQ(add(h, '$'), 0);
        EXPECT_EQ(textOf(h), expected + "$");
        deleteAll(h);
    }
}

}  // namespace
