/*
 * Checks how a definition file turns into a Sizes object, what the reader prints on the way, and
 * how the settings are listed again. The Definitions tests write text into a scratch directory,
 * read it through initSizes and compare both the resulting settings and the exact text caught by a
 * TextSink. The plain Sizes tests need no file: they look at a default-constructed object, call
 * tripel2color directly, or print settings with printSizes. Because console text is compared
 * whole, an extra, missing or reworded message fails a test even when the settings are right.
 */
#include "settings/sizes.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "../diagnostics/text_sink.hpp"
#include "../e2e/run_program.hpp"

namespace {

// Loads a definition file of the given text; returns the console output.
class Definitions : public testing::Test {
protected:
    void SetUp() override { dir_ = e2e::makeScratchDir(); }
    // Runs after a failed expectation as well, so a failing test leaves no directory behind.
    void TearDown() override { e2e::removeScratchDir(dir_); }
    // Can be called repeatedly within one test: the sink is new on each call, so the result holds
    // only this load's messages, and sizes is replaced as a whole, so nothing set by an earlier
    // load carries over.
    std::string load(const std::string& text) {
        const std::string file = (dir_ / "sizes.def").string();
        e2e::writeWhole(file, text);
        TextSink sink;
        Diagnostics diag(sink);
        sizes = initSizes(file, diag);
        return sink.out;
    }
    std::filesystem::path dir_;
    // Result of the latest load; read it only after load has returned.
    Sizes sizes;
};

// This error does not end the load: the setting concerned becomes 1 and reading goes on.
const std::string kNonPositive = "\nError   line   0: found a non-positiv value";
// Messages begin with a newline and have none at the end, so a load with a single warning yields
// exactly this text.
std::string warned(const char* message) { return std::string("\nWarning : ") + message; }

TEST_F(Definitions, LinesAreClassifiedByTheFirstKeyWordFound) {
    struct Case {
        const char* line;
        // A function rather than a member pointer, because the cases look at size texts, array
        // entries, an int and a float; each getter turns its setting into a string so that one
        // comparison serves them all.
        std::function<std::string(const Sizes&)> setting;  // the setting the line is about
        std::string value;                     // what it holds afterwards
        std::string output;
    };
    // The inner lambda captures the member pointer by value, since it is called long after this
    // outer call has returned.
    auto text = [](SizeText Sizes::*setting) {
        return [setting](const Sizes& s) { return std::string((s.*setting).view()); };
    };
    auto colour = [](int n) { return [n](const Sizes& s) { return std::string(s.colors[n].view()); }; };
    // The raw text behind the equals sign, leading space included. It is stored even when the
    // colour is rejected, which is why malformed lines appear twice below, once for each array.
    auto listed = [](int n) { return [n](const Sizes& s) { return std::string(s.tripel[n].view()); }; };
    auto count = [](const Sizes& s) { return std::to_string(s.BreiteMax); };
    // Compares six decimals, so 1.7f reads as 1.700000 on both sides.
    auto factor = [](const Sizes& s) { return std::to_string(s.Unit2Twips); };
    // Key words count anywhere in the line, and their order of precedence decides: font size beats
    // vertical spacing, which beats color, which beats text indent. A size text keeps three
    // characters, so 1234 becomes 123. A value without a number leaves the default without a
    // message, while 0 and -5 become 1 with an error. A colour's raw text is cut at 13 characters,
    // so " (1,2,3) and " still carries a tail and is rejected. A line with no equals sign is an
    // undefined line; one with an equals sign but no known key word is undefined code.
    const Case cases[] = {
        {"Font Size H1 = 60", text(&Sizes::fsH1), "60", ""},
        {"font size h1 = 1234", text(&Sizes::fsH1), "123", ""},
        {"font size h1 =   +7", text(&Sizes::fsH1), "7", ""},
        {"font size h1 = 0", text(&Sizes::fsH1), "1", kNonPositive},
        {"font size h1 = -5", text(&Sizes::fsH1), "1", kNonPositive},
        {"font size h1 = abc", text(&Sizes::fsH1), "54", ""},
        {"font size h1 =", text(&Sizes::fsH1), "54", ""},
        {"font size h1 = 1 2", text(&Sizes::fsH1), "1", ""},
        {"font size h6 pre = 9", text(&Sizes::fsH6), "9", ""},            // h6 is tried before pre
        {"font size pre = 9", text(&Sizes::fsPre), "9", ""},
        {"font size default = 22", text(&Sizes::fsDefault), "22", ""},
        {"font size xx = 10", text(&Sizes::fsH1), "54", warned("undefined font size")},
        {"font size h2 = 70 vertical spacing", text(&Sizes::fsH2), "70", ""},  // font size wins
        {"vertical spacing h3 = 5", text(&Sizes::vsH3), "5", ""},
        {"vertical spacing para = 100", text(&Sizes::vsPara), "100", ""},
        {"vertical spacing h2 = 5, color 3", text(&Sizes::vsH2), "5", ""},
        {"vertical spacing xx = 10", text(&Sizes::vsPara), "240", warned("undefined vertical spacing")},
        {"text indent = 400", text(&Sizes::firstLineIndent), "400", ""},
        {"blockquote left indent = 11", text(&Sizes::BlLeftIndent), "11", ""},
        {"blockquote right indent = 12", text(&Sizes::BlRightIndent), "12", ""},
        {"list delta = 13", text(&Sizes::listDelta), "13", ""},
        {"tab delta = 14", text(&Sizes::tabDelta), "14", ""},
        {"max coulumn = 1500", count, "1500", ""},
        {"max coulumn = 99999999999", count, std::to_string(INT_MAX), ""},
        {"max coulumn = none", count, "2000", ""},
        {"table space magnification = 2.5", factor, std::to_string(2.5f), ""},
        {"table space magnification = x", factor, std::to_string(1.7f), ""},
        {"color 1 = (0,0,255)", colour(1), "\\red0\\green0\\blue255", ""},
        {"color 16 = (1,2,3)", colour(1), "\\red1\\green2\\blue3", ""},           // contains " 1"
        {"color 1 = (0, 0, 128)", colour(12), "\\red0\\green0\\blue128", ""},     // " 12" before " 1"
        {"color 3 = (255,0,0)", listed(3), " (255,0,0)", ""},
        {"color 3 = (255,0", colour(3), "\\red0\\green255\\blue0", warned("found undefined color-tripel")},
        {"color 3 = (255,0", listed(3), " (255,0", warned("found undefined color-tripel")},
        {"color 2 = (0},1,2)", colour(2), "\\red0\\green255\\blue255", warned("found undefined color-tripel")},
        {"color 3 = 255,0,0", colour(3), "\\red0\\green255\\blue0", warned("found undefined color-tripel")},
        {"color 3 = 255,0,0", listed(3), " 255,0,0", warned("found undefined color-tripel")},
        {"color = (1,2,3)", colour(1), "\\red0\\green0\\blue255", ""},
        {"color 9 = (1,2,3) text indent", colour(9), "\\red0\\green128\\blue128", warned("found undefined color-tripel")},
        {"color 2 = (1,2,3) and a long tail", listed(2), " (1,2,3) and ", warned("found undefined color-tripel")},
        {"color 4 = (1111111111,2222222222,3333333333)", colour(4), "\\red255\\green0\\blue255",
         warned("found undefined color-tripel")},
        {"foo = 1", text(&Sizes::fsH1), "54", warned("undefined code")},
        {"", text(&Sizes::fsH1), "54", warned("undefined line")},
        {"font size h1 60", text(&Sizes::fsH1), "54", warned("undefined line")},
    };
    for (const Case& c : cases) {
        // The load has to come before the next check, whose getter reads the sizes it fills. The
        // added newline turns the empty case into a file with one empty line.
        EXPECT_EQ(load(std::string(c.line) + "\n"), c.output) << c.line;
        EXPECT_EQ(c.setting(sizes), c.value) << c.line;
    }
}

TEST_F(Definitions, AMalformedColourKeepsTheEarlierLinesColour) {
    EXPECT_EQ(load("color 3 = (1,2,3)\ncolor 3 = (4,5\n"), warned("found undefined color-tripel"));
    // The colour and its raw text part company after a bad line: the colour still comes from the
    // first line, the raw text from the second.
    EXPECT_EQ(sizes.colors[3], "\\red1\\green2\\blue3");
    EXPECT_EQ(sizes.tripel[3], " (4,5");
}

TEST_F(Definitions, LinesOfEightyCharacters) {
    // A line of 100: its first 80 characters, the 81st dropped, the last 19.
    const std::string first = "font size h4 =" + std::string(65, ' ') + "3";
    // The key part has 14 characters, the blanks 65 and the digit 1, which puts the 3 exactly at
    // position 80. Were the 7 kept, h4 would read 37; were it left for the next line, that line
    // would begin with 7.
    EXPECT_EQ(load(first + "7" + "font size h5 =   12\n"), "");
    EXPECT_EQ(sizes.fsH4, "3");
    EXPECT_EQ(sizes.fsH5, "12");
    // An 81st character that is not a newline ends the line; the newline
    // behind it ends an empty one.
    EXPECT_EQ(load(first + "9\n"), warned("undefined line"));
    EXPECT_EQ(sizes.fsH4, "3");
    // A last line without a newline, and CR LF line ends.
    EXPECT_EQ(load("font size h1 = 60\r\nfont size h2 = 50"), "");
    // The carriage return must not end up in the value.
    EXPECT_EQ(sizes.fsH1, "60");
    EXPECT_EQ(sizes.fsH2, "50");
}

TEST_F(Definitions, AnyBytesAndLengthsAreSafe) {
    std::string noise;
    // As 37 is odd, any 256 successive steps produce every byte value once, so the noise includes
    // zero bytes and newlines and breaks into many lines.
    for (int i = 0; i < 5000; ++i) noise.push_back(static_cast<char>(i * 37 % 256));
    load(noise + "\ncolor 5 = (" + std::string(300, '9') + "," + std::string(300, '8') + ")\n");
    // The longest valid entry, three times 255, has 24 characters and fits this bound; the
    // overlong numbers must not push the entry past it.
    EXPECT_LE(sizes.colors[5].size(), 28u);
    load(std::string(100000, 'x'));
    EXPECT_EQ(sizes.fsH1, "54");
}

TEST_F(Definitions, MissingFileKeepsTheDefaults) {
    TextSink sink;
    Diagnostics diag(sink);
    // A value no default has, to show that initSizes starts from fresh defaults instead of keeping
    // what the caller had.
    sizes.fsH1.assign("99");
    sizes = initSizes((dir_ / "none.def").string(), diag);
    // take also empties the sink, so the last check of this test sees the fatal message alone.
    EXPECT_EQ(sink.take(), "File for size-definitions not found. Use default sizes.");
    EXPECT_EQ(sizes.fsH1, "54");
    // A directory is no definition file: the run ends before it is opened.
    EXPECT_THROW(initSizes(dir_.string(), diag), FatalStop);
    EXPECT_EQ(sink.out, "\nFatal Error : " + dir_.string() + " is not a regular file\n");
}

TEST(Sizes, DefaultColourTable) {
    const Sizes sizes;
    const char* entries[16] = {
        "\\red0\\green0\\blue0",       "\\red0\\green0\\blue255",     "\\red0\\green255\\blue255",
        "\\red0\\green255\\blue0",     "\\red255\\green0\\blue255",   "\\red255\\green0\\blue0",
        "\\red255\\green255\\blue0",   "\\red255\\green255\\blue255", "\\red0\\green0\\blue128",
        "\\red0\\green128\\blue128",   "\\red0\\green128\\blue0",     "\\red128\\green0\\blue128",
        "\\red128\\green0\\blue0",     "\\red128\\green128\\blue0",   "\\red128\\green128\\blue128",
        "\\red192\\green192\\blue192",
    };
    for (int n = 0; n < 16; ++n) EXPECT_EQ(sizes.colors[n], entries[n]) << n;
    // Addresses are compared because values could not tell the members apart: the vertical
    // spacings of the headings all default to 240. Index n stands for heading n + 1.
    EXPECT_EQ(&(sizes.*fsHeading[2]), &sizes.fsH3);
    EXPECT_EQ(&(sizes.*vsHeading[5]), &sizes.vsH6);
    EXPECT_EQ(sizeValue(sizes.listDelta), 470);
}

// A colour text is "(", three numbers 0 to 255 between commas and ")", with
// white space around each part; it is written from the numbers. Anything
// else warns and leaves the entry as it was.
TEST(Sizes, Tripel2Color) {
    struct Case {
        const char* text;
        const char* entry;  // "old": unchanged, with the warning
    };
    // Leading zeros are accepted and read as decimal, so 007 gives 7 and 0255 gives 255. Numbers
    // above 255 are refused rather than clamped or wrapped, and so is any sign, even a plus.
    const Case cases[] = {
        {"(0,0,255)", "\\red0\\green0\\blue255"},
        {" ( 1 , 2 , 3 ) ", "\\red1\\green2\\blue3"},
        {"\t(0,\t0,128)\r", "\\red0\\green0\\blue128"},
        {"(255,255,255)", "\\red255\\green255\\blue255"},
        {"(007,0255,000)", "\\red7\\green255\\blue0"},
        {"(256,0,0)", "old"},
        {"(0,0,1000)", "old"},
        {"(99999999999999999999,0,0)", "old"},
        {"(-1,2,3)", "old"},
        {"(+1,2,3)", "old"},
        {"(1.5,2,3)", "old"},
        {"(a,b,c)", "old"},
        {"(0},1,2)", "old"},
        {"(1 2,3)", "old"},
        {"(1,,3)", "old"},
        {"(1,2,3,4)", "old"},
        {"()", "old"},
        {"(", "old"},
        {"(255", "old"},
        {"(255,0", "old"},
        {"(255,0,0", "old"},
        {"255,0,0", "old"},
        {"x(1,2,3)", "old"},
        {"(1,2,3) x", "old"},
        {"(1,2,3)(4,5,6)", "old"},
        {"", "old"},
    };
    for (const Case& c : cases) {
        TextSink sink;
        Diagnostics diag(sink);
        Text<29> entry("old");
        std::string_view text = c.text;
        // The position of the bracket is passed in, and it is npos for texts without one, such as
        // the empty text and 255,0,0; these must warn like other malformed texts.
        tripel2color(entry, text, text.find('('), diag);
        // Ties the warning to the outcome: it is expected exactly when the entry stayed old. The
        // next check then settles which of the two outcomes was right.
        EXPECT_EQ(sink.out, entry == "old" ? warned("found undefined color-tripel") : "") << c.text;
        EXPECT_EQ(entry, c.entry) << c.text;
    }
}

TEST(Sizes, ListingLinesAsTheFormatsGiveThem) {
    Sizes sizes;
    // The changed values show the formats: a one-digit font size is padded to line up with the
    // two-digit ones, while BreiteMax follows the equals sign directly.
    sizes.BreiteMax = 7;
    sizes.Unit2Twips = 2.5f;
    sizes.fsH1.assign("5");
    // The listing prints this raw text, not the colour entry, so the leading space shows up behind
    // the equals sign of Color 10.
    sizes.tripel[10].assign(" (1,2,3)");
    TextSink sink;
    Diagnostics diag(sink);
    printSizes(sizes, diag);
    const std::string& out = sink.out;
    const std::string expected =
        "\nFont Size H1              =  5"
        "\nFont Size H2              = 44"
        "\nFont Size H3              = 34"
        "\nFont Size H4              = 24"
        "\nFont Size H5              = 18"
        "\nFont Size H6              = 14"
        "\nFont Size PRE             = 20"
        "\nMax Coulumn               =7"
        "\nTable Space Magnification =2.500000"
        "\nFont Size default         = 24"
        "\nVertical Spacing H1       =240"
        "\nVertical Spacing H2       =240"
        "\nVertical Spacing H3       =240"
        "\nVertical Spacing H4       =240"
        "\nVertical Spacing H5       =240"
        "\nVertical Spacing H6       =240"
        "\nVertical Spacing Paragraph=240"
        "\nBlockquote left Indent    =380"
        "\nBlockquote right Indent   =380"
        "\nText Indent               =380"
        "\nList Delta                =470"
        "\nTab Delta                 =960"
        "\nColor  0                  =(0,0,0)"
        "\nColor  1                  =(0,0,255)"
        "\nColor  2                  =(0,255,255)"
        "\nColor  3                  =(0,255,0)"
        "\nColor  4                  =(255,0,255)"
        "\nColor  5                  =(255,0,0)"
        "\nColor  6                  =(255,255,0)"
        "\nColor  7                  =(255,255,255)"
        "\nColor  8                  =(0,0,128)"
        "\nColor  9                  =(0,128,128)"
        "\nColor 10                  = (1,2,3)"
        "\nColor 11                  =(128,0,128)"
        "\nColor 12                  =(128,0,0)"
        "\nColor 13                  =(128,128,0)"
        "\nColor 14                  =(128,128,128)"
        "\nColor 15                  =(192,192,192)";
    EXPECT_EQ(out, expected);
}

}  // namespace
