/*
 * Drives the code generator with elements, entities and character data as a parser would, and
 * compares the RTF it writes with quoted fragments. A test changes settings in the fixture and
 * passes its calls to rtfOf, which opens a file, runs them, closes it and returns the text with
 * plain line feeds. The generator keeps its state from one rtfOf call to the next, such as open
 * lists and whether a paragraph break was just written, so many expectations depend on what ran
 * before. fresh() starts a new run and drops that state, while names, settings and the page budget
 * belong to the fixture and stay as the test left them.
 */
#include "codegen/codegen.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <optional>

#include "../diagnostics/text_sink.hpp"
#include "scan/defs.hpp"
#include "settings/sizes.hpp"
#include "text/ftext.hpp"

namespace fs = std::filesystem;

namespace {

using vocabulary::TextWay;

// The element of a tag, as the parser hands it to the code generator.
const vocabulary::Element& element(std::string_view tag) {
    // The row found for the tag is used as the table index directly, so a test passes only tags
    // that the vocabulary has.
    return vocabulary::kElements[vocabulary::rowNamed(tag)];
}

// Gives the bytes as they lie in the file, unlike rtfOf, so a caller has to expect CR LF at each
// line end.
std::string readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes an RTF fragment the way it is quoted: every backslash is a
// backslash of the RTF, except that \n is one line end (a doubled backslash
// is two backslashes of the RTF).
std::string rtf(std::string_view quoted) {
    std::string out;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        // This test comes first, so a quoted fragment cannot hold a control word that begins with
        // n: its backslash and n would turn into a line end.
        if (quoted[i] == '\\' && i + 1 < quoted.size() && quoted[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else if (quoted[i] == '\\' && i + 1 < quoted.size() && quoted[i + 1] == '\\') {
            // Taking both characters at once keeps the second backslash from being read together
            // with what follows. Two backslashes and an n therefore give two backslashes and an n,
            // not a backslash and a line end.
            out += "\\\\";
            ++i;
        } else {
            // Other backslashes pass through alone, and so does one that is the last character of
            // the fragment.
            out += quoted[i];
        }
    }
    return out;
}

// Braces balance outside the escapes \{, \} and \\.
bool bracesBalance(const std::string& text) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the character behind a backslash, whatever it is. In two backslashes followed by a
        // brace, the first backslash takes the second with it, so the brace still counts as a real
        // one.
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '{') {
            ++depth;
        } else if (text[i] == '}') {
            // A closing brace too early fails at once. Without this, a text such as "}{" would end
            // at depth 0 and pass.
            if (--depth < 0) return false;
        }
    }
    return depth == 0;
}

// An element attribute list, as the scanner builds it.
struct Attrs {
    // Handed to attribut2element together with the record, and declared before it, so it is
    // destroyed after the record.
    ElementNodes nodes;
    ElementData record;
    // Separate from the diagnostics of the run, so whatever building the list reports is not
    // counted by warningCount and does not reach console.
    Diagnostics diag;
    Attrs(std::initializer_list<std::pair<std::string_view, std::string_view>> attributes) {
        for (const auto& [attrName, value] : attributes) attribut2element(&record, attrName, value, diag, nodes);
    }
    Attrs(const Attrs&) = delete;
    Attrs& operator=(const Attrs&) = delete;
    // Lets a test pass the object itself where begin or idGen wants the attribute list. The
    // pointer comes from this object's record, so the object has to live as long as the calls that
    // use it; the tests declare it outside the lambda.
    operator ElementEntry*() { return record.list; }  // NOLINT: handed on like para_ptr
};

// A page budget that has run out when told so.
struct Pages : PageBudget {
    // The fixture owns this object and the buffers only get a pointer to it, so a test can switch
    // the memory off in the middle of a run, after its text is stored.
    bool out = false;
    bool allowPage() override { return !out; }
};

// The code generator of one run with what it works on, as the run makes them.
struct Generator {
    // Members are built in the order of their declaration, not in the order written here. diag
    // needs sink, links needs diag, and cg takes all of them, so cg has to stay the last member;
    // it is then also the first one destroyed.
    Generator(const DocumentNames& names, const Sizes& sizes, PageBudget* pages)
        : diag(sink), links(names, diag), buffers(pages), cg(sizes, links, buffers, diag, names) {}
    TextSink sink;
    Diagnostics diag;
    Links links;
    TextBuffers buffers;
    CodeGen cg;
};

// Gives each test a document called intro.htm, which is why the expected labels start with that
// name, together with a temporary directory of its own and a run that has just begun.
class Codegen : public testing::Test {
protected:
    void SetUp() override {
        names.name.assign("intro.htm");
        // mkdtemp writes the unique name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/codegen_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fresh();
    }

    // Some tests stop without closeOutput, and run is destroyed only after this. The output file
    // may still be open when the directory goes, which POSIX allows.
    void TearDown() override { fs::remove_all(dir); }

    // The code generator of a new run, with the character-data buffer h.
    void fresh() {
        // Destroys the whole old run, its open output included; OutputFile uses this to end a run
        // early. The warning count starts again with the new diagnostics, but settings a test has
        // assigned remain in force.
        run.reset();
        run.emplace(names, sizes, &pages);
        // The first buffer of a new run has to be handle 0. That leaves 1 and 2 for the generator,
        // and the tests of the title and of the failing buffers count on it.
        h = run->buffers.create();
        ASSERT_EQ(h, 0);
    }

    CodeGen& cg() { return run->cg; }

    unsigned warningCount() const {
        // Both counts are fetched, but errors are dropped, so a test that expects an error has to
        // look at console instead.
        unsigned warnings = 0;
        unsigned errors = 0;
        run->diag.value_of_WarningsErrors(&warnings, &errors);
        return warnings;
    }

    // Runs the calls on a fresh RTF file and gives back what they wrote
    // (line ends folded to LF once every LF is checked to follow a CR), and
    // in console what they reported meanwhile.
    std::string rtfOf(const std::function<void()>& calls) {
        // Each call uses the same file name and returns only what its own calls wrote, so a test
        // can look at one step of a longer sequence by splitting it over several calls.
        fs::path file = dir / "out.rtf";
        cg().openOutput(file.string());
        // The first take discards whatever was reported before the calls, and the second comes
        // ahead of closeOutput, so console holds the messages of the calls alone.
        run->sink.take();
        calls();
        console = run->sink.take();
        // The output is buffered, so the file has to be closed before it is read back.
        cg().closeOutput();
        std::ifstream in(file, std::ios::binary);
        std::stringstream raw;
        raw << in.rdbuf();
        std::string bytes = raw.str();
        std::string folded;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF without CR at " << i;
                // Removes the CR that the previous round appended: "a", CR, LF, "b" becomes "a",
                // LF, "b". A CR without an LF behind it stays in the result and makes the
                // comparison fail.
                folded.pop_back();
            }
            folded += bytes[i];
        }
        return folded;
    }

    // Character data as the scanner leaves it in the buffer.
    int text(std::string_view s) {
        // All calls share buffer h, so a text has to be handed to the generator before the next
        // one is stored. deleteText keeps the handle taken, which is why h stays valid through the
        // whole run.
        run->buffers.deleteText(h);
        for (char c : s) run->buffers.add(h, c);
        return h;
    }

    // names, sizes and pages stand before run and so outlive it, because the generator is built on
    // them. A setting assigned after fresh() still takes effect, as the second tab distance in
    // PreformattedTextHasTwelveTabStops shows.
    DocumentNames names;
    Sizes sizes;
    Pages pages;
    std::optional<Generator> run;
    fs::path dir;
    int h = -1;
    std::string console;
};

