// A real RTF reader reads what the program writes: unrtf converts every RTF
// file that a successful end-to-end case and the demo produce into plain
// text, without an error, and the words of the HTML document's text (for a
// --html5 case, of the translation that is converted) turn up in that text. This catches RTF that a reader would stumble over or lose
// text in (an unescaped brace, a control word run into a word), which a
// byte comparison against hand-traced output cannot show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "run_program.hpp"

namespace fs = std::filesystem;

namespace {

// The reader's full name when it is on PATH, else empty.
std::string findReader() {
    const char* pathVar = std::getenv("PATH");
    std::string dirs = pathVar != nullptr ? pathVar : "";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        std::size_t colon = dirs.find(':', from);
        if (colon == std::string::npos) colon = dirs.size();
        std::string dir = dirs.substr(from, colon - from);
        if (!dir.empty()) {
            std::string candidate = dir + "/unrtf";
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        from = colon + 1;
    }
    return {};
}

struct Reading {
    int status = -1;
    std::string text;    // standard output: the extracted text
    std::string errors;  // standard error: the reader's complaints
};

// unrtf on one file, by default as plain text. The scratch paths hold no
// quote characters.
Reading readRtf(const std::string& reader, const fs::path& rtf, const fs::path& scratch,
                const std::string& form = "--text") {
    Reading r;
    const fs::path errFile = scratch / "unrtf.err";
    std::string command = "'" + reader + "' " + form + " '" + rtf.string() + "' 2>'" + errFile.string() + "'";
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) r.text.append(chunk, n);
    int ws = ::pclose(p);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    r.errors = e2e::readWhole(errFile);
    fs::remove(errFile);
    return r;
}

// Letters and digits only, in small letters: words compare loosely, whatever
// the reader makes of blanks, line ends, punctuation and accented letters.
std::string squash(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 128 && std::isalnum(c)) out.push_back(static_cast<char>(std::tolower(c)));
    }
    return out;
}

std::size_t findNoCase(const std::string& text, const std::string& what, std::size_t from = 0) {
    auto it = std::search(text.begin() + static_cast<long>(std::min(from, text.size())), text.end(), what.begin(),
                          what.end(), [](char a, char b) {
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
                          });
    return it == text.end() ? std::string::npos : static_cast<std::size_t>(it - text.begin());
}

// The words of the document's character data behind the title and before
// the end of the body, in small letters: tags, declarations, comments inside
// tags and entity references are left out, and each of them ends a word.
std::vector<std::string> documentWords(const std::string& html) {
    std::size_t from = findNoCase(html, "</title>");
    from = from == std::string::npos ? 0 : from + 8;
    std::size_t to = std::min(findNoCase(html, "</body>", from), findNoCase(html, "</html>", from));
    if (to == std::string::npos) to = html.size();

    std::vector<std::string> words;
    std::string word;
    auto endWord = [&] {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (std::size_t i = from; i < to; ++i) {
        char c = html[i];
        if (c == '<') {
            endWord();
            if (i + 1 < to && html[i + 1] == '!') {
                while (i < to && html[i] != '>') ++i;
                continue;
            }
            // a tag, in which two minus signs open a comment up to the next two
            for (++i; i < to && html[i] != '>'; ++i) {
                if (html[i] == '-' && i + 1 < to && html[i + 1] == '-') {
                    std::size_t close = html.find("--", i + 2);
                    i = close == std::string::npos ? to : close + 1;
                }
            }
        } else if (c == '&') {
            endWord();
            while (i < to && html[i] != ';' && html[i] != '\n') ++i;
        } else if (static_cast<unsigned char>(c) < 128 && std::isalnum(static_cast<unsigned char>(c))) {
            word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        } else {
            endWord();
        }
    }
    endWord();
    return words;
}

// How many of the words stand in the squashed text in their order: the text
// may hold more (labels, footnotes, placeholders), but none of the words may
// be lost or moved.
std::size_t wordsInOrder(const std::string& text, const std::vector<std::string>& words) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < words.size(); ++k) {
        std::size_t pos = text.find(words[k], at);
        if (pos == std::string::npos) return k;
        at = pos + words[k].size();
    }
    return words.size();
}

