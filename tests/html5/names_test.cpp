// Labels of jump targets and the targets of links: one pure mapping, so
// that a target and the links to it meet.
#include <gtest/gtest.h>

#include "html5/names.hpp"

namespace {

TEST(Html5Names, Labels) {
    struct Case {
        const char* name;
        const char* label;
    };
    const Case cases[] = {
        {"intro", "intro"},
        {"os.path.join", "os.path.join"},
        {"section-2:a", "section_2_a"},  // as the translator's topic labels write them anyway
        {"", ""},
        {"a b", "a_b_10a3f9f2"},
        {"caf\xC3\xA9", "caf___a82b5049"},
        {"fs_fspromises_copyfile_src_dest_mode_and_more", "fs_fspromises_copyfile_src_dest_aba6dda6"},
    };
    for (const Case& c : cases) EXPECT_EQ(html5::labelOf(c.name), c.label) << c.name;
    // A long or mapped label stays within its room and apart from others.
    EXPECT_LE(html5::labelOf(std::string(300, 'x')).size(), html5::kLabelMax);
    EXPECT_NE(html5::labelOf("a b"), html5::labelOf("a+b"));
}

TEST(Html5Names, LinkTargets) {
    struct Case {
        const char* href;
        bool jump;
        const char* target;
    };
    const Case cases[] = {
        {"#sec-1", true, "#sec_1"},
        {"other.html", true, "other.html"},
        {"other.html#x", true, "other.html#x"},
        {" sub/page.htm?x=1#a b ", true, "sub/page.htm#a_b_10a3f9f2"},
        {"my%2Dfile.html#%61", true, "my-file.html#a"},
        {"dir/", true, "dir/index.html"},
        {"..", true, "../index.html"},
        {"#", true, "page.html"},
        {"", true, "page.html"},
        {"?q", true, "page.html"},
        {"http://host/x.html", false, ""},
        {"mailto:a@b.c", false, ""},
        {"javascript:void(0)", false, ""},
        {"//host/x.html", false, ""},
        {"/license.html", false, ""},
        {"picture.png", false, ""},
        {"a--b.html", false, ""},
        {"my%20file.html", false, ""},
        {"~x.html", false, ""},
        {"caf%C3%A9.html", false, ""},
    };
    for (const Case& c : cases) {
        html5::LinkTarget t = html5::linkTarget(c.href, "docs/page.html");
        EXPECT_EQ(t.jump, c.jump) << c.href;
        if (c.jump) {
            EXPECT_EQ(t.href, c.target) << c.href;
        }
    }
}

TEST(Html5Names, ALinkKeepsToTheValueLimit) {
    const std::string path = std::string(60, 'p') + ".html";
    html5::LinkTarget t = html5::linkTarget(path + "#" + std::string(30, 'f'), "x.html");
    EXPECT_TRUE(t.jump);
    EXPECT_EQ(t.href, path);  // the fragment does not fit: the document's first topic
    EXPECT_FALSE(html5::linkTarget(std::string(80, 'p') + ".html", "x.html").jump);
}

}  // namespace