// The default colour table, line by line.
constexpr std::string_view kDefaultColourTable =
    R"({\colortbl\n\red0\green0\blue0;\n\red0\green0\blue255;\n\red0\green255\blue255;\n)"
    R"(\red0\green255\blue0;\n\red255\green0\blue255;\n\red255\green0\blue0;\n)"
    R"(\red255\green255\blue0;\n\red255\green255\blue255;\n\red0\green0\blue128;\n)"
    R"(\red0\green128\blue128;\n\red0\green128\blue0;\n\red128\green0\blue128;\n)"
    R"(\red128\green0\blue0;\n\red128\green128\blue0;\n\red128\green128\blue128;\n)"
    R"(\red192\green192\blue192;\n}\n)";

// Later expectations refer to these numbers: \f0 is the running text, \f1 the typewriter and
// preformatted text, and \f2 the bullets of lists.
constexpr std::string_view kFontTable =
    R"({\rtf1 \ansi\n\deff0\n{\fonttbl\n{\f0\froman Times New Roman;}{\f1\fmodern LinePrinter;}\n)"
    R"({\f2\froman Symbol;}\n}\n)";

// ---------------------------------------------------------------------------
// Document frame

TEST_F(Codegen, HeaderWithDefaultSettings) {
    // The start of html writes the header, the topic label and the default size. Its end writes
    // the brace that closes the group opened by {\rtf1, so only with both calls do the braces
    // balance.
    std::string out = rtfOf([this] {
        cg().begin(element("html"), nullptr);
        cg().end(element("html"), false);
    });
    std::string header = rtf(kFontTable) + rtf(kDefaultColourTable);
    // Counted with one character per line end: 109 for the font table and 387 for the colour
    // table.
    EXPECT_EQ(header.size(), 496u);
    EXPECT_EQ(out, header + rtf(R"(#{\footnote intro.htm_top_of_file_label}\n\fs24\n}\n)"));
    EXPECT_EQ(cg().fontSize(), "24");
    EXPECT_TRUE(bracesBalance(out));
}

// Sixteen colour entries of the full 28 characters make a header of 602
// characters, more than the command buffer holds: all of it arrives.
TEST_F(Codegen, HeaderWithFullColourEntriesIsWrittenWhole) {
    std::string table = "{\\colortbl\n";
    for (int i = 0; i < 16; ++i) {
        // The digits differ from entry to entry, from 10000 to 11500, so a lost, repeated or
        // swapped entry shows up. The length is 9 for red, 11 for green and 8 for blue, 28
        // together.
        std::string entry = "\\red" + std::to_string(100 + i) + "00\\green00000\\blue000";
        ASSERT_EQ(entry.size(), 28u);
        sizes.colors[i].assign(entry);
        table += entry + ";\n";
    }
    table += "}\n";
    std::string out = rtfOf([this] { cg().begin(element("html"), nullptr); });
    std::string header = rtf(kFontTable) + table;
    EXPECT_EQ(header.size(), 602u);
    EXPECT_EQ(out, header + rtf(R"(#{\footnote intro.htm_top_of_file_label}\n\fs24\n)"));
}

// The help compiler takes only 7-bit text: a byte above 127 of a label is
// written as its escape too.
TEST_F(Codegen, DocumentNameWithBracesKeepsTheTopicLabelInItsGroup) {
    // An unescaped closing brace in the name would end the footnote group early and put the rest
    // of the label into the visible text. The hex escape in this literal stops at the dot, since a
    // dot is no hex digit.
    names.name.assign("a{b}\xe9.htm");
    std::string out = rtfOf([this] { cg().begin(element("html"), nullptr); });
    EXPECT_NE(out.find(rtf(R"(#{\footnote a\{b\}\'e9.htm_top_of_file_label}\n\fs24\n)")), std::string::npos) << out;
}

TEST_F(Codegen, TitleGoesEscapedIntoBothFootnotesAndReleasesItsBuffer) {
    std::string out = rtfOf([this] {
        // The title arrives in three pieces, two of character data and one entity, and nothing is
        // written until its end. The collected text then goes out twice, once in the $ footnote
        // and once in the K footnote.
        cg().begin(element("title"), nullptr);
        cg().characterData(TextWay::Title, text("A{b}\\c"));
        cg().entity(TextWay::Title, "auml");
        cg().characterData(TextWay::Title, text(" x\x96"));
        cg().end(element("title"), false);
    });
    EXPECT_EQ(out, rtf(R"(\n${\footnote A\{b\}\\c\'e4 x\'96}\n\nK{\footnote A\{b\}\\c\'e4 x\'96}\n)"));
    EXPECT_TRUE(cg().behindBreak());
    EXPECT_EQ(run->buffers.firstPage(h)->len, 0u);
    // Handle 0 is the fixture's own buffer. Getting 1 here shows that the title has given back the
    // handle it collected its text in.
    int again = run->buffers.create();
    EXPECT_EQ(again, 1);
    run->buffers.deleteAll(again);
    // The keywords of a manual's page, RTF text already, take the escape of
    // the bytes above 127 too.
    fresh();
    // With keywords set, the title goes only into the $ footnote, and each list entry gets a K
    // footnote of its own. The semicolon inside an entry is kept and does not split it.
    names.keywords = {"Caf\xe9;Tea", "Milk"};
    out = rtfOf([this] {
        cg().begin(element("title"), nullptr);
        cg().characterData(TextWay::Title, text("Menu"));
        cg().end(element("title"), false);
    });
    EXPECT_EQ(out, rtf(R"(\n${\footnote Menu}\n\nK{\footnote Caf\'e9;Tea}\n\nK{\footnote Milk}\n)"));
}

TEST_F(Codegen, BufferFailuresEndTheRun) {
    cg().openOutput((dir / "out.rtf").string());
    // Together with h these two calls take all three handles, so the title finds none left for its
    // own text.
    run->buffers.create();
    run->buffers.create();
    EXPECT_THROW(cg().begin(element("title"), nullptr), FatalStop);
    EXPECT_EQ(run->sink.take(), "\nFatal Error line   0: no free handler\n");
    fresh();
    cg().openOutput((dir / "out.rtf").string());
    // The 4096 braces fill the first page exactly, so storing them takes no second page. Escaping
    // turns each brace into two characters, 8192 in all, and the page needed for that is refused.
    // The budget is therefore switched off only after the text is stored.
    text(std::string(4096, '{'));
    pages.out = true;
    EXPECT_THROW(cg().characterData(TextWay::Running, h), FatalStop);
    EXPECT_EQ(run->sink.take(), "\nFatal Error line   0: out of memory\n");
    pages.out = false;
}