std::vector<fs::path> rtfFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (e.is_regular_file() && ext == ".rtf") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Has the reader read each RTF file without a complaint, and do the words of
// each HTML document appear, in their order, in what it read of one of them?
void expectReadable(const std::string& reader, const fs::path& work, const std::vector<fs::path>& documents) {
    const std::vector<fs::path> files = rtfFiles(work);
    ASSERT_FALSE(files.empty()) << "no RTF file written";
    std::vector<std::string> texts;
    for (const fs::path& rtf : files) {
        Reading r = readRtf(reader, rtf, work);
        EXPECT_EQ(r.status, 0) << fs::relative(rtf, work);
        EXPECT_EQ(r.errors, "") << fs::relative(rtf, work);
        texts.push_back(squash(r.text));
    }
    for (const fs::path& doc : documents) {
        const std::vector<std::string> words = documentWords(e2e::readWhole(doc));
        std::size_t best = 0;
        for (const std::string& t : texts) best = std::max(best, wordsInOrder(t, words));
        if (best < words.size()) {
            ADD_FAILURE() << "of the " << words.size() << " words of " << doc.filename() << ", word " << best + 1
                          << " (\"" << words[best] << "\") is not in the text that unrtf read, in its place";
        }
    }
}


// The host file that the program reads as its input: the last argument, with
// ".htm" when it has no extension, "\" as "/" and without a drive.
fs::path inputFile(const fs::path& work, const std::vector<std::string>& args) {
    if (args.empty()) return {};
    std::string name = args.back();
    std::size_t sep = name.find_last_of('\\');
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) name += ".htm";
    if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
    std::replace(name.begin(), name.end(), '\\', '/');
    return work / name;
}

bool succeeds(const fs::path& fixture) {
    fs::path status = fixture / "out" / "status";
    return !fs::exists(status) || std::atoi(e2e::readWhole(status).c_str()) == 0;
}

bool holds(const std::vector<std::string>& args, std::string_view prefix) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a.rfind(prefix, 0) == 0; });
}

// A run that converts nothing: the long help text, the version, or the
// translation written for the user.
bool convertsNothing(const std::vector<std::string>& args) {
    return holds(args, "--help") || holds(args, "--version") || holds(args, "--translation=");
}

// The document that a --html5 run converts: its translation, which the
// program writes with the same arguments into the scratch folder. Its
// words are the words that the front end makes of the HTML, in the order
// in which the translator gets them.
fs::path translationOf(const fs::path& work, const fs::path& scratch, std::vector<std::string> args) {
    const fs::path translation = scratch / "translation.htm";
    args.insert(args.end() - 1, "--translation=" + translation.string());
    const e2e::ProgramRun run = e2e::runProgram(work, args);
    EXPECT_TRUE(run.exited && run.status == 0) << run.out;
    return translation;
}

TEST(RtfReader, ReadsEveryFixtureThatConverts) {
    const std::string reader = findReader();
    if (reader.empty()) GTEST_SKIP() << "unrtf is not on PATH";

    std::vector<fs::path> fixtures;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(TOPICC_FIXTURES, ec)) {
        if (e.is_directory() && succeeds(e.path()) && !convertsNothing(e2e::readArguments(e.path() / "cmd"))) {
            fixtures.push_back(e.path());
        }
    }
    std::sort(fixtures.begin(), fixtures.end());

    for (const fs::path& fixture : fixtures) {
        SCOPED_TRACE(fixture.filename().string());
        const fs::path work = e2e::makeScratchDir();
        const fs::path scratch = e2e::makeScratchDir();
        ASSERT_FALSE(work.empty() || scratch.empty()) << "no scratch directory";
        if (fs::exists(fixture / "in")) fs::copy(fixture / "in", work, fs::copy_options::recursive);
        const std::vector<std::string> args = e2e::readArguments(fixture / "cmd");
        fs::path input = inputFile(work, args);
        if (holds(args, "--html5")) input = translationOf(work, scratch, args);
        const e2e::ProgramRun run = e2e::runProgram(work, args);
        if (run.exited && run.status == 0) {
            std::vector<fs::path> documents;
            if (!input.empty() && fs::exists(input)) documents.push_back(input);
            expectReadable(reader, work, documents);
        } else {
            ADD_FAILURE() << "the run ended with " << (run.exited ? "status " : "signal ") << run.status;
        }
        e2e::removeScratchDir(work);
        e2e::removeScratchDir(scratch);
    }
}

