#include "platform/dosfile.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../e2e/run_program.hpp"
#include "large_text.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBuffer = kDosBufferSize;  // the reader's buffer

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

// The characters that text mode makes of a file's bytes.
std::vector<int> folded(std::string_view bytes) {
    std::vector<int> chars;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        chars.push_back(static_cast<unsigned char>(bytes[i]));
    }
    return chars;
}

TEST(DosFile, TextModeReading) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string border(kBuffer - 1, 'a');
    const Case cases[] = {
        {"CR LF folded, lone CR kept, high bytes as they are",
         std::string("ab\r\nc\rd\xff\x80\r\r\n\n\r", 14)},
        {"CR LF across the buffer border", border + "\r\nz"},
        {"lone CR at the buffer border", border + "\rz"},
        {"empty file", ""},
    };
    std::string path = tempPath("dosfile_read.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.bytes);
        DosFile* f = dosOpenHost(path, DosMode::Read);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(readAll(f), folded(c.bytes));
        EXPECT_EQ(dosGetc(f), -1);  // and again at the end
        dosClose(f);
    }
    std::remove(path.c_str());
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

// A text held in memory reads as a file of the same bytes: text mode at
// every place, the end repeated, and every position sought back to.
TEST(DosFile, TextInMemoryReadsAsAFile) {
    const std::string border(kBuffer - 1, 'a');
    const std::string texts[] = {std::string("ab\r\nc\rd\xff\0\r\r\n\n\r", 14), border + "\r\nz",
                                 largeText(2 * kBuffer + 7), ""};
    for (const std::string& text : texts) {
        DosFilePtr f(dosOpenText(text));
        ASSERT_NE(f, nullptr);
        std::vector<long> positions;
        std::vector<int> chars;
        for (;;) {
            positions.push_back(dosTell(f.get()));
            int c = dosGetc(f.get());
            if (c == -1) break;
            chars.push_back(c);
        }
        EXPECT_EQ(chars, folded(text));
        EXPECT_EQ(dosGetc(f.get()), -1);
        EXPECT_FALSE(f->readFailed);
        for (std::size_t i = 0; i < chars.size(); i += 1 + chars.size() / 50) {
            ASSERT_EQ(dosSeek(f.get(), positions[i]), 0);
            EXPECT_EQ(dosGetc(f.get()), chars[i]) << i;
        }
        EXPECT_EQ(dosClose(f.release()), 0);
    }
}

// A stream given up keeps what a plain file was given; a file that would
// appear whole does not appear at all, and leaves nothing beside it.
TEST(DosFile, AStreamGivenUp) {
    const fs::path dir = e2e::makeScratchDir();
    {
        DosFilePtr plain(dosOpen((dir / "out.rtf").string(), DosMode::Write));
        DosFilePtr whole(dosCreateNew((dir / "new.hpj").string()));
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(whole, nullptr);
        dosWrite(plain.get(), "{\\rtf1\n");
        dosWrite(whole.get(), "[FILES]\n");
    }
    EXPECT_EQ(e2e::readWhole(dir / "out.rtf"), "{\\rtf1\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    e2e::removeScratchDir(dir);
}

TEST(DosFile, TextModeWriting) {
    std::string path = tempPath("dosfile_write.txt");
    DosFile* f = dosOpenHost(path, DosMode::Write);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dosWrite(f, std::string_view("a%d\n\0\xff", 6)), 0);
    ASSERT_EQ(dosClose(f), 0);
    EXPECT_EQ(readFile(path), std::string("a%d\r\n\0\xff", 7));
    std::remove(path.c_str());
}

