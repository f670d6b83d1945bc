#include "helpc/rtftokens.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "helpc/rtfread.hpp"
#include "platform/dosfile.hpp"
#include "recording.hpp"

#ifndef TOPICC_FIXTURES
#define TOPICC_FIXTURES "tests/fixtures"
#endif
#ifndef TOPICC_HELPC_FIXTURES
#define TOPICC_HELPC_FIXTURES "tests/helpc"
#endif

namespace helpc {
namespace {

namespace fs = std::filesystem;

// The tokens of an RTF text, one a line.
std::string tokensOf(const std::string& rtf) {
    DosFilePtr f(dosOpenText(rtf));
    RtfTokenizer tokenizer(f.get());
    RtfTokenStream tokens(tokenizer);
    std::string s;
    for (;;) {
        switch (tokens.next()) {
            case RtfToken::Text: s += "text " + std::string(tokens.text()) + "\n"; break;
            case RtfToken::Word: {
                const RtfWordToken w = tokens.word();
                s += (w.row != nullptr ? "word " : "unknown ") + std::string(w.name);
                if (w.hasParam) s += " " + std::to_string(w.param);
                s += "\n";
                break;
            }
            case RtfToken::Symbol: s += std::string("symbol ") + static_cast<char>(tokens.character()) + "\n"; break;
            case RtfToken::Byte: s += "byte " + std::to_string(tokens.character()) + "\n"; break;
            case RtfToken::Open: s += "{ " + std::to_string(tokens.offset()) + "\n"; break;
            case RtfToken::Close: s += "}\n"; break;
            case RtfToken::LineEnd: s += "line\n"; break;
            case RtfToken::Tab: s += "tab\n"; break;
            case RtfToken::Nul: s += "nul\n"; break;
            case RtfToken::End: {
                static constexpr const char* kHow[] = {"closed", "more", "cut", "not rtf", "unread"};
                long at = 0;
                const RtfEnd how = tokens.end(&at);
                return s + "end " + kHow[static_cast<int>(how)] + " " + std::to_string(at) + "\n";
            }
        }
    }
}

// The bytes taken apart as the reader acts on them.
TEST(RtfTokens, TheBytesTakenApart) {
    static const struct {
        const char* name;
        const char* rtf;
        const char* tokens;
    } kCases[] = {
        {"words and numbers", "{\\rtf1 \\fs-24\\b0 x\\par}",
         "{ 0\nword rtf 1\nword fs -24\nword b 0\ntext x\nword par\n}\nend closed 23\n"},
        {"a number of more than ten digits, held at its end", "{\\rtf1\\li123456789012345 y}",
         "{ 0\nword rtf 1\nword li 32767\ntext y\n}\nend closed 27\n"},
        {"symbols, bytes and a backslash at a line's end", "{\\rtf1\\{\\'e4\\'zz\\~\\\r\n}",
         "{ 0\nword rtf 1\nsymbol {\nbyte 228\nsymbol '\ntext zz\nsymbol ~\nsymbol \r\n}\nend closed 22\n"},
        {"words no row names, and one longer than any",
         "{\\rtf1\\unknownword12 \\abcdefghijklmnopqrstuvwxyzabcdefghij7}",
         "{ 0\nword rtf 1\nunknown unknownword 12\nunknown abcdefghijklmnopqrstuvwxyzabcdef 7\n}\nend closed 60\n"},
        {"\\bin passes its bytes over, braces among them", "{\\rtf1{\\*\\x\\bin3 }{}}b}",
         "{ 0\nword rtf 1\n{ 6\nsymbol *\nunknown x\n}\ntext b\n}\nend closed 23\n"},
        {"blanks and line ends behind the last brace", "{\\rtf1}\n \r\n\x1a", "{ 0\nword rtf 1\n}\nline\nline\nend closed 12\n"},
        {"more behind the last brace", "{\\rtf1}x", "{ 0\nword rtf 1\n}\nend more 7\n"},
        {"cut inside the first group", "{\\rtf1 {\\b", "{ 0\nword rtf 1\n{ 7\nword b\nend cut 10\n"},
        {"no RTF", "\n hello", "line\nend not rtf 0\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokensOf(c.rtf), c.tokens);
    }
    // Line ends of every kind, tabs and NULs.
    static const char kNul[] = "{\\rtf1 a\r\nb\nc\rd\te\0f}";
    const std::string nul(kNul, sizeof kNul - 1);
    EXPECT_EQ(tokensOf(nul), "{ 0\nword rtf 1\ntext a\nline\ntext b\nline\ntext c\nline\ntext d\ntab\ntext e\nnul\ntext f\n}\n"
                             "end closed " + std::to_string(nul.size()) + "\n");
}

// The reader gets the same calls and messages whether the bytes are taken
// apart on a thread of their own or as it asks: over every RTF file of the
// fixtures and the help compiler's tests, and a file of many pieces.
TEST(RtfTokens, OnAThreadOfTheirOwnTheReaderGetsTheSame) {
    std::vector<std::string> texts;
    for (const char* root : {TOPICC_FIXTURES, TOPICC_HELPC_FIXTURES}) {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
            if (e.path().extension() != ".rtf") continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            texts.push_back(bytes.str());
        }
    }
    ASSERT_GT(texts.size(), 40u);
    std::string longOne = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}#{\\footnote long}${\\footnote Long}";
    for (int i = 0; i < 20000; ++i) {
        longOne += "\\pard\\li" + std::to_string(i % 9) + " Text {\\b " + std::to_string(i) + "} \\'e4\\tab{\\uldb j}{\\v long}\\par\r\n";
    }
    texts.push_back(longOne + "}x");
    texts.push_back(longOne);  // cut
    for (const std::string& rtf : texts) {
        std::string seen[2];
        bool ok[2] = {};
        for (int own = 0; own < 2; ++own) {
            helpc_test::RecordingSink sink;
            helpc_test::RecordingMessages messages;
            IgnoredWords ignored;
            DosFilePtr f(dosOpenText(rtf));
            ok[own] = readRtf(f.get(), "t.rtf", sink, messages, ignored, own == 1);
            seen[own] = sink.all() + messages.all() + std::to_string(ignored.total());
        }
        EXPECT_EQ(ok[1], ok[0]);
        EXPECT_TRUE(seen[1] == seen[0]) << rtf.substr(0, 200);
    }
}

}  // namespace
}  // namespace helpc
