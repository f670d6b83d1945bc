#include "driver/hpj.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "../e2e/run_program.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kPage = "<html><head><title>P</title></head><body>T</body></html>\n";
const std::string kNewProject = "[options]\r\nCOMPRESS=TRUE\r\nREPORT=ON\r\nTITLE=Manual\r\n[FILES]\r\npage.rtf";

class ProjectFile : public testing::Test {
protected:
    void SetUp() override { dir_ = e2e::makeScratchDir(); }
    void TearDown() override { e2e::removeScratchDir(dir_); }
    std::string file(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(ProjectFile, CreatedWithSixLinesAndNoFinalNewline) {
    create_HPJ_file(file("page.hpj"), "page.rtf", "Manual");
    EXPECT_EQ(e2e::readWhole(file("page.hpj")), kNewProject);
    create_HPJ_file(file("empty.hpj"), "x.rtf", "");
    EXPECT_EQ(e2e::readWhole(file("empty.hpj")),
              "[options]\r\nCOMPRESS=TRUE\r\nREPORT=ON\r\nTITLE=\r\n[FILES]\r\nx.rtf");
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(ProjectFile, CreatingWhereAnotherRunWasFasterUpdatesThatFile) {
    e2e::writeWhole(file("page.hpj"), kNewProject);
    create_HPJ_file(file("page.hpj"), "other.rtf", "Ignored");
    EXPECT_EQ(e2e::readWhole(file("page.hpj")), kNewProject + "\r\nother.rtf");
}

TEST_F(ProjectFile, UpdateAddsTheNameUnlessSomeLineEqualsIt) {
    struct Case {
        std::string before;
        std::string rtf;
        std::string after;
        const char* what;
    };
    const std::string longest = std::string(251, 'r') + ".rtf";  // 255, the longest file name
    const Case cases[] = {
        {kNewProject, "other.rtf", kNewProject + "\r\nother.rtf", "appended behind a newline"},
        {kNewProject + "\r\n", "other.rtf", kNewProject + "\r\nother.rtf", "final newline: directly"},
        {"", "page.rtf", "page.rtf", "empty file"},
        {kNewProject, "PAGE.RTF", kNewProject, "listed in other case"},
        {"page.rtf\r\n[FILES]\r\n", "Page.Rtf", "page.rtf\r\n[FILES]\r\n", "listed in any section"},
        {"a\npage.rtf\nb", "page.rtf", "a\npage.rtf\nb", "a bare newline ends a line too"},
        {"[FILES]\r\n page.rtf", "page.rtf", "[FILES]\r\n page.rtf\r\npage.rtf", "a blank makes it another line"},
        {"[FILES]\r\ndocs\\page.rtf", "page.rtf", "[FILES]\r\ndocs\\page.rtf\r\npage.rtf", "so does a directory"},
        {"[FILES]\r\nx.rtf\r\n[WINDOWS]\r\nmain=1", "y.rtf", "[FILES]\r\nx.rtf\r\n[WINDOWS]\r\nmain=1\r\ny.rtf",
         "added at the very end"},
        {longest + "x\r\n", longest, longest + "x\r\n" + longest, "a longer line matches nothing"},
        {longest, longest, longest, "a line of 255 characters can match"},
        {"page.rtf\r", "page.rtf", "page.rtf\r\r\npage.rtf", "a lone carriage return stays in the line"},
    };
    for (const Case& c : cases) {
        e2e::writeWhole(file("p.hpj"), c.before);
        insert_in_HPJ_file(file("p.hpj"), c.rtf);
        EXPECT_EQ(e2e::readWhole(file("p.hpj")), c.after) << c.what;
    }
}

TEST_F(ProjectFile, FailuresAreFatal) {
    auto missing = e2e::runInChild({}, [this] {
        insert_in_HPJ_file(file("missing.hpj"), "page.rtf");
        return 0;
    });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "\nFatal Error : can not create projekt file\n");
    auto noDir = e2e::runInChild({}, [this] {
        create_HPJ_file(file("no/such/dir.hpj"), "page.rtf", "Manual");
        return 0;
    });
    EXPECT_EQ(noDir.status, 1);
    EXPECT_EQ(noDir.out, "\nFatal Error : can not create projekt file\n");
}

TEST_F(ProjectFile, WriteProtectedFileEndsTheRunAfterTheRtfFile) {
    const std::string before = "[FILES]\r\nother.rtf";
    e2e::writeWhole(dir_ / "page.htm", kPage);
    e2e::writeWhole(dir_ / "page.hpj", before);
    ::chmod(file("page.hpj").c_str(), 0444);
    auto run = e2e::runProgram(dir_, {"page.htm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "topicc 1.0.0\nFile for size-definitions not found. Use default sizes."
              "\nFatal Error : found a write-protected HPJ-file\n");
    EXPECT_TRUE(fs::exists(dir_ / "page.rtf"));
    EXPECT_EQ(e2e::readWhole(dir_ / "page.hpj"), before);
}

// Runs of a parallel build that share one project file: every RTF file is
// listed exactly once, below one header, however the runs interleave.
TEST_F(ProjectFile, RunsAtOnceLoseAndDuplicateNoLine) {
    constexpr int kPages = 16;
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path work = dir_ / ("round" + std::to_string(round));
        fs::create_directory(work);
        for (int i = 0; i < kPages; ++i) e2e::writeWhole(work / ("p" + std::to_string(i) + ".htm"), kPage);
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> runs;
        for (int copy = 0; copy < 2; ++copy) {
            for (int i = 0; i < kPages; ++i) {
                const std::vector<std::string> args = {"-pshared.hpj", "p" + std::to_string(i) + ".htm"};
                runs.push_back(e2e::startProgram(work, args, nullptr, gate));
            }
        }
        ::close(gate[1]);
        ::close(gate[0]);
        for (pid_t pid : runs) EXPECT_EQ(e2e::waitProgram(pid, -1).status, 0);

        const std::string text = e2e::readWhole(work / "shared.hpj");
        std::vector<std::string> lines;
        std::size_t from = 0;
        while (from <= text.size()) {
            std::size_t end = text.find("\r\n", from);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(from, end - from));
            from = end + 2;
        }
        ASSERT_EQ(lines.size(), 5u + kPages) << text;
        EXPECT_EQ(lines[0], "[options]");
        EXPECT_EQ(lines[4], "[FILES]");
        for (int i = 0; i < kPages; ++i) {
            const std::string rtf = "p" + std::to_string(i) + ".rtf";
            EXPECT_EQ(std::count(lines.begin() + 5, lines.end(), rtf), 1) << rtf << " in\n" << text;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 2 * kPages + 1);
    }
}

}  // namespace