// The RTF output takes the text as it stands, a percent sign included; a
// run that ends early leaves what it has written.
TEST_F(Codegen, OutputFile) {
    cg().openOutput((dir / "out.rtf").string());
    // The line end of running text comes out as a blank and a line end, here CR LF because
    // readWhole does not fold it.
    cg().characterData(TextWay::Running, text("100%\n"));
    cg().closeOutput();
    EXPECT_EQ(readWhole(dir / "out.rtf"), "100% \r\n");
    cg().openOutput((dir / "cut.rtf").string());
    cg().characterData(TextWay::Running, text("cut\n"));
    // Destroying the run has to bring the buffered text to the file, although closeOutput was
    // never called for it.
    fresh();  // the run's objects are gone without a close
    EXPECT_EQ(readWhole(dir / "cut.rtf"), "cut \r\n");
}

// ---------------------------------------------------------------------------
// Character data

TEST_F(Codegen, CharacterDataIsEscapedInRunningAndPreformattedText) {
    // The two ways differ in line ends and tabs. Running text writes a blank and a line end for a
    // newline and keeps a tab as it is, while preformatted text writes \line or \tab, each
    // followed by a line end.
    struct Case {
        std::string_view source;
        std::string_view running;
        std::string_view pre;
    };
    const Case cases[] = {
        {"C:\\dos\\x", R"(C:\\dos\\x)", R"(C:\\dos\\x)"},
        {"{a}", R"(\{a\})", R"(\{a\})"},
        {"\\{", R"(\\\{)", R"(\\\{)"},  // the brace's backslash is not doubled
        {"a\nb", "a \nb", "a\\line\nb"},
        {"a\tb", "a\tb", "a\\tab\nb"},
        // Every byte above 127 as "\'" and two lower-case hex digits.
        {"\xe4\x7f\x80\xff", "\\'e4\x7f\\'80\\'ff", "\\'e4\x7f\\'80\\'ff"},
    };
    for (const Case& c : cases) {
        fresh();
        EXPECT_EQ(rtfOf([&] { cg().characterData(TextWay::Running, text(c.source)); }), c.running) << c.source;
        // Character data leaves its paragraph open, so an element that starts next has to end that
        // paragraph first. The generator also empties the buffer it was given, ready for the next
        // text.
        EXPECT_FALSE(cg().behindBreak());
        EXPECT_EQ(run->buffers.firstPage(h)->len, 0u);
        fresh();
        EXPECT_EQ(rtfOf([&] { cg().characterData(TextWay::Preformatted, text(c.source)); }), c.pre) << c.source;
        EXPECT_FALSE(cg().behindBreak());
    }
}

// Character data lent from the input gives the RTF that the same
// characters give from the buffer, each of its line ends (CR LF, a lone CR,
// LF) read as a newline: every escape at every place of a long run.
TEST_F(Codegen, LentRunsAreWrittenAsTheBufferedText) {
    const char* const pieces[] = {"\\", "{", "}", "\t", "\r\n", "\r", "\n", "\xe4", "word", "\r\r\n", " "};
    std::string source;
    // Steps of 5 through 11 pieces reach every piece, and i / 7 shifts the sequence after each
    // seven, so that the neighbours change. The indices begin 0, 5, 10, 4, 9, 3, 8, and then the
    // shift brings 3 again.
    for (std::size_t i = 0; source.size() < 300; ++i) source += pieces[(i * 5 + i / 7) % 11];
    // A brace would be written as two characters, so reading beyond the end of the run would show
    // in the output.
    source += std::string(kDosPadding, '{');  // a run lies in a buffer with padding behind it
    for (std::size_t from = 0; from < 40; ++from) {
        // Cuts off the padding, which has to stay readable behind the run, and moves the start
        // forward by one each round, so that each character of the mix lies at many different
        // offsets. This local run hides the fixture's member of the same name.
        const std::string_view run = std::string_view(source).substr(from, source.size() - kDosPadding - from);
        std::string chars;  // as lies delivers them
        for (std::size_t i = 0; i < run.size(); ++i) {
            // Drops only a CR directly in front of an LF; other CRs become a newline. CR CR LF
            // therefore gives two newlines, one for the lone CR and one for the pair.
            if (run[i] == '\r' && i + 1 < run.size() && run[i + 1] == '\n') continue;
            chars += run[i] == '\r' ? '\n' : run[i];
        }
        SCOPED_TRACE(from);
        EXPECT_EQ(rtfOf([&] { cg().characterRun(TextWay::Running, run, false); }), rtfOf([&] { cg().characterData(TextWay::Running, text(chars)); }));
        EXPECT_EQ(rtfOf([&] { cg().characterRun(TextWay::Preformatted, run, false); }), rtfOf([&] { cg().characterData(TextWay::Preformatted, text(chars)); }));
    }
    fresh();
    // The four lent characters are followed by line ends, so output beyond "b" would mean that the
    // padding was taken for text.
    const std::string padded = "a\r\nb" + std::string(kDosPadding, '\n');
    EXPECT_EQ(rtfOf([&] { cg().characterRun(TextWay::Running, std::string_view(padded).substr(0, 4), false); }), "a \nb");
    EXPECT_FALSE(cg().behindBreak());
}

TEST_F(Codegen, CharacterDataAcrossPagesIsWrittenWhole) {
    // The first brace is character 4096, the last one of the first page, so its escape grows the
    // text exactly at a page boundary. The closing brace and the backslash lie at the end of the
    // second page.
    std::string source = std::string(4095, 'a') + "{" + std::string(3000, 'b') + "}\\";
    std::string expected = std::string(4095, 'a') + "\\{" + std::string(3000, 'b') + "\\}\\\\";
    EXPECT_EQ(rtfOf([&] { cg().characterData(TextWay::Running, text(source)); }), expected);
}

TEST_F(Codegen, EntityIsRunningText) {
    EXPECT_EQ(rtfOf([this] {
                  // The two entities come out in different forms, a hex escape for the umlaut and
                  // \~ for the no-break space. Like character data they leave the paragraph open.
                  cg().entity(TextWay::Running, "auml");
                  cg().entity(TextWay::Preformatted, "nbsp");
              }),
              rtf(R"(\'e4\~)"));
    EXPECT_FALSE(cg().behindBreak());
}

// ---------------------------------------------------------------------------
// Paragraph attributes

