#include "scan/fileio.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../e2e/run_program.hpp"

namespace {

class InputFile : public testing::Test {
protected:
    void SetUp() override { dir_ = e2e::makeScratchDir(); }
    void TearDown() override {
        if (FpI != nullptr) closeInput();
        e2e::removeScratchDir(dir_);
        Zeile = 0;
        Spalte = 0;
    }
    void open(const std::string& bytes) {
        e2e::writeWhole(dir_ / "in.htm", bytes);
        openInput((dir_ / "in.htm").string());
    }
    std::filesystem::path dir_;
};

TEST_F(InputFile, LinesAndColumnsCountAsCharactersAreRead) {
    struct Step {
        int c;
        int line;
        int column;
    };
    open("ab\nc");
    EXPECT_EQ(Zeile, 1);
    EXPECT_EQ(Spalte, 0);
    const Step steps[] = {{'a', 1, 1}, {'b', 1, 2}, {'\n', 2, 0}, {'c', 2, 1}, {-1, 2, 2}, {-1, 2, 3}};
    for (const Step& s : steps) {
        EXPECT_EQ(lies(), s.c);
        int line = 0, column = 0;
        actPos(&line, &column);
        EXPECT_EQ(line, s.line);
        EXPECT_EQ(column, s.column);
    }
}

TEST_F(InputFile, CarriageReturnsAndHighBytes) {
    open("a\r\nb\rc\xff");
    const int expected[] = {'a', '\n', 'b', '\r', 'c', 255, -1};
    for (int c : expected) EXPECT_EQ(lies(), c);
    EXPECT_EQ(Zeile, 2);  // only the newline raised the line
}

TEST_F(InputFile, SavedPositionIsReadAgain) {
    open("<table>\r\nrow one\r\nrow two\r\n</table>");
    for (int i = 0; i < 7; ++i) lies();
    filePos2Mem();
    const int firstAfterSave = lies();
    while (Zeile < 3) lies();
    rclMem();
    EXPECT_EQ(Zeile, 1);
    EXPECT_EQ(Spalte, 7);
    EXPECT_EQ(lies(), firstAfterSave);
    rclMem();  // as often as needed
    EXPECT_EQ(lies(), firstAfterSave);
}

TEST_F(InputFile, SetBackByOneCharacter) {
    open("<p>x");
    lies();
    lies();
    const long before = notePos();
    EXPECT_EQ(lies(), '>');
    setBack(before);
    EXPECT_EQ(Spalte, 2);
    EXPECT_EQ(lies(), '>');
}

TEST_F(InputFile, FileFaultsAreFatal) {
    struct Case {
        std::function<void()> action;
        const char* output;
    };
    const std::string missing = (dir_ / "missing.htm").string();
    const std::string noDir = (dir_ / "no" / "out.rtf").string();
    const Case cases[] = {
        {[&] { openInput(missing); }, "\nFatal Error : Inputfile not found!"},
        {[&] { openInput(dir_.string()); }, "\nFatal Error : Inputfile not found!"},
        {[&] { openOutput(noDir); }, "\nFatal Error : Outputfile not create!"},
        {[] { filePos2Mem(); }, "\nFatal Error line   0: corrupted input-file!"},
    };
    for (const Case& c : cases) {
        auto run = e2e::runInChild({}, [&c] {
            c.action();
            return 0;
        });
        EXPECT_EQ(run.status, 1) << c.output;
        EXPECT_EQ(run.out, c.output);
    }
}

TEST(OutputFile, PrintStringWritesTheTextUnchanged) {
    const auto dir = e2e::makeScratchDir();
    const std::string out = (dir / "out.rtf").string();
    openOutput(out);
    printString("100% {\\b x}\n");
    closeOutput();
    EXPECT_EQ(e2e::readWhole(out), "100% {\\b x}\r\n");
    e2e::removeScratchDir(dir);
}

}  // namespace
