#include "settings/sizes.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "../e2e/run_program.hpp"
#include "driver/error.hpp"

namespace {

// Loads a definition file of the given text; returns the console output.
class Definitions : public testing::Test {
protected:
    void SetUp() override {
        dir_ = e2e::makeScratchDir();
        resetDiagnostics();
    }
    void TearDown() override {
        e2e::removeScratchDir(dir_);
        initValues();
        resetDiagnostics();
    }
    std::string load(const std::string& text) {
        const std::string file = (dir_ / "sizes.def").string();
        e2e::writeWhole(file, text);
        testing::internal::CaptureStdout();
        initSizes(file);
        return testing::internal::GetCapturedStdout();
    }
    std::filesystem::path dir_;
};

const std::string kNonPositive = "\nError   line   0: found a non-positiv value";
std::string warned(const char* message) { return std::string("\nWarning : ") + message; }

TEST_F(Definitions, LinesAreClassifiedByTheFirstKeyWordFound) {
    struct Case {
        const char* line;
        std::function<std::string()> setting;  // the setting the line is about
        std::string value;                     // what it holds afterwards
        std::string output;
    };
    auto text = [](const SizeText& s) { return [&s] { return std::string(s.view()); }; };
    auto colour = [](int n) { return [n] { return std::string(colors[n].view()); }; };
    auto listed = [](int n) { return [n] { return std::string(tripel[n].view()); }; };
    auto count = [] { return std::to_string(BreiteMax); };
    auto factor = [] { return std::to_string(Unit2Twips); };
    const Case cases[] = {
        {"Font Size H1 = 60", text(fsH1), "60", ""},
        {"font size h1 = 1234", text(fsH1), "123", ""},
        {"font size h1 =   +7", text(fsH1), "7", ""},
        {"font size h1 = 0", text(fsH1), "1", kNonPositive},
        {"font size h1 = -5", text(fsH1), "1", kNonPositive},
        {"font size h1 = abc", text(fsH1), "54", ""},
        {"font size h1 =", text(fsH1), "54", ""},
        {"font size h1 = 1 2", text(fsH1), "1", ""},
        {"font size h6 pre = 9", text(fsH6), "9", ""},            // h6 is tried before pre
        {"font size pre = 9", text(fsPre), "9", ""},
        {"font size default = 22", text(fsDefault), "22", ""},
        {"font size xx = 10", text(fsH1), "54", warned("undefined font size")},
        {"font size h2 = 70 vertical spacing", text(fsH2), "70", ""},  // font size wins
        {"vertical spacing h3 = 5", text(vsH3), "5", ""},
        {"vertical spacing para = 100", text(vsPara), "100", ""},
        {"vertical spacing h2 = 5, color 3", text(vsH2), "5", ""},
        {"vertical spacing xx = 10", text(vsPara), "240", warned("undefined vertical spacing")},
        {"text indent = 400", text(firstLineIndent), "400", ""},
        {"blockquote left indent = 11", text(BlLeftIndent), "11", ""},
        {"blockquote right indent = 12", text(BlRightIndent), "12", ""},
        {"list delta = 13", text(listDelta), "13", ""},
        {"tab delta = 14", text(tabDelta), "14", ""},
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
        {"foo = 1", text(fsH1), "54", warned("undefined code")},
        {"", text(fsH1), "54", warned("undefined line")},
        {"font size h1 60", text(fsH1), "54", warned("undefined line")},
    };
    for (const Case& c : cases) {
        initValues();
        resetDiagnostics();
        EXPECT_EQ(load(std::string(c.line) + "\n"), c.output) << c.line;
        EXPECT_EQ(c.setting(), c.value) << c.line;
    }
}

TEST_F(Definitions, AMalformedColourKeepsTheEarlierLinesColour) {
    EXPECT_EQ(load("color 3 = (1,2,3)\ncolor 3 = (4,5\n"), warned("found undefined color-tripel"));
    EXPECT_EQ(colors[3], "\\red1\\green2\\blue3");
    EXPECT_EQ(tripel[3], " (4,5");
}

TEST_F(Definitions, LinesOfEightyCharacters) {
    // A line of 100: its first 80 characters, the 81st dropped, the last 19.
    const std::string first = "font size h4 =" + std::string(65, ' ') + "3";
    EXPECT_EQ(load(first + "7" + "font size h5 =   12\n"), "");
    EXPECT_EQ(fsH4, "3");
    EXPECT_EQ(fsH5, "12");
    // An 81st character that is not a newline ends the line; the newline
    // behind it ends an empty one.
    EXPECT_EQ(load(first + "9\n"), warned("undefined line"));
    EXPECT_EQ(fsH4, "3");
    // A last line without a newline, and CR LF line ends.
    EXPECT_EQ(load("font size h1 = 60\r\nfont size h2 = 50"), "");
    EXPECT_EQ(fsH1, "60");
    EXPECT_EQ(fsH2, "50");
}

TEST_F(Definitions, AnyBytesAndLengthsAreSafe) {
    std::string noise;
    for (int i = 0; i < 5000; ++i) noise.push_back(static_cast<char>(i * 37 % 256));
    load(noise + "\ncolor 5 = (" + std::string(300, '9') + "," + std::string(300, '8') + ")\n");
    EXPECT_LE(colors[5].size(), 28u);
    load(std::string(100000, 'x'));
    EXPECT_EQ(fsH1, "54");
}

TEST_F(Definitions, MissingFileKeepsTheDefaults) {
    testing::internal::CaptureStdout();
    initSizes((dir_ / "none.def").string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File for size-definitions not found. Use default sizes.");
    // A directory is no definition file: the run ends before it is opened.
    auto run = e2e::runInChild({}, [this] {
        initSizes(dir_.string());
        return 0;
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "\nFatal Error : " + dir_.string() + " is not a regular file\n");
}

TEST(Sizes, DefaultColourTable) {
    initValues();
    const char* entries[16] = {
        "\\red0\\green0\\blue0",       "\\red0\\green0\\blue255",     "\\red0\\green255\\blue255",
        "\\red0\\green255\\blue0",     "\\red255\\green0\\blue255",   "\\red255\\green0\\blue0",
        "\\red255\\green255\\blue0",   "\\red255\\green255\\blue255", "\\red0\\green0\\blue128",
        "\\red0\\green128\\blue128",   "\\red0\\green128\\blue0",     "\\red128\\green0\\blue128",
        "\\red128\\green0\\blue0",     "\\red128\\green128\\blue0",   "\\red128\\green128\\blue128",
        "\\red192\\green192\\blue192",
    };
    for (int n = 0; n < 16; ++n) EXPECT_EQ(colors[n], entries[n]) << n;
    EXPECT_EQ(fsHeading[2], &fsH3);
    EXPECT_EQ(vsHeading[5], &vsH6);
    EXPECT_EQ(sizeValue(listDelta), 470);
}

// A colour text is "(", three numbers 0 to 255 between commas and ")", with
// white space around each part; it is written from the numbers. Anything
// else warns and leaves the entry as it was.
TEST(Sizes, Tripel2Color) {
    struct Case {
        const char* text;
        const char* entry;  // "old": unchanged, with the warning
    };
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
        Text<29> entry("old");
        std::string_view text = c.text;
        testing::internal::CaptureStdout();
        tripel2color(entry, text, text.find('('));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  entry == "old" ? warned("found undefined color-tripel") : "")
            << c.text;
        EXPECT_EQ(entry, c.entry) << c.text;
    }
}

TEST(Sizes, ListingLinesAsTheFormatsGiveThem) {
    initValues();
    BreiteMax = 7;
    Unit2Twips = 2.5f;
    fsH1.assign("5");
    tripel[10].assign(" (1,2,3)");
    testing::internal::CaptureStdout();
    printSizes();
    const std::string out = testing::internal::GetCapturedStdout();
    initValues();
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