TEST_F(Codegen, AttributeValues) {
    // A whole number outside 0 to 15 still gets its switch, in the digits given, along with the
    // warning. 2147483648, one more than a 32-bit int holds, must therefore not wrap. A value that
    // is no whole number writes nothing; a leading blank is accepted, a trailing one is not.
    struct Case {
        std::string_view attribute;
        std::string_view value;
        std::string_view rtf;
        std::string_view warning;  // empty: none
    };
    const Case cases[] = {
        {"id", "sec1", R"(\cf0#{\footnote intro.htm_sec1})", ""},
        {"id", "a{b}", R"(\cf0#{\footnote intro.htm_a\{b\}})", ""},
        // The switch carries the number in plain decimal, never the value.
        {"color", "3", R"(\cf3\n)", ""},
        {"color", "\"3\"", R"(\cf3\n)", ""},
        {"color", "'3'", R"(\cf3\n)", ""},
        {"color", "+03", R"(\cf3\n)", ""},
        {"color", " 15", R"(\cf15\n)", ""},
        {"color", "-0", R"(\cf0\n)", ""},
        {"color", "16", R"(\cf16\n)", "incorrect color number"},
        {"color", "-1", R"(\cf-1\n)", "incorrect color number"},
        {"color", "2147483648", R"(\cf2147483648\n)", "incorrect color number"},
        {"color", "99999999999999999999", R"(\cf99999999999999999999\n)", "incorrect color number"},
        // Not a whole number: no switch at all.
        {"color", "red", "", "incorrect color number"},
        {"color", "1INJECTED", "", "incorrect color number"},
        {"color", "3 ", "", "incorrect color number"},
        {"color", "-", "", "incorrect color number"},
        {"color", "", "", "incorrect color number"},
        {"color", "}\\par{", "", "incorrect color number"},
        {"align", "left", R"(\ql\n)", ""},
        {"align", "Right", R"(\qr\n)", ""},
        {"align", "CENTER", R"(\qc\n)", ""},
        {"align", "justify", "", "unknown align"},
    };
    for (const Case& c : cases) {
        fresh();
        Attrs list{{c.attribute, c.value}};
        std::string out = rtfOf([&] {
            // All three routines get the same list with a single attribute in it, so the two that
            // do not find theirs have to stay silent.
            cg().idGen(list);
            cg().colGen(list);
            cg().align(list);
        });
        EXPECT_EQ(out, rtf(c.rtf)) << c.attribute << "=" << c.value;
        EXPECT_TRUE(bracesBalance(out)) << c.value;
        EXPECT_EQ(warningCount(), c.warning.empty() ? 0u : 1u) << c.value;
        if (!c.warning.empty()) {
            EXPECT_NE(console.find(c.warning), std::string::npos) << console;
        }
    }
}

// Where each begin routine writes the id footnote, the colour switch and
// the alignment, with an element that carries all three.
TEST_F(Codegen, AttributesArePlacedAsEachElementWantsThem) {
    const std::string id = R"(\cf0#{\footnote intro.htm_k})";
    const std::string colour = R"(\cf2\n)";
    const std::string stops = R"(\tx960\tx1920\tx2880\tx3840\tx4800\tx5760\tx6720\tx7680\tx8640\tx9600\tx10560\tx11520\n)";
    const std::string rule = std::string(76, '_') + R"(}\par\pard\plain\n)";
    // The elements differ in what they take over: emc writes only the colour, br only the id, img
    // the id and the colour, and an anchor none of the three. An address ends the open paragraph
    // before its id, whereas a list or a quote writes id and colour first.
    struct Case {
        std::string_view element;
        bool behindText;  // running text stands in front of it
        std::string expected;
    };
    const Case cases[] = {
        {"h2", true, id + colour + R"(\qc\n\n\fs44\sa240\par )"},
        {"p", true, id + colour + R"(\sa240\par\n\qc\n)"},
        {"pre", false, id + colour + R"({\f1\fs20\n)" + stops},
        {"hr", false, id + colour + R"(\n\sa240{\qc\f0 )" + rule},
        {"br", true, id + R"(\line\n)"},
        {"address", true, R"(\par\n)" + id + colour + R"({\i )"},
        {"ul", true, id + colour + R"(\par\par\pard\plain\n)"},
        {"blockquote", true, id + colour + R"(\par\n\li380\ri380 )"},
        {"b", true, id + colour + R"({\b )"},
        {"emc", true, colour},
        {"img", true, id + colour},
        {"a", true, ""},
    };
    for (const Case& c : cases) {
        fresh();
        Attrs list{{"id", "k"}, {"color", "2"}, {"align", "center"}};
        std::string out = rtfOf([&] {
            // With text in front the paragraph is open, so block elements add the break that ends
            // it. Without text the run is still behind a break and they leave it out.
            if (c.behindText) cg().characterData(TextWay::Running, text("x"));
            cg().begin(element(c.element), list);
        });
        EXPECT_EQ(out, (c.behindText ? "x" : "") + rtf(c.expected)) << c.element;
    }
    fresh();
}

// ---------------------------------------------------------------------------
// Headings, paragraphs, preformatted text, rules, breaks, addresses

TEST_F(Codegen, HeadingsTakeTheSettingsOfTheirLevel) {
    SizeText* spacings[] = {&sizes.vsH1, &sizes.vsH2, &sizes.vsH3, &sizes.vsH4, &sizes.vsH5, &sizes.vsH6};
    // Gives each level its own spacing, 101 to 106, so that a heading which used the setting of
    // another level would be noticed.
    for (int i = 0; i < 6; ++i) spacings[i]->assign(std::to_string(101 + i));
    struct Case {
        std::string_view heading;
        std::string_view size;
        std::string_view after;
    };
    const Case cases[] = {
        {"h1", "54", "101"}, {"h2", "44", "102"}, {"h3", "34", "103"},
        {"h4", "24", "104"}, {"h5", "18", "105"}, {"h6", "14", "106"},
    };
    for (const Case& c : cases) {
        Attrs none{};
        std::string sizeMeanwhile;
        std::string out = rtfOf([&] {
            cg().begin(element(c.heading), none);
            // Copied into a string while the heading is open, because the end of the heading sets
            // the size back to the default of 24.
            sizeMeanwhile = std::string(cg().fontSize().view());
            cg().end(element(c.heading), false);
        });
        EXPECT_EQ(out, "\n\\fs" + std::string(c.size) + " \\fs24\\sa" + std::string(c.after) +
                           "\\par\\pard\\plain\n");
        EXPECT_EQ(sizeMeanwhile, c.size);
        EXPECT_EQ(cg().fontSize(), "24");
        EXPECT_TRUE(cg().behindBreak());
    }
}

