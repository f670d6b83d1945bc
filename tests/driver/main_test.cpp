#include "driver/main.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "../e2e/run_program.hpp"

namespace {

const std::string kBanner = "topicc 1.0.0\n";
const std::string kPage = "<html><head><title>Page</title></head><body>Text</body></html>\n";

TEST(Check, AppendsHtmOnlyWithoutExtension) {
    struct Case {
        const char* given;
        const char* completed;
    };
    const Case cases[] = {
        {"page", "page.htm"},
        {"page.htm", "page.htm"},
        {"file.", "file."},                                   // a final dot is an extension
        {"c:\\docs\\page", "c:\\docs\\page.htm"},
        {"c:\\my.dir\\page", "c:\\my.dir\\page.htm"},         // the dot lies in a directory
        {"dir.x\\", "dir.x\\.htm"},
        {"a.b/c", "a.b/c"},                                   // "/" is an ordinary character here
        {"c:page", "c:page.htm"},                             // and so is ":"
        {"", ".htm"},
    };
    for (const Case& c : cases) {
        FileNameText name(c.given);
        check(name);
        EXPECT_EQ(name, c.completed) << c.given;
    }
}

TEST(Split, LastBackslashSeparatesPathAndName) {
    struct Case {
        const char* full;
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"c:\\docs\\page.htm", "c:\\docs\\", "page.htm"},
        {"page.htm", "", "page.htm"},
        {"\\page.htm", "\\", "page.htm"},
        {"a\\b\\", "a\\b\\", ""},
        {"c:page.htm", "", "c:page.htm"},
    };
    for (const Case& c : cases) {
        Text<256> pathOut("old");
        FileNameText nameOut("old");
        split(c.full, pathOut, nameOut);
        EXPECT_EQ(pathOut, c.path) << c.full;
        EXPECT_EQ(nameOut, c.name) << c.full;
    }
}

TEST(DefaultNames, CutBehindTheFirstDot) {
    struct Case {
        const char* name;
        const char* project;
        const char* rtf;
    };
    const Case cases[] = {
        {"report.htm", "report.hpj", "report.rtf"},
        {"a.b.htm", "a.hpj", "a.rtf"},
        {"noext", "noext.hpj", "noext.rtf"},
        {"file.", "file.hpj", "file.rtf"},
        {".htm", ".hpj", ".rtf"},
    };
    for (const Case& c : cases) {
        FileNameText project, rtf;
        creat_HPJ_Name(project, c.name);
        creat_RTF_Name(rtf, c.name);
        EXPECT_EQ(project, c.project) << c.name;
        EXPECT_EQ(rtf, c.rtf) << c.name;
    }
}

TEST(DefaultNames, NamesThatDoNotFitEndTheRun) {
    const std::string tooLong = "\nFatal Error : command-line value too long\n";
    auto completed = e2e::runInChild({}, [] {
        FileNameText name(std::string(252, 'a'));
        check(name);
        return 0;
    });
    EXPECT_EQ(completed.status, 1);
    EXPECT_EQ(completed.out, tooLong);
    // 253 letters and ".h" fit; the project file name would need 257 characters.
    auto derived = e2e::runInChild({}, [] {
        FileNameText out;
        creat_HPJ_Name(out, std::string(253, 'x') + ".h");
        return 0;
    });
    EXPECT_EQ(derived.status, 1);
    EXPECT_EQ(derived.out, tooLong);
}

// Runs the whole program in a child, in a scratch directory holding page.htm,
// and reports whether the globals afterwards pass the test.
struct OptionCase {
    std::vector<std::string> args;
    std::function<bool()> holds;
    const char* what;
};

