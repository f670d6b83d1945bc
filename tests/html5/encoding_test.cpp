// Finding a document's encoding as browsers do, and decoding it.
#include <gtest/gtest.h>

#include <string>

#include "html5/encoding.hpp"
#include "html5/translate.hpp"

namespace {

using html5::EncodingSource;

TEST(Html5Encoding, Sniffing) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoding;
        EncodingSource source;
    };
    const std::string late = "<html>" + std::string(1100, ' ') + "<meta charset=iso-8859-2>\xE9";
    const Case cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF<meta charset=latin1>\xC3\xA9", "utf-8", EncodingSource::ByteOrderMark},
        {"UTF-16 mark", std::string("\xFF\xFE<\0p\0", 6), "utf-16le", EncodingSource::ByteOrderMark},
        {"meta charset", "<head><meta charset=\"ISO-8859-2\">", "iso-8859-2", EncodingSource::Declaration},
        {"http-equiv", "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">", "windows-1251",
         EncodingSource::Declaration},
        {"latin1 is windows-1252", "<meta charset=latin1>", "windows-1252", EncodingSource::Declaration},
        {"a meta cannot declare UTF-16", "<meta charset=utf-16>", "utf-8", EncodingSource::Declaration},
        {"a commented declaration is none", "<!-- <meta charset=koi8-r> -->caf\xC3\xA9", "utf-8", EncodingSource::ValidUtf8},
        {"an unknown label is passed over", "<meta charset=no-such-set><meta charset=koi8-r>", "koi8-r", EncodingSource::Declaration},
        {"valid UTF-8", "caf\xC3\xA9 \xE2\x86\x92", "utf-8", EncodingSource::ValidUtf8},
        {"not UTF-8", "caf\xE9", "windows-1252", EncodingSource::Fallback},
        {"overlong form is not UTF-8", "\xC0\xAF", "windows-1252", EncodingSource::Fallback},
        {"a declaration after 1024 bytes does not count", late, "windows-1252", EncodingSource::Fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        html5::Encoding e = html5::sniffEncoding(c.bytes);
        EXPECT_EQ(e.name, c.encoding);
        EXPECT_EQ(e.source, c.source);
    }
}

// The text reaches the translator in Windows-1252, whatever the source's encoding.
TEST(Html5Encoding, EveryEncodingReachesTheTranslatorInAnsi) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"UTF-8", "<p>caf\xC3\xA9 \xE2\x80\x94</p>", "caf\xE9 \x97"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF<p>caf\xC3\xA9</p>", "caf\xE9"},
        {"windows-1252", "<p>caf\xE9 \x97 \x80</p>", "caf\xE9 \x97 \x80"},
        {"declared ISO-8859-2", "<meta charset=iso-8859-2><p>\xB3\xF3" "d\xBC</p>", "l\xF3" "dz"},
        {"UTF-16", std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10), "\xE9"},
        {"invalid UTF-8 after a declaration", "<meta charset=utf-8><p>a\xFF" "b</p>", "a?b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string doc = translateHtml5(c.bytes, Html5Options{}).document;
        EXPECT_NE(doc.find(std::string("<p>") + c.text + "</p>"), std::string::npos) << doc;
    }
}

TEST(Html5Encoding, AnUnknownDeclaredSetIsANote) {
    Html5Translation t = translateHtml5("<meta charset=x-nonsense><p>a</p>", Html5Options{});
    ASSERT_EQ(t.notes.size(), 1u);
    EXPECT_EQ(t.notes[0].message, "unknown character set: x-nonsense (read as utf-8)");
}

}  // namespace