// The fragments of the common routines are composed a piece at a time: a
// setting that holds a line end goes out as text mode writes it, and every
// piece of a fragment longer than one look arrives.
TEST_F(Codegen, SettingsWithALineEndGoOutAsTextModeWritesThem) {
    sizes.fsDefault.assign("2\n4");
    sizes.vsPara.assign("\n1");
    // The same setting appears in two forms: behind \fi- it is written as its text, line end
    // included, while \li and \tx carry the number computed from it, a plain 3.
    sizes.firstLineIndent.assign("3\n");
    // The twelve stops are multiples of this value, from 999 up to 12 * 999 = 11988.
    sizes.tabDelta.assign("999");
    fresh();
    Attrs none{};
    std::string out = rtfOf([&] {
        cg().end(element("tt"), false);
        cg().end(element("p"), false);
        cg().begin(element("ul"), none);
        cg().begin(element("li"), none);
        cg().begin(element("pre"), none);
    });
    EXPECT_EQ(out, rtf(R"(\fs2\n4\f0 \sa\n1\par\pard\plain\n\fi-3\n\li3\tx3 {\f2\'b7}\tab {\f1\fs20\n)"
                       R"(\tx999\tx1998\tx2997\tx3996\tx4995\tx5994\tx6993\tx7992\tx8991\tx9990\tx10989\tx11988\n)"));
}

TEST_F(Codegen, HeadingAfterRunningTextEndsThatTextFirst) {
    Attrs none{};
    std::string out = rtfOf([&] {
        cg().characterData(TextWay::Running, text("See"));
        // In an open paragraph the heading's start carries \sa240\par behind the size. Directly
        // behind a break it is only the size, as HeadingsTakeTheSettingsOfTheirLevel expects.
        cg().begin(element("h1"), none);
        cg().characterData(TextWay::Running, text("Start"));
        cg().end(element("h1"), false);
    });
    EXPECT_EQ(out, rtf(R"(See\n\fs54\sa240\par Start\fs24\sa240\par\pard\plain\n)"));
}

TEST_F(Codegen, ParagraphsWriteOneBreakBetweenThem) {
    Attrs none{};
    std::string out = rtfOf([&] {
        cg().characterData(TextWay::Running, text("a"));
        // The first start follows open text and writes \sa240\par to end it. The second comes
        // directly behind the break of the previous end tag and writes just a line end, so no
        // empty paragraph appears between the two.
        cg().begin(element("p"), none);
        cg().characterData(TextWay::Running, text("b"));
        cg().end(element("p"), false);
        cg().begin(element("p"), none);
        cg().characterData(TextWay::Running, text("c"));
        cg().end(element("p"), false);
    });
    EXPECT_EQ(out, rtf(R"(a\sa240\par\nb\sa240\par\pard\plain\nc\sa240\par\pard\plain\n)"));
}

TEST_F(Codegen, PreformattedTextHasTwelveTabStops) {
    Attrs none{};
    std::string out = rtfOf([&] {
        cg().characterData(TextWay::Running, text("x"));
        cg().begin(element("pre"), none);
        cg().characterData(TextWay::Preformatted, text("a\tb\n"));
        cg().end(element("pre"), false);
    });
    EXPECT_EQ(out, rtf(R"(x\sa240\par {\f1\fs20\n)"
                       R"(\tx960\tx1920\tx2880\tx3840\tx4800\tx5760\tx6720\tx7680\tx8640\tx9600\tx10560\tx11520\n)"
                       R"(a\tab\nb\line\n}\sa240\par\pard\plain\n)"));
    // Unlike a heading, preformatted text does not set the size back at its end: 20 stays the
    // current size.
    EXPECT_EQ(cg().fontSize(), "20");
    EXPECT_TRUE(bracesBalance(out));

    // Assigned without a new run, so the tab stops have to be computed from the setting at each
    // start. The end of the earlier block left a break behind, which is why no \sa240\par stands
    // in front this time.
    sizes.tabDelta.assign("500");
    out = rtfOf([&] { cg().begin(element("pre"), none); });
    EXPECT_EQ(out, rtf(R"({\f1\fs20\n\tx500\tx1000\tx1500\tx2000\tx2500\tx3000\tx3500\tx4000\tx4500\tx5000\tx5500\tx6000\n)"));
}

TEST_F(Codegen, RuleIsAParagraphOfItsOwn) {
    const std::string line = R"(\sa240{\qc\f0 )" + std::string(76, '_') + R"(}\par\pard\plain\n)";
    Attrs none{};
    std::string out = rtfOf([&] {
        // Because of this text the first rule has to end an open paragraph. The second rule
        // follows the break of the first and only adds a line end, and the end tag of a rule
        // writes nothing.
        cg().characterData(TextWay::Running, text("t"));
        cg().begin(element("hr"), none);
        cg().end(element("hr"), false);
        cg().begin(element("hr"), none);
    });
    EXPECT_EQ(out, rtf(R"(t\sa240\par\pard\plain\n)" + line + R"(\n)" + line));
    EXPECT_TRUE(cg().behindBreak());
}

TEST_F(Codegen, LineBreakAndAddressKeepTheParagraphOpen) {
    Attrs none{};
    std::string out = rtfOf([&] {
        cg().characterData(TextWay::Running, text("a"));
        cg().begin(element("br"), none);
        cg().end(element("br"), false);
    });
    EXPECT_EQ(out, rtf(R"(a\line\n)"));
    EXPECT_FALSE(cg().behindBreak());
    // The second rtfOf continues in the paragraph that the line break left open, so the address
    // has to start with \par.
    out = rtfOf([&] {
        cg().begin(element("address"), none);
        cg().characterData(TextWay::Running, text("Here"));
        cg().end(element("address"), false);
    });
    EXPECT_EQ(out, rtf(R"(\par\n{\i Here})"));
    EXPECT_FALSE(cg().behindBreak());
}

// ---------------------------------------------------------------------------
// Lists and nested blocks

TEST_F(Codegen, ListAfterRunningTextIsSetOff) {
    Attrs none{};
    std::string out = rtfOf([&] {
        cg().characterData(TextWay::Running, text("x"));
        cg().begin(element("ul"), none);
        cg().begin(element("li"), none);
        cg().characterData(TextWay::Running, text("a"));
        cg().end(element("li"), false);
        cg().end(element("ul"), false);
        // The numbered list follows the break of the last item, so its start writes nothing. Its
        // loose text belongs to no item, and the end of the list has to close that paragraph
        // itself.
        cg().begin(element("ol"), none);
        cg().characterData(TextWay::Running, text("loose"));
        cg().end(element("ol"), false);
    });
    EXPECT_EQ(out, rtf(R"(x\par\par\pard\plain\n\fi-380\li380\tx380 {\f2\'b7}\tab a\par\pard\plain\n)"
                       R"(loose\par\pard\plain\n)"));
}

