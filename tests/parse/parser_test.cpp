#include "parse/parser.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "codegen/codegen.hpp"
#include "driver/error.hpp"
#include "scan/fileio.hpp"
#include "settings/sizes.hpp"

namespace {

// The three classes by which the rules dispatch, over every symbol code.
TEST(Parser, SymbolClasses) {
    const int text[] = {SYM_PCDATA, SYM_ENTITY, SYM_BR, SYM_CODE, SYM_TT, SYM_B, SYM_I,
                        SYM_EM, SYM_EMC, SYM_STRONG, SYM_CITE, SYM_A, SYM_IMG, SYM_VAR};
    const int headings[] = {SYM_H1, SYM_H2, SYM_H3, SYM_H4, SYM_H5, SYM_H6};
    const int blocks[] = {SYM_P, SYM_UL, SYM_OL, SYM_DL, SYM_PRE, SYM_BLOCKQUOTE, SYM_TABLE};
    auto in = [](const auto& set, int s) {
        for (int m : set)
            if (m == s) return true;
        return false;
    };
    for (int s = 0; s < SYM_COUNT; ++s) {
        EXPECT_EQ(isTextSymbol(s), in(text, s)) << s;
        EXPECT_EQ(isHeadingSymbol(s), in(headings, s)) << s;
        EXPECT_EQ(isBlockSymbol(s), in(blocks, s)) << s;
    }
}

// copyPara hands the scanner's pending list over and releases the one it
// held before, so that no list is owned twice or lost (the sanitizer build
// reports a leak or a double release).
TEST(Parser, CopyParaTakesTheListOver) {
    attribut2element(&elementDaten, "href", "x.htm", runDiagnostics());
    ElementEntry* first = elementDaten.list;
    copyPara();
    EXPECT_EQ(para_ptr, first);
    EXPECT_EQ(elementDaten.list, nullptr);
    attribut2element(&elementDaten, "name", "y", runDiagnostics());
    copyPara();
    ASSERT_NE(para_ptr, nullptr);
    EXPECT_EQ(para_ptr->name, "name");
    copyPara();
    EXPECT_EQ(para_ptr, nullptr);
}

// Parses the document in a child process, with its console output on the
// error stream where the death test reads it.
void parseDocument(const std::string& html, const std::string& stem) {
    const std::string dir = testing::TempDir();
    const std::string input = dir + stem + ".htm";
    std::ofstream(input, std::ios::binary) << html;
    dup2(STDERR_FILENO, STDOUT_FILENO);
    initValues(runSizes());
    runInput().openInput(input);
    runCodeGen().openOutput(dir + stem + ".rtf");
    beginParser();
    std::exit(0);
}

struct FatalCase {
    const char* html;
    const char* report;  // the whole last report, as an extended regular expression
};

// The end of the input inside an element is fatal with the element's text,
// however far away its start tag is; the innermost open element names it.
const FatalCase kFatalCases[] = {
    {"", "Fatal Error line   1: missing title\n$"},
    {"<title>x<b>y", "Fatal Error line   1: unterminated title\n$"},
    {"<title>t</title>\n<ul>x", "Fatal Error line   2: unterminated UL\n$"},
    {"<title>t</title><ol><li>x", "Fatal Error line   1: unterminated li\n$"},
    {"<title>t</title><ol>", "Fatal Error line   1: unterminated OL\n$"},
    {"<title>t</title><dl>", "Fatal Error line   1: unterminated DL\n$"},
    {"<title>t</title><dl><dt>", "Fatal Error line   1: unterminated DT\n$"},
    {"<title>t</title><dl><dd>x", "Fatal Error line   1: unterminated DD\n$"},
    {"<title>t</title><blockquote><p>x", "Fatal Error line   1: unterminated BLOCKQUOTE\n$"},
    {"<title>t</title><pre>x", "Fatal Error line   1: unterminated PRE\n$"},
    {"<title>t</title><address>", "Fatal Error line   1: unterminated ADDRESS\n$"},
    {"<title>t</title><h1>", "Fatal Error line   1: unterminated H1\n$"},
    {"<title>t</title><h2>x</h3>y", "Fatal Error line   1: unterminated H2\n$"},
    {"<title>t</title><h3>", "Fatal Error line   1: unterminated H3\n$"},
    {"<title>t</title><h4>", "Fatal Error line   1: unterminated H4\n$"},
    {"<title>t</title><h5>x", "Fatal Error line   1: unterminated H5\n$"},
    {"<title>t</title><h6>", "Fatal Error line   1: unterminated H6\n$"},
    {"<title>t</title><em>", "Fatal Error line   1: unterminated EM\n$"},
    {"<title>t</title><strong>", "Fatal Error line   1: unterminated STRONG\n$"},
    {"<title>t</title><cite>", "Fatal Error line   1: unterminated CITE\n$"},
    {"<title>t</title><code>", "Fatal Error line   1: unterminated CODE\n$"},
    {"<title>t</title><var>", "Fatal Error line   1: unterminated VAR\n$"},
    {"<title>t</title><tt>", "Fatal Error line   1: unterminated TT\n$"},
    {"<title>t</title><b><p>x</body>", "Fatal Error line   1: unterminated B\n$"},
    {"<title>t</title><b><i>x</b></i>", "Fatal Error line   1: unterminated B\n$"},
    {"<title>t</title><i>", "Fatal Error line   1: unterminated I\n$"},
    {"<title>t</title><emc>x", "Fatal Error line   1: unterminated EMC\n$"},
    {"<title>t</title><a name=x><h1>y</h1>", "Fatal Error line   1: unterminated A\n$"},
};

TEST(ParserDeathTest, EndOfInputInsideAnElement) {
    int n = 0;
    for (const FatalCase& c : kFatalCases) {
        const std::string stem = "fatal" + std::to_string(n++);
        EXPECT_EXIT(parseDocument(c.html, stem), testing::ExitedWithCode(1), c.report) << c.html;
    }
}

}  // namespace
