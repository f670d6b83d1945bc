#include "platform/dosdir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// One short form: the first three characters of the entry.
bool firstThree(std::string_view entry, int form, std::string& out) {
    if (form != 0) return false;
    out.assign(entry.substr(0, 3));
    return true;
}

TEST(DosDir, FindsComponentsByNameOrShortForm) {
    char tmpl[] = "/tmp/topicc-dosdir-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::filesystem::path root = tmpl;
    // Two entries share the short form "lon": only the directory leads on.
    std::ofstream(root / "longfile") << "x";
    std::filesystem::create_directories(root / "longdir" / "Inner");
    std::ofstream(root / "longdir" / "Inner" / "page.htm") << "x";
    std::string dos = root.string();
    for (char& c : dos) {
        if (c == '/') c = '\\';
    }
    const struct {
        std::string name;
        bool found;
    } rows[] = {
        {dos + "\\longdir\\Inner\\page.htm", true},
        {"c:" + dos + "\\LONGDIR\\inner\\PAGE.HTM", true},
        {dos + "\\lon\\inn\\pag", true},
        {dos + "\\lon\\.\\inn\\..\\Inner\\page.htm", true},
        {dos + "\\lon", true},
        {dos + "\\lon\\inn\\page.ht", false},
        {dos + "\\longfile\\inner\\page.htm", false},
        {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dosFindFile(row.name, firstThree), row.found);
    }
    EXPECT_FALSE(dosFindFile(dos + "\\lon\\inn\\pag", nullptr));
    std::filesystem::remove_all(root);
}

}  // namespace
