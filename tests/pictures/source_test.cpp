#include "pictures/source.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Source, AddressesResolveAsABrowserResolvesThemAgainstThePage) {
    struct Case {
        const char* page;
        const char* address;
        const char* path;  // "" where it names no local file
    };
    const Case cases[] = {
        {"page.htm", "logo.png", "logo.png"},
        {"docs\\guide\\page.htm", "img/logo.png", "docs/guide/img/logo.png"},
        {"docs\\guide\\page.htm", "../img/logo.png", "docs/img/logo.png"},
        {"docs\\page.htm", "../../up.png", "../up.png"},
        {"docs\\page.htm", "./a/./b/../c.gif", "docs/a/c.gif"},
        {"docs\\page.htm", "  my%20figure.png?v=2#top ", "docs/my figure.png"},
        {"docs\\page.htm", "%zz.png", "docs/%zz.png"},
        {"docs\\page.htm", "img\\dos.png", "docs/img/dos.png"},
        {"docs\\page.htm", "/usr/share/a.png", "/usr/share/a.png"},
        {"docs\\page.htm", "/../a.png", "/a.png"},
        {"c:docs\\page.htm", "c:\\pics\\a.png", "/pics/a.png"},
        {"docs\\page.htm", "file:///usr/share/a.png", "/usr/share/a.png"},
        {"docs\\page.htm", "FILE://localhost/a.png", "/a.png"},
        {"docs\\page.htm", "file://server/a.png", ""},
        {"docs\\page.htm", "file://localhostile.example/a.png", ""},
        {"docs\\page.htm", "http://example.org/a.png", ""},
        {"docs\\page.htm", "//example.org/a.png", ""},
        {"docs\\page.htm", "mailto:x@y", ""},
        {"docs\\page.htm", "", ""},
        {"docs\\page.htm", "#fragment", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(resolvePictureAddress(c.page, c.address), c.path) << c.page << " " << c.address;
}

TEST(Source, DataUrlsHoldTheirBytes) {
    struct Case {
        const char* url;
        PictureFault fault;
        std::string bytes;
    };
    const Case cases[] = {
        {"data:image/png;base64,iVBORw0K", PictureFault::None, std::string("\x89PNG\r\n", 6)},
        {"DATA:image/gif;BASE64, R0lG\nODlh", PictureFault::None, "GIF89a"},
        {"data:;base64,QUJD", PictureFault::None, "ABC"},
        {"data:;base64,QUI=", PictureFault::None, "AB"},
        {"data:;base64,QUI", PictureFault::None, "AB"},
        {"data:;base64,Q%55I=", PictureFault::None, "AB"},
        {"data:image/svg+xml,%3Csvg%2F%3E", PictureFault::None, "<svg/>"},
        {"data:image/svg+xml;utf8,<svg/>", PictureFault::None, "<svg/>"},
        {"data:,", PictureFault::None, ""},
        {"data:image/png;base64", PictureFault::Unreadable, ""},
        {"data:;base64,QU*I", PictureFault::Unreadable, ""},
        {"data:;base64,QUI=QUI=", PictureFault::Unreadable, ""},
        {"data:;base64,Q", PictureFault::Unreadable, ""},
    };
    for (const Case& c : cases) {
        std::string bytes, why;
        EXPECT_EQ(decodeDataUrl(c.url, bytes, &why), c.fault) << c.url;
        EXPECT_EQ(bytes, c.bytes) << c.url;
    }
    // One beyond the most a picture's file holds is refused before it is decoded.
    std::string big = "data:;base64," + std::string((kPictureMostFileBytes / 3 + 1) * 4, 'A');
    std::string bytes, why;
    EXPECT_EQ(decodeDataUrl(big, bytes, &why), PictureFault::TooLarge);
    EXPECT_TRUE(bytes.empty());
}

TEST(Source, WarningsShowADataUrlByItsStart) {
    EXPECT_EQ(pictureShownName(" a.png "), "a.png");
    EXPECT_EQ(pictureShownName("data:image/png;base64," + std::string(100, 'A')), "data:image/png;base64,AAAAAAAAAAAAAAAAAA...");
}

}  // namespace
