#include "scan/fileio.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dosfile.hpp"

namespace {

constexpr std::size_t kBuffer = 64 * 1024;  // the reader's buffer

std::string tempPath(const char* name) { return testing::TempDir() + name; }

void writeFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<int> readAll(DosFile* f) {
    std::vector<int> chars;
    for (int c = dosGetc(f); c != -1; c = dosGetc(f)) chars.push_back(c);
    return chars;
}

// A large text of lines ending in CR LF, with bytes of every value.
std::string largeText(std::size_t size) {
    std::string s;
    for (std::size_t i = 0; s.size() < size; ++i) {
        s += static_cast<char>(i % 256 == '\r' || i % 256 == '\n' ? 'x' : i % 256);
        if (i % 61 == 60) s += "\r\n";
    }
    return s;
}

// The characters that text mode makes of a file's bytes.
std::vector<int> folded(std::string_view bytes) {
    std::vector<int> chars;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        chars.push_back(static_cast<unsigned char>(bytes[i]));
    }
    return chars;
}

TEST(DosFile, SeekBackWithinAndAcrossRefills) {
    std::string path = tempPath("dosfile_seek.txt");
    std::string bytes = largeText(3 * kBuffer + 1000);
    writeFile(path, bytes);
    std::vector<int> chars = folded(bytes);

    // A set-back of one character before every read, refills included.
    DosFile* f = dosOpenHost(path, DosMode::Read);
    ASSERT_NE(f, nullptr);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        long before = dosTell(f);
        int c = dosGetc(f);
        ASSERT_EQ(dosSeek(f, before), 0);
        ASSERT_EQ(dosGetc(f), c) << i;
        ASSERT_EQ(c, chars[i]) << i;
    }
    EXPECT_EQ(dosGetc(f), -1);

    // Far back: to the start, and to a position several refills ago.
    ASSERT_EQ(dosSeek(f, 0), 0);
    EXPECT_EQ(dosGetc(f), chars[0]);
    long mark = 0;
    std::size_t markIndex = 100000;
    ASSERT_EQ(dosSeek(f, 0), 0);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i == markIndex) mark = dosTell(f);
        dosGetc(f);
    }
    ASSERT_EQ(dosSeek(f, mark), 0);
    std::vector<int> rest = readAll(f);
    EXPECT_EQ(rest, std::vector<int>(chars.begin() + static_cast<long>(markIndex), chars.end()));
    dosClose(f);
    std::remove(path.c_str());
}


// The reader of the translation: lies counts lines and columns, and one
// saved position brings the reader back with its counts.
TEST(InputReader, CountsLinesAndColumns) {
    std::string path = tempPath("reader_count.htm");
    writeFile(path, "ab\nc");
    openInput(path);
    struct Step {
        int c, line, column;
    };
    const Step steps[] = {{'a', 1, 1}, {'b', 1, 2}, {'\n', 2, 0}, {'c', 2, 1}, {-1, 2, 2}, {-1, 2, 3}};
    for (const Step& s : steps) {
        EXPECT_EQ(lies(), s.c);
        int line = 0, column = 0;
        actPos(&line, &column);
        EXPECT_EQ(line, s.line);
        EXPECT_EQ(column, s.column);
    }
    closeInput();

    writeFile(path, "");
    openInput(path);
    EXPECT_EQ(lies(), -1);
    EXPECT_EQ(Zeile, 1);
    closeInput();
    std::remove(path.c_str());
}

TEST(InputReader, SavedPositionRestoresLineAndColumn) {
    std::string path = tempPath("reader_mem.htm");
    std::string bytes = largeText(2 * kBuffer + 500);
    writeFile(path, "xy" + bytes);
    openInput(path);
    lies();
    lies();
    filePos2Mem();
    int line = Zeile, column = Spalte;
    std::vector<int> first;
    for (int c = lies(); c != -1; c = lies()) first.push_back(c);
    EXPECT_GT(Zeile, 1000);
    for (int round = 0; round < 2; ++round) {  // one save serves several returns
        rclMem();
        EXPECT_EQ(Zeile, line);
        EXPECT_EQ(Spalte, column);
        std::vector<int> again;
        for (int c = lies(); c != -1; c = lies()) again.push_back(c);
        EXPECT_EQ(again, first);
    }

    // Back across two newlines within the buffer.
    closeInput();
    writeFile(path, "a\nb\nc");
    openInput(path);
    lies();
    filePos2Mem();
    lies();
    lies();
    lies();
    EXPECT_EQ(Zeile, 3);
    rclMem();
    EXPECT_EQ(Zeile, 1);
    EXPECT_EQ(Spalte, 1);
    EXPECT_EQ(lies(), '\n');
    closeInput();
    std::remove(path.c_str());
}

TEST(InputReader, SetBackRereadsTheCharacter) {
    std::string path = tempPath("reader_back.htm");
    writeFile(path, "ab");
    openInput(path);
    lies();
    long position = notePos();
    EXPECT_EQ(lies(), 'b');
    setBack(position);
    EXPECT_EQ(Spalte, 1);
    EXPECT_EQ(lies(), 'b');
    position = notePos();
    EXPECT_EQ(lies(), -1);
    setBack(position);
    EXPECT_EQ(Spalte, 2);
    EXPECT_EQ(lies(), -1);
    closeInput();
    std::remove(path.c_str());
}

TEST(OutputFile, PrintStringWritesTheTextUnchanged) {
    std::string path = tempPath("writer.rtf");
    openOutput(path);
    printString("{\\rtf1 100% }\n");
    closeOutput();
    EXPECT_EQ(readFile(path), "{\\rtf1 100% }\r\n");
    std::remove(path.c_str());
}

}  // namespace