// Text behind a table is a paragraph of its own: the paragraph properties
// of the table's last cell (here its right alignment) end with the table.
// A reader that kept them would put the text into the table or drop it; in
// what unrtf makes of the file as HTML, the cell's alignment must close
// before the text begins.
TEST(RtfReader, TextBehindATableLeavesTheLastCellsParagraph) {
    const std::string reader = findReader();
    if (reader.empty()) GTEST_SKIP() << "unrtf is not on PATH";
    const fs::path work = e2e::makeScratchDir();
    ASSERT_FALSE(work.empty()) << "no scratch directory";
    e2e::writeWhole(work / "page.htm",
                    "<title>After</title>\n<table><tr><td align=right>cell</td></tr></table>\nText behind.\n");
    const e2e::ProgramRun run = e2e::runProgram(work, {"page.htm"});
    ASSERT_TRUE(run.exited && run.status == 0) << run.out;
    expectReadable(reader, work, {work / "page.htm"});

    const Reading r = readRtf(reader, work / "page.rtf", work, "--html");
    EXPECT_EQ(r.status, 0);
    const std::size_t cell = r.text.find("cell");
    const std::size_t behind = r.text.find("Text behind.");
    ASSERT_NE(cell, std::string::npos) << r.text;
    ASSERT_NE(behind, std::string::npos) << r.text;
    EXPECT_LT(cell, behind) << r.text;
    EXPECT_NE(r.text.substr(cell, behind - cell).find("</div>"), std::string::npos)
        << "the cell's alignment goes on into the text behind the table:\n" << r.text;
    e2e::removeScratchDir(work);
}

// The demo as make demo runs it, from a copy of examples/ in a scratch
// folder that it makes its demo-out/ in.
TEST(RtfReader, ReadsTheDemo) {
    const std::string reader = findReader();
    if (reader.empty()) GTEST_SKIP() << "unrtf is not on PATH";
    const fs::path demo = fs::path(TOPICC_EXAMPLES) / "run-demo";
    if (!fs::exists(demo)) GTEST_SKIP() << "no demo";

    const fs::path work = e2e::makeScratchDir();
    ASSERT_FALSE(work.empty()) << "no scratch directory";
    fs::copy(TOPICC_EXAMPLES, work / "examples", fs::copy_options::recursive);
    const std::string command = "cd '" + work.string() + "' && DEMO_OUT='" + (work / "demo-out").string() +
                                "' bash examples/run-demo '" TOPICC_BINARY "' >demo.log 2>&1";
    int ws = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << e2e::readWhole(work / "demo.log");

    // The document of each RTF file: the HTML file of the same name, where
    // the demo made it or among the examples.
    const fs::path out = work / "demo-out";
    std::vector<fs::path> documents;
    for (const fs::path& rtf : rtfFiles(out)) {
        for (const fs::path& dir : {out, work / "examples"}) {
            fs::path doc = dir / rtf.stem();
            doc += ".htm";
            if (fs::exists(doc)) {
                documents.push_back(doc);
                break;
            }
        }
    }
    ASSERT_FALSE(documents.empty()) << "the demo converted no HTML document";
    expectReadable(reader, out, documents);
    e2e::removeScratchDir(work);
}

}  // namespace