// The start of the innermost element, with the enclosing elements open.
TEST_F(Codegen, IndentsFollowTheNesting) {
    using Call = std::function<void()>;
    Attrs none{};
    auto ul = [&] { cg().begin(element("ul"), none); };
    auto ol = [&] { cg().begin(element("ol"), none); };
    auto dl = [&] { cg().begin(element("dl"), none); };
    auto bq = [&] { cg().begin(element("blockquote"), none); };
    auto li = [&] { cg().begin(element("li"), none); };
    auto item = [&] {
        cg().begin(element("li"), none);
        cg().end(element("li"), false);
    };
    auto dt = [&] { cg().begin(element("dt"), none); };
    auto dd = [&] { cg().begin(element("dd"), none); };
    struct Case {
        std::string_view situation;
        // These calls open the surrounding elements first and their output is thrown away; only
        // what the probe writes is compared.
        std::vector<Call> around;
        Call probe;
        std::string_view expected;
    };
    // With the default settings the outermost list stands at 380 and each further list adds 470,
    // giving 850 and then 1320. A block quote adds 380, so a list inside one starts at 760. The
    // bullet counts bulleted lists only: in the last case the list is the third one, but the
    // second with bullets.
    const Case cases[] = {
        {"item of an outermost bulleted list", {ul}, li, R"(\fi-380\li380\tx380 {\f2\'b7}\tab )"},
        {"second item of a numbered list", {ol, item}, li, R"(\fi-380\li380\tx380 2.\tab )"},
        {"bulleted list in a bulleted list", {ul, ul}, li, R"(\fi-380\li850\tx850 {\f2\'a8}\tab )"},
        {"term of an outermost definition list", {dl}, dt, R"(\li0 )"},
        {"description of an outermost definition list", {dl}, dd, R"(\li380 )"},
        {"term of a definition list in a list", {ul, dl}, dt, R"(\li380 )"},
        {"description of a definition list in a list", {ul, dl}, dd, R"(\li850 )"},
        {"term of a definition list in a quote", {bq, dl}, dt, R"(\li380 )"},
        {"outermost block quote", {}, bq, R"(\li380\ri380 )"},
        {"block quote in a block quote", {bq}, bq, R"(\li760\ri760 )"},
        {"block quote in a list", {ul}, bq, R"(\li760\ri380 )"},
        {"bulleted list in a block quote", {bq, ul}, li, R"(\fi-380\li760\tx760 {\f2\'b7}\tab )"},
        {"bulleted list in a numbered list in a bulleted list", {ul, ol, ul}, li,
         R"(\fi-380\li1320\tx1320 {\f2\'a8}\tab )"},
    };
    for (const Case& c : cases) {
        fresh();
        rtfOf([&] {
            for (const Call& open : c.around) open();
        });
        EXPECT_EQ(rtfOf(c.probe), rtf(c.expected)) << c.situation;
    }
    fresh();
}

// The start of an item is kept for the depth of lists and quotes it was
// composed for: walking in and out of lists and quotes within one run, each
// item starts as the first item of a new run at the same nesting does.
TEST_F(Codegen, ItemStartsFollowTheDepthWithinARun) {
    Attrs none{};
    // 'u' opens a bulleted list, 'o' a numbered one, 'q' a block quote, 'i'
    // is an item, ')' closes what was opened last. A numbered list has one
    // item at most, so that each item's symbol is the first of its list.
    const std::string_view walk = "uiiuii)iqiuiii))i)qouiq)i)i)i)uuuui))))";
    // The first pair repeats the default distances. The second has a line end inside the indent
    // and a different step, so item starts with other text and numbers are compared too.
    const std::pair<std::string_view, std::string_view> settings[] = {{"380", "470"}, {"3\n", "999"}};
    for (const auto& [firstLine, delta] : settings) {
        sizes.firstLineIndent.assign(firstLine);
        sizes.listDelta.assign(delta);
        auto open = [&](char kind) {
            if (kind == 'u') cg().begin(element("ul"), none);
            if (kind == 'o') cg().begin(element("ol"), none);
            if (kind == 'q') cg().begin(element("blockquote"), none);
        };
        auto close = [&](char kind) {
            if (kind == 'u') cg().end(element("ul"), false);
            if (kind == 'o') cg().end(element("ol"), false);
            if (kind == 'q') cg().end(element("blockquote"), false);
        };
        auto item = [&] { cg().begin(element("li"), none); };
        // Collects the item starts of one continuous run; the second pass below builds the same
        // nesting in a new run for each item and compares. In the walk the item behind the first
        // closing mark has to return to indent 380 and the first bullet, although the items just
        // before it stood at 850 with the second one.
        std::vector<std::string> within;
        fresh();
        std::string opened;
        for (char step : walk) {
            if (step == 'i') {
                within.push_back(rtfOf(item));
            } else if (step == ')') {
                // The innermost element is the last character of opened, so it has to be closed
                // before that character is removed.
                rtfOf([&] { close(opened.back()); });
                opened.pop_back();
            } else {
                rtfOf([&] { open(step); });
                opened += step;
            }
        }
        std::size_t n = 0;
        opened.clear();
        for (char step : walk) {
            if (step == 'i') {
                // Only the elements still open are started again, without earlier items or lists
                // already closed, so nothing kept from a previous item can influence this start.
                fresh();
                rtfOf([&] {
                    for (char kind : opened) open(kind);
                });
                const std::string first = rtfOf(item);
                // Stops the test before the index could run past the items collected in the first
                // pass.
                ASSERT_LT(n, within.size());
                EXPECT_EQ(within[n++], first) << "item " << n << " at " << opened << " with " << delta;
            } else if (step == ')') {
                opened.pop_back();
            } else {
                opened += step;
            }
        }
        EXPECT_EQ(n, within.size());
    }
    sizes = Sizes();
    fresh();
}

// An indent that is not positive is reported at every item.
TEST_F(Codegen, ANonPositiveItemIndentIsReportedAtEveryItem) {
    // The item is still written, with \li and \tx falling back to 1 while \fi- shows the 0 as
    // given. The message is an error, not a warning, so the test reads console.
    sizes.firstLineIndent.assign("0");
    fresh();
    Attrs none{};
    std::string out = rtfOf([&] {
        cg().begin(element("ul"), none);
        for (int k = 0; k < 2; ++k) {
            cg().begin(element("li"), none);
            cg().end(element("li"), false);
        }
    });
    EXPECT_EQ(out, rtf(R"(\fi-0\li1\tx1 {\f2\'b7}\tab \par\pard\plain\n\fi-0\li1\tx1 {\f2\'b7}\tab \par\pard\plain\n)"));
    EXPECT_EQ(console, "\nError   line   0: found a non-positiv value\nError   line   0: found a non-positiv value");
    sizes = Sizes();
    fresh();
}

TEST_F(Codegen, BulletsRepeatEveryFourLevels) {
    Attrs none{};
    std::string out = rtfOf([&] {
        for (int depth = 0; depth < 5; ++depth) {
            cg().begin(element("ul"), none);
            cg().begin(element("li"), none);
        }
        for (int depth = 0; depth < 5; ++depth) {
            cg().end(element("li"), false);
            cg().end(element("ul"), false);
        }
    });
    // Four bullets take turns, so the fifth level has the first one again.
    const std::string_view order[] = {R"({\f2\'b7})", R"({\f2\'a8})", R"({\f2 -})", R"({\f2 *})", R"({\f2\'b7})"};
    std::size_t at = 0;
    for (std::string_view bullet : order) {
        at = out.find(std::string(bullet) + "\\tab ", at);
        ASSERT_NE(at, std::string::npos) << bullet << " in " << out;
        // Moves past the bullet just found, so the next search has to find its bullet further on.
        // That checks the order too, and the first bullet cannot be taken for the fifth.
        ++at;
    }
    EXPECT_TRUE(bracesBalance(out));
}

