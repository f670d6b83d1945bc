// A whole manual in one run through the public interface: the same bytes
// however many pages are converted at once, also by two runs of one
// process at the same time; a page that fails leaves the others converted.
#include "driver/manual.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../diagnostics/text_sink.hpp"
#include "../e2e/run_program.hpp"

namespace fs = std::filesystem;

namespace {

class Manual : public testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        dir_ = e2e::makeScratchDir();
        fs::current_path(dir_);
        // Thirty pages in three folders, linked in a ring and to each other's
        // sections, each with a character the output must turn into ASCII,
        // an icon they share and, every third page, a picture of its own.
        fs::create_directories("m/img");
        e2e::writeWhole("m/img/icon.gif", e2e::readWhole(fs::path(TOPICC_PICTURE_FIXTURES) / "arrow.gif"));
        const std::string png = e2e::readWhole(fs::path(TOPICC_PICTURE_FIXTURES) / "figure.png");
        for (int i = 0; i < 30; i += 3) e2e::writeWhole("m/img/p" + std::to_string(i) + ".png", png + std::string(i, ' '));
        for (int i = 0; i < 30; ++i) {
            const std::string folder = i % 3 == 0 ? "" : i % 3 == 1 ? "one/" : "two/";
            fs::create_directories("m/" + (folder.empty() ? std::string(".") : folder));
            std::string page = "<title>Page " + std::to_string(i) + " - Ring</title><h1 id=s" + std::to_string(i) +
                               ">Part " + std::to_string(i) + "</h1><p>&rarr; ";
            const int next = (i + 1) % 30;
            const std::string nextFolder = next % 3 == 0 ? "" : next % 3 == 1 ? "one/" : "two/";
            const std::string up = folder.empty() ? "" : "../";
            page += "<a href=\"" + up + nextFolder + "p" + std::to_string(next) + ".html#s" + std::to_string(next) +
                    "\">next</a> <a href=\"" + up + "p0.html#nowhere\">start</a> <img src=\"" + up + "img/icon.gif\">";
            if (i % 3 == 0) page += "<img src=\"img/p" + std::to_string(i) + ".png\" alt=own>";
            e2e::writeWhole("m/" + folder + "p" + std::to_string(i) + ".html", page);
        }
    }
    void TearDown() override {
        fs::current_path(home_);
        e2e::removeScratchDir(dir_);
    }

    // The files of a folder and their bytes.
    static std::map<std::string, std::string> filesOf(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = e2e::readWhole(e.path());
        return files;
    }
    static std::string withoutTimes(const std::string& out, const std::string& folder) {
        const std::string plain = std::regex_replace(out, std::regex("time in use : [0-9.]+ sec"), "time");
        return std::regex_replace(plain, std::regex(folder + "/"), "out/");
    }

    int convertInto(const std::string& folder, unsigned jobs, std::string& console,
                    std::vector<std::string> starts = {"m/p0.html"}) {
        fs::create_directory(folder);
        ManualOptions options;
        options.outputFolder = folder;
        options.jobs = jobs;
        TextSink sink;
        const int status = convertManual(starts, options, sink);
        console = withoutTimes(sink.out, folder);
        return status;
    }

    fs::path home_;
    fs::path dir_;
};