TEST(Options, SetTheGlobals) {
    const OptionCase cases[] = {
        {{"-a250", "page.htm"}, [] { return SpaltenMax == 250; }, "-a250"},
        {{"/a50", "page.htm"}, [] { return SpaltenMax == 50; }, "first character not examined"},
        {{"-a \t7", "page.htm"}, [] { return SpaltenMax == 7; }, "leading white space"},
        {{"-a+007", "page.htm"}, [] { return SpaltenMax == 7; }, "sign and leading zeros"},
        {{"-a-3", "page.htm"}, [] { return SpaltenMax == -3; }, "no range test"},
        {{"-a99999999999", "page.htm"}, [] { return SpaltenMax == INT_MAX; }, "saturates high"},
        {{"-a-99999999999", "page.htm"}, [] { return SpaltenMax == INT_MIN; }, "saturates low"},
        {{"-a1", "-a2", "page.htm"}, [] { return SpaltenMax == 2; }, "the later value wins"},
        {{"-f", "c:\\help\\", "page.htm"}, [] { return path == "c:\\help\\"; }, "-f ending in backslash"},
        {{"-f", "", "page.htm"}, [] { return path == "\\"; }, "-f empty"},
        {{"-fignored", "x/y", "page.htm"}, [] { return path == "x\\y\\"; }, "-f takes the next argument"},
        {{"-f", "page.htm"}, [] { return path == "page.htm\\" && name == "page.htm"; }, "-f second-to-last"},
        {{"page.htm"}, [] { return HeadLabel == "top_of_file_label" && SpaltenMax == 100; }, "defaults"},
    };
    const auto dir = e2e::makeScratchDir();
    e2e::writeWhole(dir / "page.htm", kPage);
    for (const OptionCase& c : cases) {
        auto run = e2e::runInChild(dir, [&c] {
            std::vector<std::string> args = {"topicc"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            int status = runTopicc(static_cast<int>(args.size()), argv.data());
            return status == 0 && c.holds() ? 0 : 3;
        });
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.out;
    }
    e2e::removeScratchDir(dir);
}

TEST(Options, UnrecognisedOptionOrHelpRequestShowsTheHelpText) {
    const std::vector<std::vector<std::string>> cases = {
        {"-H"}, {"-help"}, {"-hElP"},
        {"-R", "out.rtf", "page.htm"},   // option letters are lower case
        {"-s", "-x", "page.htm"},        // whatever options came before
        {"", "page.htm"},                // an empty argument names no option
        {"-", "page.htm"},
    };
    const auto dir = e2e::makeScratchDir();
    e2e::writeWhole(dir / "page.htm", kPage);
    for (const auto& args : cases) {
        auto run = e2e::runProgram(dir, args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.out.rfind(kBanner + "Syntax:\ttopicc [options] HTML-File\n\n", 0), 0u) << args[0];
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "page.rtf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "page.hpj"));
    e2e::removeScratchDir(dir);
}

// An -a value that is not a whole decimal number ends the run when the
// option is taken, before any file is opened.
TEST(Options, ColumnLimitThatIsNoNumberEndsTheRun) {
    struct Case {
        std::vector<std::string> args;
        bool refused;  // else the help text for the unrecognised option comes first
    };
    const Case cases[] = {
        {{"-a", "page.htm"}, true},
        {{"-aabc", "page.htm"}, true},
        {{"-a5x", "page.htm"}, true},
        {{"-a1e9", "page.htm"}, true},
        {{"-a7 ", "page.htm"}, true},
        {{"-a+", "page.htm"}, true},
        {{"-a5x", "-x", "page.htm"}, true},
        {{"-x", "-a5x", "page.htm"}, false},
    };
    const auto dir = e2e::makeScratchDir();
    e2e::writeWhole(dir / "page.htm", kPage);
    for (const Case& c : cases) {
        auto run = e2e::runProgram(dir, c.args);
        EXPECT_EQ(run.status, 1) << c.args[0];
        if (c.refused) {
            EXPECT_EQ(run.out, kBanner + "\nFatal Error : command-line value not a number\n") << c.args[0];
        } else {
            EXPECT_EQ(run.out.rfind(kBanner + "Syntax:", 0), 0u) << run.out;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "page.rtf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "page.hpj"));
    e2e::removeScratchDir(dir);
}

TEST(Options, ValuesLongerThanTheirFieldEndTheRun) {
    struct Case {
        std::vector<std::string> args;
        bool fits;
        const char* what;
    };
    // File names hold what the host allows, 255 characters.
    const std::string n255(255, 'n');
    const Case cases[] = {
        {{"-r" + n255, "page.htm"}, true, "RTF file name of 255"},
        {{"-r" + n255 + "n", "page.htm"}, false, "RTF file name of 256"},
        {{"-p" + n255, "page.htm"}, true, "project file name of 255"},
        {{"-p" + n255 + "n", "page.htm"}, false, "project file name of 256"},
        {{"-d" + n255, "page.htm"}, true, "definition file name of 255"},
        {{"-d" + n255 + "n", "page.htm"}, false, "definition file name of 256"},
        {{"-t", std::string(79, 't'), "page.htm"}, true, "title of 79"},
        {{"-t", std::string(80, 't'), "page.htm"}, false, "title of 80"},
        {{"-f", std::string(254, 'f') + "/", "page.htm"}, true, "path of 255"},
        {{"-f", std::string(255, 'f'), "page.htm"}, false, "path of 255 and its backslash"},
        {{std::string(251, 'p') + ".htm"}, true, "input file name of 255"},
        {{std::string(252, 'p') + ".htm"}, false, "input file name of 256"},
        {{std::string(254, 'p')}, false, "input file name of 254 with .htm"},
    };
    const auto dir = e2e::makeScratchDir();
    e2e::writeWhole(dir / "page.htm", kPage);
    e2e::writeWhole(dir / (std::string(251, 'p') + ".htm"), kPage);
    for (const Case& c : cases) {
        auto run = e2e::runProgram(dir, c.args);
        const std::string tooLong = "\nFatal Error : command-line value too long\n";
        if (c.fits) {
            EXPECT_EQ(run.status, 0) << c.what << "\n" << run.out;
        } else {
            EXPECT_EQ(run.status, 1) << c.what;
            EXPECT_EQ(run.out, kBanner + tooLong) << c.what;
        }
    }
    e2e::removeScratchDir(dir);
}

TEST(Run, ReadsNothingOfItsOwnOutput) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"-r./page.htm", "page.htm"}, "RTF-file would overwrite the Inputfile"},
        {{"-rlink.htm", "page.htm"}, "RTF-file would overwrite the Inputfile"},
        {{"-pc:page.htm", "page.htm"}, "HPJ-file would overwrite the Inputfile"},
        {{"-rnew.x", "-p.\\new.x", "page.htm"}, "HPJ-file would overwrite the RTF-file"},
        {{"-ppage.rtf", "page.htm"}, "HPJ-file would overwrite the RTF-file"},
    };
    const auto dir = e2e::makeScratchDir();
    e2e::writeWhole(dir / "page.htm", kPage);
    std::filesystem::create_hard_link(dir / "page.htm", dir / "link.htm");
    for (const Case& c : cases) {
        auto run = e2e::runProgram(dir, c.args);
        EXPECT_EQ(run.status, 1) << c.message;
        const std::string tail = std::string("\nFatal Error : ") + c.message + "\n";
        EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), tail.size())), tail) << run.out;
        EXPECT_EQ(e2e::readWhole(dir / "page.htm"), kPage);
        EXPECT_FALSE(std::filesystem::exists(dir / "new.x"));
    }
    e2e::removeScratchDir(dir);
}

TEST(Run, CountedReportsStillEndWithStatusZero) {
    const auto dir = e2e::makeScratchDir();
    e2e::writeWhole(dir / "page.htm", kPage);
    e2e::writeWhole(dir / "sizes.def", "font size h1 = 0\n");
    auto run = e2e::runProgram(dir, {"page.htm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\nErrors      : 1\n"), std::string::npos) << run.out;
    e2e::removeScratchDir(dir);
}

}  // namespace