TEST_F(Codegen, NumberedListsCountTheirOwnItems) {
    Attrs none{};
    std::string out = rtfOf([&] {
        cg().begin(element("ol"), none);
        cg().begin(element("li"), none);
        cg().end(element("li"), false);
        cg().begin(element("li"), none);
        // Opens a list inside the second item. It counts from 1 on its own, the outer list goes on
        // with 3 afterwards, and a new list behind it starts at 1 again. The ends of the inner and
        // the outer item each write their break, which gives two in a row.
        cg().begin(element("ol"), none);
        cg().begin(element("li"), none);
        cg().end(element("li"), false);
        cg().end(element("ol"), false);
        cg().end(element("li"), false);
        cg().begin(element("li"), none);
        cg().end(element("li"), false);
        cg().end(element("ol"), false);
        cg().begin(element("ol"), none);
        cg().begin(element("li"), none);
        cg().end(element("li"), false);
        cg().end(element("ol"), false);
    });
    EXPECT_EQ(out, rtf(R"(\fi-380\li380\tx380 1.\tab \par\pard\plain\n)"
                       R"(\fi-380\li380\tx380 2.\tab \fi-380\li850\tx850 1.\tab \par\pard\plain\n\par\pard\plain\n)"
                       R"(\fi-380\li380\tx380 3.\tab \par\pard\plain\n)"
                       R"(\fi-380\li380\tx380 1.\tab \par\pard\plain\n)"));
}

// ---------------------------------------------------------------------------
// Character formatting

TEST_F(Codegen, CharacterFormattingFamily) {
    const std::string idColour = R"(\cf0#{\footnote intro.htm_k}\cf4\n)";
    // Bold and italic elements open a group that their end closes. Typewriter elements open no
    // group and have to switch font and size back explicitly. Only emc reacts to white space
    // behind its end tag, with a blank in front of \cf0.
    struct Case {
        std::string_view element;
        bool spaceBehind;  // white space followed the end tag
        std::string starts;
        std::string_view ends;
        bool restoresSize;  // typewriter text ends at the default size
    };
    const Case cases[] = {
        {"b", true, idColour + R"({\b )", "}", false},
        {"strong", true, idColour + R"({\b )", "}", false},
        {"i", true, idColour + R"({\i )", "}", false},
        {"em", true, idColour + R"({\i )", "}", false},
        {"cite", true, idColour + R"({\i )", "}", false},
        {"tt", true, idColour + R"(\f1 )", R"(\fs24\f0 )", true},
        {"code", true, idColour + R"(\f1 )", R"(\fs24\f0 )", true},
        {"var", true, idColour + R"(\f1 )", R"(\fs24\f0 )", true},
        {"emc", true, R"(\cf4\n)", R"( \cf0\n)", false},
        {"emc", false, R"(\cf4\n)", R"(\cf0\n)", false},
    };
    for (const Case& c : cases) {
        fresh();
        Attrs none{};
        Attrs list{{"id", "k"}, {"color", "4"}};
        // Inside a level-1 heading, whose size typewriter text does not keep.
        std::string out = rtfOf([&] {
            cg().begin(element("h1"), none);
            cg().begin(element(c.element), list);
            cg().characterData(TextWay::Running, text("x"));
            cg().end(element(c.element), c.spaceBehind);
        });
        // The heading is the first element of a new run, so its start is only the size, and the
        // attributes of the inner element follow it.
        EXPECT_EQ(out, rtf(R"(\n\fs54 )") + rtf(c.starts) + "x" + rtf(c.ends)) << c.element;
        EXPECT_EQ(cg().fontSize(), c.restoresSize ? "24" : "54") << c.element;
    }
}

// ---------------------------------------------------------------------------
// Hyperlinks and images

class CodegenLinks : public Codegen {
protected:
    // Creates the link targets in the temporary directory and makes it the current one, because
    // the anchors name their files without a directory. A file not listed here, such as gone.htm,
    // has to be reported as missing.
    void SetUp() override {
        Codegen::SetUp();
        for (const char* file : {"intro.htm", "other.htm", "x{y}.htm"}) std::ofstream(dir / file) << "x";
        home = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        // Goes back before the base class removes the directory, so that the following tests do
        // not run inside a deleted one.
        fs::current_path(home);
        Codegen::TearDown();
    }
    fs::path home;
};

// Every anchor's end writes a blank exactly when white space followed the
// end tag; each case runs both ways.
TEST_F(CodegenLinks, Anchors) {
    struct Case {
        std::string_view anchor;
        std::string_view nameValue;  // empty: no name attribute
        std::string_view href;       // empty: no href attribute
        std::string_view rtf;        // around the link text t, no white space behind the end tag
        std::string_view warning;
    };
    const Case cases[] = {
        {"name only", "sec1", "", R"(#{\footnote intro.htm_sec1}t)", ""},
        {"name and href", "sec1", "other.htm",
         R"(#{\footnote intro.htm_sec1}{\uldb t}{\v other.htm_top_of_file_label})", ""},
        {"fragment of this document", "", "#sec1", R"({\uldb t}{\v intro.htm_sec1})", ""},
        {"neither", "", "", "t", ""},
        {"missing file", "", "gone.htm", "t", "File not found: gone.htm"},
        {"not a usable link", "", "x.htm?a=1", "t", "undefined URL: x.htm?a=1"},
        {"braces in name and target", "a{b}", "x{y}.htm",
         R"(#{\footnote intro.htm_a\{b\}}{\uldb t}{\v x\{y\}.htm_top_of_file_label})", ""},
    };
    for (const Case& c : cases) {
        for (bool spaceBehind : {false, true}) {
            SCOPED_TRACE(std::string(c.anchor) + (spaceBehind ? ", space behind" : ", nothing behind"));
            fresh();
            Attrs list{};
            // An empty value means that the attribute is left out altogether, not that it is set
            // to an empty string.
            if (!c.nameValue.empty()) attribut2element(&list.record, "name", c.nameValue, list.diag, list.nodes);
            if (!c.href.empty()) attribut2element(&list.record, "href", c.href, list.diag, list.nodes);
            std::string out = rtfOf([&] {
                cg().begin(element("a"), list);
                cg().characterData(TextWay::Running, text("t"));
                cg().end(element("a"), spaceBehind);
            });
            EXPECT_EQ(out, rtf(c.rtf) + (spaceBehind ? " " : ""));
            EXPECT_TRUE(bracesBalance(out));
            // No target may remain after the end tag, neither for a link that resolved nor for one
            // that failed.
            EXPECT_TRUE(cg().lastLabel().empty());
            EXPECT_EQ(warningCount(), c.warning.empty() ? 0u : 1u);
            if (!c.warning.empty()) {
                EXPECT_NE(console.find(c.warning), std::string::npos) << console;
            }
        }
    }
}