// Pieces of every length up to beyond the buffer, with and without
// newlines (first, last, inside, several), the buffer filling up at every
// offset: the file holds them in order with every newline as CR LF.
TEST(DosFile, ManyPiecesAcrossTheBuffer) {
    std::string path = tempPath("dosfile_pieces.txt");
    DosFile* f = dosOpenHost(path, DosMode::Write);
    ASSERT_NE(f, nullptr);
    std::string expected;
    std::string piece;
    for (std::size_t i = 0; expected.size() < 3 * kBuffer; ++i) {
        piece.assign(i % 97, static_cast<char>('a' + i % 26));
        if (i % 5 == 1 && !piece.empty()) piece[0] = '\n';
        if (i % 7 == 2) piece += '\n';
        if (i % 11 == 3) piece.insert(piece.size() / 2, "\n\n\0");
        if (i == 500) piece = std::string(kBuffer + 10, 'L') + "\n" + std::string(kBuffer, 'M');
        // Every way of writing text: in text mode, as a constant, and where
        // it holds no newline as bytes, also from a padded buffer.
        const bool newline = piece.find('\n') != std::string::npos;
        const std::string padded = piece + std::string(kDosPadding, 'p');
        switch (newline ? i % 2 : i % 4) {
        case 0: ASSERT_EQ(dosWrite(f, piece.data(), piece.size()), 0); break;
        case 1: ASSERT_EQ(dosWriteConstant(f, dosConstant(piece)), 0); break;
        case 2: ASSERT_EQ(dosWriteBytes(f, piece.data(), piece.size()), 0); break;
        default: ASSERT_EQ(dosWritePadded(f, padded.data(), piece.size()), 0); break;
        }
        for (char c : piece) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    ASSERT_EQ(dosClose(f), 0);
    EXPECT_TRUE(readFile(path) == expected);
    std::remove(path.c_str());
}

class DosHost : public testing::Test {
protected:
    void SetUp() override { dir_ = e2e::makeScratchDir(); }
    void TearDown() override { e2e::removeScratchDir(dir_); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(DosHost, UpdateReadsTheBytesAsTheyStandWithoutTruncating) {
    const std::string bytes = "one\r\ntwo\n\r" + largeText(2 * kBuffer + 7);
    e2e::writeWhole(file("up.txt"), bytes);
    DosFile* u = dosOpen(file("up.txt"), DosMode::Update);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(dosGetc(u), 'o');
    std::string rest;
    EXPECT_EQ(dosReadAll(u, rest), 0);
    EXPECT_TRUE(rest == bytes.substr(1));
    EXPECT_EQ(dosClose(u), 0);
    EXPECT_TRUE(e2e::readWhole(file("up.txt")) == bytes);

    // Writing truncates.
    DosFile* w = dosOpen(file("up.txt"), DosMode::Write);
    EXPECT_EQ(dosClose(w), 0);
    EXPECT_EQ(e2e::readWhole(file("up.txt")), "");
}

// A failed read is no end of file: the characters before it come, then the
// end, and the stream says that a read failed.
TEST_F(DosHost, AFailedReadIsNotedAtTheEnd) {
    e2e::writeWhole(file("in.txt"), "abc");
    fs::create_directory(dir_ / "sub");
    for (int reader = 0; reader < 2; ++reader) {
        DosFile* f = dosOpen(file("in.txt"), DosMode::Read);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(dosGetc(f), 'a');
        // From here on the descriptor is a directory's: every read fails.
        int d = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(d, 0);
        ASSERT_EQ(::dup2(d, f->fd), f->fd);
        ::close(d);
        f->eof = false;
        std::string rest;
        if (reader == 0) {
            EXPECT_EQ(readAll(f), (std::vector<int>{'b', 'c'}));
        } else {
            EXPECT_EQ(dosReadAll(f, rest), 1);
            EXPECT_EQ(rest, "bc");
        }
        EXPECT_TRUE(f->readFailed);
        dosClose(f);
    }
}

TEST_F(DosHost, SeekingBackWithinTheBufferReadsNothingAgain) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
    e2e::writeWhole(file("in.txt"), bytes);
    DosFile* f = dosOpen(file("in.txt"), DosMode::Read);
    for (int i = 0; i < 100; ++i) dosGetc(f);
    const long mark = dosTell(f);
    const long start = f->start;
    const std::size_t end = f->end;
    for (int i = 0; i < 10; ++i) dosGetc(f);
    EXPECT_EQ(dosSeek(f, mark), 0);
    EXPECT_EQ(f->start, start);  // the buffer is kept: no refill, no read of the host file
    EXPECT_EQ(f->end, end);
    EXPECT_EQ(dosGetc(f), bytes[100]);
    dosClose(f);
}

TEST_F(DosHost, DosNamesOnTheHost) {
    struct Case {
        const char* dos;
        const char* host;
    };
    const Case cases[] = {
        {"docs\\page.htm", "docs/page.htm"},
        {"c:\\docs\\page.htm", "/docs/page.htm"},
        {"C:page.htm", "page.htm"},
        {"1:page.htm", "1:page.htm"},
        {"page.htm", "page.htm"},
    };
    for (const Case& c : cases) EXPECT_EQ(dosHostName(c.dos), c.host) << c.dos;
}

TEST_F(DosHost, FileTests) {
    e2e::writeWhole(file("a.txt"), "a");
    e2e::writeWhole(file("b.txt"), "b");
    fs::create_hard_link(dir_ / "a.txt", dir_ / "hard.txt");
    fs::create_directory(dir_ / "sub");
    const std::string d = dir_.string();
    struct Case {
        std::string a;
        std::string b;
        bool sameFile;
        bool sameTarget;
    };
    fs::create_symlink("new.txt", dir_ / "dangling.txt");
    fs::create_symlink("dangling.txt", dir_ / "chain.txt");
    fs::create_symlink("../new.txt", dir_ / "sub" / "up.txt");
    fs::create_symlink(dir_ / "new.txt", dir_ / "absolute.txt");
    fs::create_symlink("loop.txt", dir_ / "loop.txt");
    const Case cases[] = {
        {d + "/a.txt", d + "/a.txt", true, true},
        {d + "/a.txt", d + "\\.\\a.txt", true, true},
        {d + "/a.txt", d + "/hard.txt", true, true},
        {d + "/a.txt", d + "/b.txt", false, false},
        {d + "/new.txt", d + "/./new.txt", false, true},    // neither exists: same place
        {d + "/new.txt", d + "/sub/../new.txt", false, true},
        {d + "/new.txt", d + "/sub/new.txt", false, false},
        {d + "/new.txt", d + "/old.txt", false, false},
        {d + "/new.txt", d + "/a.txt", false, false},       // only one exists
        {d + "/new.txt", d + "/dangling.txt", false, true},  // a dangling link stands for its target
        {d + "/new.txt", d + "/chain.txt", false, true},
        {d + "/new.txt", d + "/sub/up.txt", false, true},    // relative to the link's directory
        {d + "/new.txt", d + "/absolute.txt", false, true},
        {d + "/sub/new.txt", d + "/sub/up.txt", false, false},
        {d + "/loop.txt", d + "/loop.txt", false, true},
        {"", "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dosSameFile(c.a, c.b), c.sameFile) << c.a << " " << c.b;
        EXPECT_EQ(dosSameTarget(c.a, c.b), c.sameTarget) << c.a << " " << c.b;
    }

    EXPECT_TRUE(dosExists(file("a.txt")));
    EXPECT_FALSE(dosExists(file("none.txt")));
    EXPECT_TRUE(dosIsDirectory(file("sub")));
    EXPECT_EQ(dosOpen(file("sub"), DosMode::Read), nullptr);     // a directory is no file
    EXPECT_EQ(dosOpen(file("sub"), DosMode::Update), nullptr);
    // Only regular files are read; a named pipe is refused without waiting
    // for a writer.
    ASSERT_EQ(::mkfifo(file("pipe").c_str(), 0644), 0);
    fs::create_symlink("a.txt", dir_ / "link.txt");
    fs::create_symlink("/dev/zero", dir_ / "zero.txt");
    EXPECT_TRUE(dosIsRegular(file("a.txt")));
    EXPECT_TRUE(dosIsRegular(file("link.txt")));
    for (const char* irregular : {"sub", "pipe", "zero.txt", "dangling.txt"}) {
        EXPECT_FALSE(dosIsRegular(file(irregular))) << irregular;
        EXPECT_EQ(dosOpen(file(irregular), DosMode::Read), nullptr) << irregular;
        EXPECT_EQ(dosOpen(file(irregular), DosMode::Update), nullptr) << irregular;
    }
    DosFile* link = dosOpen(file("link.txt"), DosMode::Read);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(dosGetc(link), 'a');
    dosClose(link);
    EXPECT_EQ(dosOpen(file("none.txt"), DosMode::Update), nullptr);
    EXPECT_EQ(dosOpen("", DosMode::Read), nullptr);

    EXPECT_FALSE(dosWriteProtected(file("a.txt")));
    ::chmod(file("b.txt").c_str(), 0444);
    EXPECT_TRUE(dosWriteProtected(file("b.txt")));
    ::chmod(file("b.txt").c_str(), 0400);
    EXPECT_TRUE(dosWriteProtected(file("b.txt")));
    ::chmod(file("b.txt").c_str(), 0464);  // any write bit: not protected
    EXPECT_FALSE(dosWriteProtected(file("b.txt")));
}

TEST_F(DosHost, CreateNewAppearsWholeOrNotAtAll) {
    DosFile* f = dosCreateNew(file("p.hpj"));
    ASSERT_NE(f, nullptr);
    dosWrite(f, "line\nend");
    EXPECT_FALSE(dosExists(file("p.hpj")));  // not before it is complete
    EXPECT_EQ(dosClose(f), 0);
    EXPECT_EQ(e2e::readWhole(file("p.hpj")), "line\r\nend");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    struct stat st;
    ::stat(file("p.hpj").c_str(), &st);
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    EXPECT_EQ(dosCreateNew(file("p.hpj")), nullptr);  // exists already

    // Another process makes the file meanwhile: that one stays.
    f = dosCreateNew(file("q.hpj"));
    ASSERT_NE(f, nullptr);
    dosWrite(f, "mine");
    e2e::writeWhole(file("q.hpj"), "theirs");
    EXPECT_EQ(dosClose(f), kDosNameTaken);
    EXPECT_EQ(e2e::readWhole(file("q.hpj")), "theirs");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);

    EXPECT_EQ(dosCreateNew(file("no/such/p.hpj")), nullptr);

    // A name as long as the host allows: the temporary name beside it is cut to fit.
    const std::string longest = std::string(251, 'p') + ".hpj";
    f = dosCreateNew(file(longest));
    ASSERT_NE(f, nullptr);
    dosWrite(f, "x");
    EXPECT_EQ(dosClose(f), 0);
    EXPECT_EQ(e2e::readWhole(file(longest)), "x");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);

    // Through a link whose target does not exist yet: the target is made.
    fs::create_symlink("r.hpj", dir_ / "link.hpj");
    f = dosCreateNew(file("link.hpj"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dosClose(f), 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.hpj"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "r.hpj"));
}

TEST_F(DosHost, ReplaceAppearsWholeOrLeavesTheOldText) {
    e2e::writeWhole(file("p.hpj"), "old");
    ::chmod(file("p.hpj").c_str(), 0640);
    fs::create_symlink("p.hpj", dir_ / "link.hpj");
    DosFile* f = dosReplace(file("link.hpj"));
    ASSERT_NE(f, nullptr);
    dosWrite(f, "new\n");
    dosWriteBytes(f, "raw\n");
    EXPECT_EQ(e2e::readWhole(file("p.hpj")), "old");  // not before it is complete
    EXPECT_EQ(dosClose(f), 0);
    EXPECT_EQ(e2e::readWhole(file("p.hpj")), "new\r\nraw\n");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.hpj"));  // the link stays, its target is replaced
    struct stat st;
    ::stat(file("p.hpj").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    EXPECT_EQ(dosReplace(file("none.hpj")), nullptr);

    // A run that ends in the middle gives the stream up: the old text stays
    // and no other file.
    {
        DosFilePtr g(dosReplace(file("p.hpj")));
        ASSERT_NE(g, nullptr);
        dosWrite(g.get(), "half");
    }
    EXPECT_EQ(e2e::readWhole(file("p.hpj")), "new\r\nraw\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// The lock is a file beside the locked one while it is held. Its holder
// removes the temporary files of that name that a killed run left, and
// nothing else. Such a run leaves its lock file too: where none is left,
// the folder is not looked through.
TEST_F(DosHost, NameLockRemovesWhatAKilledHolderLeft) {
    const char* const stale[] = {"p.hpj.topicc-Ab9xYz", "p.hpj.topicc-000000"};
    const char* const kept[] = {"p.hpj", "p.hpj.topicc-12345", "p.hpj.topicc-1234567", "p.hpj.topicc-ab-cde",
                                "q.hpj.topicc-Ab9xYz", "p.hpj.backup"};
    for (const char* name : stale) e2e::writeWhole(file(name), "x");
    for (const char* name : kept) e2e::writeWhole(file(name), "x");
    {
        DosNameLock fresh;
        ASSERT_EQ(dosLockName(file("p.hpj"), &fresh), 0);
        for (const char* name : stale) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    }
    EXPECT_FALSE(fs::exists(dir_ / "p.hpj.topicc-lock"));
    e2e::writeWhole(file("p.hpj.topicc-lock"), "");  // left by a killed holder: free
    DosNameLock lock;
    ASSERT_EQ(dosLockName(file("p.hpj"), &lock), 0);
    EXPECT_TRUE(fs::exists(dir_ / "p.hpj.topicc-lock"));
    for (const char* name : stale) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(dir_ / name)) << name;

    dosUnlockName(&lock);
    EXPECT_FALSE(fs::exists(dir_ / "p.hpj.topicc-lock"));
    EXPECT_EQ(dosLockName(file("no/such/p.hpj"), &lock), 1);
}

TEST(DosTime, HundredthsOfTheDay) {
    DosTime t;
    dosGetTime(&t);
    EXPECT_LT(t.hour, 24u);
    EXPECT_LT(t.minute, 60u);
    EXPECT_LT(t.second, 61u);
    EXPECT_LT(t.hundredths, 100u);
}

}  // namespace