TEST_F(Manual, EveryByteTheSameOnOneCoreAndOnMany) {
    std::string one;
    std::string many;
    ASSERT_EQ(convertInto("j1", 1, one), 0);
    ASSERT_EQ(convertInto("j8", 8, many), 0);
    EXPECT_EQ(one, many);
    EXPECT_EQ(filesOf("j1"), filesOf("j8"));
    EXPECT_EQ(filesOf("j1").size(), 43u);  // 30 pages, the project, the contents and 11 pictures
    EXPECT_NE(one.find("\nPages       : 30 found, 30 converted, 0 failed"), std::string::npos) << one;
    EXPECT_NE(one.find("\nPictures    : 11\n"), std::string::npos) << one;
    // The messages of a page name it and come in reading order.
    const std::size_t first = one.find("Warning p0.html line   1: character U+2192");
    const std::size_t second = one.find("Warning one/p1.html line   1: Fragment not found: ../p0.html#nowhere");
    EXPECT_NE(first, std::string::npos) << one;
    EXPECT_LT(first, second);
    const std::string project = e2e::readWhole("j1/p0.hpj");
    EXPECT_NE(project.find("[FILES]\r\np0.rtf\r\np1.rtf\r\np2.rtf\r\np3.rtf\r\n"), std::string::npos) << project;
    EXPECT_NE(project.find("CONTENTS=p0.top_of_file_label\r\n"), std::string::npos);
    EXPECT_NE(project.find("REPORT=ON\r\nBMROOT=.\r\n"), std::string::npos) << project;
    const std::string rtf = e2e::readWhole("j1/p1.rtf");
    EXPECT_NE(rtf.find("{\\v two_p2.s2}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("K{\\footnote Page 1;Part 1}"), std::string::npos) << rtf;
    // Every page shows the one bitmap of the icon.
    const std::size_t icon = rtf.find("\\{bmc ");
    ASSERT_NE(icon, std::string::npos) << rtf;
    const std::string reference = rtf.substr(icon, rtf.find("\\}", icon) - icon);
    EXPECT_NE(e2e::readWhole("j1/p0.rtf").find(reference), std::string::npos);
    EXPECT_NE(e2e::readWhole("j1/p29.rtf").find(reference), std::string::npos);
}

// Runs in one process at once share nothing they change: two manuals
// converted on several threads each give what one run alone gives.
TEST_F(Manual, TwoRunsAtOnce) {
    std::string alone;
    ASSERT_EQ(convertInto("alone", 4, alone), 0);
    std::string a;
    std::string b;
    int statusA = -1;
    int statusB = -1;
    std::thread first([&] { statusA = convertInto("a", 4, a); });
    std::thread second([&] { statusB = convertInto("b", 4, b); });
    first.join();
    second.join();
    EXPECT_EQ(statusA, 0);
    EXPECT_EQ(statusB, 0);
    EXPECT_EQ(a, alone);
    EXPECT_EQ(b, alone);
    EXPECT_EQ(filesOf("a"), filesOf("alone"));
    EXPECT_EQ(filesOf("b"), filesOf("alone"));
}

// Where the system starts no thread, the pages are converted on the one
// the run has, into the same files.
TEST_F(Manual, NoThreadStartedChangesNothing) {
    std::string alone;
    ASSERT_EQ(convertInto("alone", 1, alone), 0);
    fs::create_directory("none");
    const e2e::ProgramRun run = e2e::runProgram(dir_, {"--manual", "-j8", "-onone", "m/p0.html"},
                                                e2e::withFaults({{"TOPICC_FAULT_NO_THREADS", "1"}}));
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(filesOf("none"), filesOf("alone"));
}

TEST_F(Manual, AFailedPageIsNamedAndLeftOut) {
    std::string console;
    EXPECT_EQ(convertInto("out", 4, console, {"m/p0.html", "m/gone.html"}), 1);
    EXPECT_NE(console.find("\nFatal Error gone.html: Inputfile not found!\n"), std::string::npos) << console;
    EXPECT_NE(console.find("\nPages       : 31 found, 30 converted, 1 failed"
                           "\nFailed      : gone.html: Inputfile not found!"),
              std::string::npos)
        << console;
    EXPECT_EQ(e2e::readWhole("out/p0.hpj").find("gone"), std::string::npos);
    EXPECT_FALSE(fs::exists("out/gone.rtf"));
}

// No two topics may share a context string: an anchor that takes the name
// of the page's first topic is a counted error naming the page.
TEST_F(Manual, AContextStringGivenTwiceIsAnError) {
    e2e::writeWhole("m/p0.html", "<title>Start</title><p><a name=top_of_file_label>here</a>");
    std::string console;
    EXPECT_EQ(convertInto("out", 1, console), 0);
    EXPECT_NE(console.find("\nError   p0.html: context string p0.top_of_file_label also given by p0.html"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("\nErrors      : 1\n"), std::string::npos);
}

}  // namespace