TEST_F(CodegenLinks, NestedAnchorsCloseTheirOwnHotspots) {
    Attrs outer{{"href", "other.htm"}};
    Attrs inner{{"href", "#sec1"}};
    // This anchor writes no hotspot, but its end still has to be matched with it. Otherwise the
    // end tag would close the hotspot of the outer link too early and leave the outer end without
    // a target.
    Attrs gone{{"href", "gone.htm"}};
    std::string out = rtfOf([&] {
        cg().begin(element("a"), outer);
        cg().characterData(TextWay::Running, text("one "));
        cg().begin(element("a"), inner);
        cg().characterData(TextWay::Running, text("two"));
        cg().end(element("a"), false);
        cg().characterData(TextWay::Running, text(" three "));
        cg().begin(element("a"), gone);
        cg().characterData(TextWay::Running, text("four"));
        cg().end(element("a"), false);
        cg().end(element("a"), true);
    });
    EXPECT_EQ(out, rtf(R"({\uldb one {\uldb two}{\v intro.htm_sec1} three four})"
                       R"({\v other.htm_top_of_file_label} )"));
    EXPECT_TRUE(bracesBalance(out));
}

// The second link to a target takes its label from what the first one
// learnt; it writes the same, braces and line ends escaped as the first.
TEST_F(CodegenLinks, LearntLabelsAreWrittenAsTheFirst) {
    // All cases share one run, and some name the same file with different fragments or none, so a
    // remembered file must not bring along the label of an earlier link.
    const struct {
        std::string_view href;
        std::string_view rtf;
    } cases[] = {
        {"other.htm#a{b}", R"({\uldb t}{\v other.htm_a\{b\}} )"},
        {"x{y}.htm#s1", R"({\uldb t}{\v x\{y\}.htm_s1} )"},
        {"x{y}.htm", R"({\uldb t}{\v x\{y\}.htm_top_of_file_label} )"},
        {"#a}b", R"({\uldb t}{\v intro.htm_a\}b} )"},
        {"other.htm#a\nb", "{\\uldb t}{\\v other.htm_a\nb} "},
        {"other.htm#plain", R"({\uldb t}{\v other.htm_plain} )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.href);
        Attrs link{{"href", c.href}};
        for (int time = 0; time < 2; ++time) {
            std::string out = rtfOf([&] {
                cg().begin(element("a"), link);
                cg().characterData(TextWay::Running, text("t"));
                cg().end(element("a"), true);
            });
            EXPECT_EQ(out, rtf(c.rtf)) << "link " << time + 1;
        }
    }
}

// The hidden label of a link goes out whole wherever the output buffer
// stands when the anchor ends: labels shorter than four blocks and up to
// longer ones, the anchor's end placed at each byte in front of the point
// where the buffer is full, with and without white space behind it.
TEST_F(CodegenLinks, HiddenLabelsAreWholeWhereverTheOutputBufferStands) {
    // With the 10 characters of "intro.htm_" in front, the labels are 11, 62, 63, 64 and 70
    // characters long.
    const std::string fragments[] = {"#s", "#" + std::string(52, 'f'), "#" + std::string(53, 'g'),
                                     "#" + std::string(54, 'h'), "#" + std::string(60, 'i')};
    constexpr std::string_view kJumpText = "{\\uldb t}";
    std::string expected;
    std::string out = rtfOf([&] {
        for (std::size_t room = 0; room <= 96; ++room) {
            // Nothing written holds a line end, so the buffer stands at the
            // byte count modulo its size.
            const std::size_t at = expected.size() + kJumpText.size();
            // Chooses the filler so that room bytes are left in the buffer behind the link text.
            // In the first round at is 9 and room is 0, so the filler is the buffer size less 9
            // and the text ends exactly at the edge. Adding the size twice keeps the unsigned
            // subtraction from going below zero.
            const std::size_t filler = (2 * kDosBufferSize - room - at % kDosBufferSize) % kDosBufferSize;
            const std::string& fragment = fragments[room % std::size(fragments)];
            // Five fragments and two kinds of ending combine into ten different anchors, which
            // repeat while room grows from 0 to 96.
            const bool spaceBehind = room % 2 == 0;
            Attrs link{{"href", fragment}};
            const std::string padded(filler + kDosPadding, 'x');  // as a lent run lies in the input
            cg().characterRun(TextWay::Running, std::string_view(padded).substr(0, filler), true);
            cg().begin(element("a"), link);
            cg().characterData(TextWay::Running, text("t"));
            cg().end(element("a"), spaceBehind);
            // Has to grow in step with what was written, because the next round computes the
            // buffer position from its length.
            expected += std::string(filler, 'x') + std::string(kJumpText) + "{\\v intro.htm_" + fragment.substr(1) + "}" +
                        (spaceBehind ? " " : "");
        }
    });
    ASSERT_EQ(out.size(), expected.size());
    // Compared as a plain condition, so a failure does not print both texts, which span many
    // buffers.
    EXPECT_TRUE(out == expected);
}

TEST_F(CodegenLinks, IdInsideLinkTextKeepsTheTarget) {
    Attrs link{{"href", "other.htm"}};
    Attrs broken{{"href", "gone.htm"}};
    // The id writes a label of its own inside the link text. It must neither replace the target of
    // the open link nor give the broken one a target, so the second anchor ends without a \v
    // group.
    Attrs bold{{"id", "k"}};
    std::string out = rtfOf([&] {
        cg().begin(element("a"), link);
        cg().begin(element("b"), bold);
        cg().characterData(TextWay::Running, text("x"));
        cg().end(element("b"), false);
        cg().end(element("a"), true);
        cg().begin(element("a"), broken);
        cg().begin(element("b"), bold);
        cg().characterData(TextWay::Running, text("y"));
        cg().end(element("b"), false);
        cg().end(element("a"), true);
    });
    EXPECT_EQ(out, rtf(R"({\uldb \cf0#{\footnote intro.htm_k}{\b x}}{\v other.htm_top_of_file_label} )"
                       R"(\cf0#{\footnote intro.htm_k}{\b y} )"));
    EXPECT_TRUE(bracesBalance(out));
}

TEST_F(Codegen, ImageWritesOnlyItsIdAndColour) {
    // src and alt leave no trace in the RTF, so the braces of alt need no escape here, and an
    // image without id or colour writes nothing at all.
    Attrs withId{{"id", "pic"}, {"src", "p.gif"}, {"alt", "{x}"}};
    Attrs bare{{"src", "p.gif"}};
    EXPECT_EQ(rtfOf([&] {
                  cg().begin(element("img"), withId);
                  cg().end(element("img"), false);
                  cg().begin(element("img"), bare);
                  cg().end(element("img"), false);
              }),
              rtf(R"(\cf0#{\footnote intro.htm_pic})"));
}

}  // namespace
