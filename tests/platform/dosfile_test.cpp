#include "platform/dosfile.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "../e2e/run_program.hpp"

namespace fs = std::filesystem;

namespace {

class DosFiles : public testing::Test {
protected:
    void SetUp() override { dir_ = e2e::makeScratchDir(); }
    void TearDown() override { e2e::removeScratchDir(dir_); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

std::vector<int> readAll(DosFile* f) {
    std::vector<int> chars;
    for (int c = dosGetc(f); c != -1; c = dosGetc(f)) chars.push_back(c);
    chars.push_back(-1);
    return chars;
}

TEST_F(DosFiles, TextModeReading) {
    struct Case {
        std::string bytes;
        std::vector<int> chars;
    };
    const Case cases[] = {
        {"a\r\nb", {'a', '\n', 'b', -1}},
        {"a\nb", {'a', '\n', 'b', -1}},            // a bare newline is a newline too
        {"a\rb", {'a', '\r', 'b', -1}},            // a lone carriage return is a character
        {"\r\r\n", {'\r', '\n', -1}},
        {"x\r", {'x', '\r', -1}},
        {std::string("\xff\x80\x00", 3), {255, 128, 0, -1}},  // bytes, never negative; 255 is no end
        {"", {-1}},
    };
    for (const Case& c : cases) {
        e2e::writeWhole(file("in.txt"), c.bytes);
        DosFile* f = dosOpen(file("in.txt"), DosMode::Read);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(readAll(f), c.chars);
        EXPECT_EQ(dosGetc(f), -1);  // and again
        EXPECT_EQ(dosClose(f), 0);
    }
}

TEST_F(DosFiles, CarriageReturnAtTheEndOfTheBufferStillPairs) {
    // The pair straddles every refill point of a file several buffers long.
    std::string bytes;
    while (bytes.size() < 300000) bytes += std::string(1 + bytes.size() % 7, 'x') + "\r\n";
    e2e::writeWhole(file("in.txt"), bytes);
    DosFile* f = dosOpen(file("in.txt"), DosMode::Read);
    std::string chars;
    for (int c = dosGetc(f); c != -1; c = dosGetc(f)) chars.push_back(static_cast<char>(c));
    dosClose(f);
    std::string expected;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') expected.push_back(bytes[i]);
    }
    EXPECT_EQ(chars, expected);
}

TEST_F(DosFiles, TextModeWritingAndUpdating) {
    DosFile* w = dosOpen(file("out.txt"), DosMode::Write);
    ASSERT_NE(w, nullptr);
    const std::string big(100000, 'y');
    EXPECT_EQ(dosWrite(w, "a\nb%s\n"), 0);
    EXPECT_EQ(dosWrite(w, big), 0);
    EXPECT_EQ(dosClose(w), 0);
    EXPECT_EQ(e2e::readWhole(file("out.txt")), "a\r\nb%s\r\n" + big);

    // Update: read to the end, then append; nothing is truncated.
    e2e::writeWhole(file("up.txt"), "one\r\ntwo");
    DosFile* u = dosOpen(file("up.txt"), DosMode::Update);
    ASSERT_NE(u, nullptr);
    dosLock(u);
    EXPECT_EQ(readAll(u), (std::vector<int>{'o', 'n', 'e', '\n', 't', 'w', 'o', -1}));
    EXPECT_EQ(dosSeekEnd(u), 0);
    dosWrite(u, "\nthree");
    EXPECT_EQ(dosClose(u), 0);
    EXPECT_EQ(e2e::readWhole(file("up.txt")), "one\r\ntwo\r\nthree");

    // Writing again truncates.
    w = dosOpen(file("up.txt"), DosMode::Write);
    EXPECT_EQ(dosClose(w), 0);
    EXPECT_EQ(e2e::readWhole(file("up.txt")), "");
}

TEST_F(DosFiles, SeekingBackWithinTheBufferKeepsIt) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
    e2e::writeWhole(file("in.txt"), bytes);
    DosFile* f = dosOpen(file("in.txt"), DosMode::Read);
    for (int i = 0; i < 100; ++i) dosGetc(f);
    const long mark = dosTell(f);
    EXPECT_EQ(mark, 100);
    const long start = f->start;
    const std::size_t end = f->end;
    for (int i = 0; i < 10; ++i) dosGetc(f);
    EXPECT_EQ(dosSeek(f, mark), 0);
    EXPECT_EQ(f->start, start);  // no refill, no read of the host file
    EXPECT_EQ(f->end, end);
    EXPECT_EQ(dosGetc(f), bytes[100]);

    // A set-back by one character right behind a refill stays in the buffer.
    while (f->start == start) dosGetc(f);
    const long before = dosTell(f) - 1;
    EXPECT_EQ(dosSeek(f, before), 0);
    EXPECT_EQ(dosGetc(f), bytes[static_cast<std::size_t>(before)]);

    // Far back: the host file is read again.
    EXPECT_EQ(dosSeek(f, 3), 0);
    EXPECT_EQ(dosGetc(f), bytes[3]);
    EXPECT_NE(dosSeek(f, -1), 0);
    dosClose(f);
}

TEST_F(DosFiles, DosNamesOnTheHost) {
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

TEST_F(DosFiles, FileTests) {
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

TEST_F(DosFiles, CreateNewAppearsWholeOrNotAtAll) {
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
}

TEST_F(DosFiles, FatalExitLeavesWrittenOutputOnDisk) {
    auto run = e2e::runInChild({}, [this] {
        DosFile* f = dosOpen(file("out.rtf"), DosMode::Write);
        dosWrite(f, "{\\rtf1\n");
        std::exit(1);
        return 0;
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(e2e::readWhole(file("out.rtf")), "{\\rtf1\r\n");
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
