#include "tables/tables.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "../e2e/run_program.hpp"
#include "../parse/parse_run.hpp"
#include "codegen/codegen.hpp"

TEST(Tables, EntityWidthByFirstLetter) {
    struct Case {
        const char* name;
        int width;
    };
    const Case cases[] = {
        {"Auml", 140}, {"Ouml", 140}, {"Uuml", 140},  // capitals as wide as A
        {"auml", 90},  {"aring", 90}, {"amp", 90},    // like a small a
        {"ouml", 100}, {"uuml", 100}, {"lt", 100},    // everything else like a digit
        {"szlig", 100}, {"#196", 100}, {" A", 100}, {"", 100},
    };
    for (const Case& c : cases) EXPECT_EQ(entitylen(c.name), c.width) << '"' << c.name << '"';
}

// The edge scaled to the font size, and twice the gap (150 twips on each
// side of a cell's text) for every column up to it, so that a column's
// widest word fits between its gaps.
TEST(Tables, BoundaryScalesTheEdgeToTheFontSizeAndAddsTheGaps) {
    struct Case {
        int fontSize;
        float unit2Twips;
        int edge;
        int column;
        int boundary;
    };
    const Case cases[] = {
        {24, 1.7f, 190, 0, 623},    // the product comes from the single-precision 1.7,
        {24, 1.7f, 280, 1, 1076},   // which lies just above 1.7; a double 1.7 lies
                                    // below it and would give 322.99.. for 190
        {24, 1.7f, 1000, 0, 2000},
        {24, 1.7f, 1000, 2, 2600},  // three columns, three pairs of gaps
        {20, 1.7f, 1000, 0, 1716},  // 1416.67 cut towards zero
        {24, 2.5f, 1000, 0, 2800},
        {24, 1.7f, 1, 0, 301},
        {24, 1.7f, 0, 0, 300},      // an empty first column is as wide as its gaps
        {24, -1.7f, 1000, 0, -1400},
        {24, 1.7f, std::numeric_limits<int>::max(), 0, 0},  // beyond an int
        {24, 1.7f, 0, std::numeric_limits<int>::max(), 0},
        {24, 1e30f, 100, 0, 0},
        {24, -1e30f, 100, 0, 0},
        {24, std::numeric_limits<float>::infinity(), 100, 0, 0},
        {24, std::numeric_limits<float>::quiet_NaN(), 100, 0, 0},
        {24, std::numeric_limits<float>::infinity(), 0, 0, 0},  // infinity times 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cellBoundary(c.fontSize, c.unit2Twips, c.edge, c.column), c.boundary)
            << c.fontSize << " " << c.unit2Twips << " " << c.edge << " " << c.column;
    }
}

// A cell of 11,930,465 "W" (180 units each) is wider than an int counts:
// its width stops at the largest int and the column at BreiteMax, so the
// row definition has both boundaries.
TEST(Tables, ACellWiderThanAnIntCountsIsClamped) {
    const std::filesystem::path dir = e2e::makeScratchDir();
    ASSERT_FALSE(dir.empty());
    e2e::writeWhole(dir / "page.htm", "<html><head><title>W</title></head><body><table><tr><td>" +
                                          std::string(11930465, 'W') + "</td><td>x</td></tr></table></body></html>");
    const e2e::ProgramRun run = e2e::runProgram(dir, {"page.htm"});
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    const std::string rtf = e2e::readWhole(dir / "page.rtf");
    // 2000 units times 1.7, and 90 more for the x, with the gaps of each column.
    EXPECT_NE(rtf.find("\\pard\\trowd\\trgaph150\r\n\\cellx3700\\cellx4153\r\n"), std::string::npos);
    e2e::removeScratchDir(dir);
}

// The address sanitizer reserves more address space than the limit allows.
#if !defined(TOPICC_ASAN)
// The column table grows with the columns that the table has: a column
// limit of the largest int costs a table of two columns no more memory than
// the default does, also in an address space of 1 GiB.
namespace {
void tableOfTheLargestLimit() {
    ParseRun run(std::numeric_limits<int>::max());
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
    const bool complete = run.parse("<title>t</title><table><tr><td>x<td>y</table>");
    std::fputs(run.sink.out.c_str(), stderr);  // where the death test reads it
    if (complete) std::fputs(run.rtf().c_str(), stderr);
    std::exit(complete ? 0 : 1);
}
}  // namespace

// The address space of the process is what is limited here, so the test
// runs in a process of its own.
TEST(TablesDeathTest, TheColumnTableGrowsWithTheColumns) {
    EXPECT_EXIT(tableOfTheLargestLimit(), testing::ExitedWithCode(0), "\\\\cellx453\\\\cellx906");
}
#endif
