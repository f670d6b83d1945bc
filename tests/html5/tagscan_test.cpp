// The look at a document's tags before the parser reads it: the bounds of
// nesting and attributes, with what lies beyond them left out and reported;
// and the pieces in which a document is parsed, which translate exactly as
// the document parsed whole.
#include "html5/tagscan.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../e2e/run_program.hpp"
#include "html5/translate.hpp"
#include "soup.hpp"

namespace fs = std::filesystem;

namespace {

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

Html5Translation translated(const std::string& html, std::size_t pieceSize, bool outline = false,
                            Html5Timing* timing = nullptr) {
    Html5Options options;
    options.documentName = "doc.htm";
    options.pieceSize = pieceSize;
    options.outline = outline;
    return translateHtml5(html, options, timing);
}

// Two translations alike in every part that a run uses.
void expectAlike(const Html5Translation& whole, const Html5Translation& pieces, const std::string& what) {
    EXPECT_EQ(pieces.document, whole.document) << what;
    EXPECT_EQ(pieces.sourceLine, whole.sourceLine) << what;
    ASSERT_EQ(pieces.notes.size(), whole.notes.size()) << what;
    for (std::size_t i = 0; i < whole.notes.size(); ++i) {
        EXPECT_EQ(pieces.notes[i].line, whole.notes[i].line) << what;
        EXPECT_EQ(pieces.notes[i].message, whole.notes[i].message) << what;
    }
    EXPECT_EQ(pieces.outline.title, whole.outline.title) << what;
    EXPECT_EQ(pieces.outline.targets, whole.outline.targets) << what;
    ASSERT_EQ(pieces.outline.links.size(), whole.outline.links.size()) << what;
    for (std::size_t i = 0; i < whole.outline.links.size(); ++i) {
        EXPECT_EQ(pieces.outline.links[i].href, whole.outline.links[i].href) << what;
        EXPECT_EQ(pieces.outline.links[i].line, whole.outline.links[i].line) << what;
    }
}

// The documents of the generators' styles, their bodies many times over:
// long documents of ordinary pages.
std::vector<std::pair<std::string, std::string>> longDocuments() {
    std::vector<std::pair<std::string, std::string>> docs;
    for (const auto& entry : fs::directory_iterator(TOPICC_HTML5_FIXTURES)) {
        const fs::path in = entry.path() / "in.html";
        if (!fs::exists(in)) continue;
        const std::string html = e2e::readWhole(in);
        const std::size_t from = html.find("<body");
        const std::size_t bodyAt = from == std::string::npos ? 0 : html.find('>', from) + 1;
        const std::size_t to = html.rfind("</body>");
        const std::string body = html.substr(bodyAt, (to == std::string::npos ? html.size() : to) - bodyAt);
        docs.emplace_back(entry.path().filename().string(),
                          html.substr(0, bodyAt) + repeat(body, 6) + (to == std::string::npos ? "" : html.substr(to)));
    }
    return docs;
}

// Parsed in pieces, a document translates exactly as parsed whole: its
// text, its line map, its notes and its outline; whatever the size of the
// pieces, also where a piece begins at every block or row it may. (Where a
// piece's tree does not go on as the scan expects, the document is read
// whole: so soup is read in pieces only in part.)
TEST(Html5Pieces, TranslateAsTheWholeDocument) {
    std::size_t inPieces = 0;
    std::vector<std::pair<std::string, std::string>> docs = longDocuments();
    ASSERT_FALSE(docs.empty());
    for (unsigned seed = 1; seed <= 200; ++seed) {
        // Soup inside blocks and tables at the top, so that there are places for pieces.
        std::string html = "<!DOCTYPE html><title>Soup</title>";
        for (int block = 0; block < 8; ++block) {
            const std::string soup = Soup(seed * 8 + block).document(20 + seed % 50);
            html += block % 3 == 0 ? "<table><tr><td>" + soup + "<tr><td>" + soup + "</table>" : "<div>" + soup + "</div>";
        }
        docs.emplace_back("soup " + std::to_string(seed), html);
    }
    docs.emplace_back("a table of rows", "<title>T</title><table>" + repeat("<tr><td>1<td>two</tr>\n", 300) + "</table>x");
    docs.emplace_back("quirks", "<title>Q</title><p>a<table><tr><td>b</table>" + repeat("<p>c<table><td>d</table>\n", 50));
    docs.emplace_back("no title, a heading late", repeat("<p>x\n", 50) + "<h1>Late</h1>" + repeat("<p>y\n", 50));
    for (const auto& [name, html] : docs) {
        for (bool outline : {false, true}) {
            const Html5Translation whole = translated(html, 0, outline);
            for (std::size_t pieceSize : {std::size_t{1}, std::size_t{97}, std::size_t{4096}}) {
                Html5Timing timing;
                const Html5Translation pieces = translated(html, pieceSize, outline, &timing);
                if (timing.trees > 1) ++inPieces;
                expectAlike(whole, pieces, name + ", pieces of " + std::to_string(pieceSize));
            }
        }
    }
    // Many of them were read in pieces indeed.
    EXPECT_GT(inPieces, docs.size());
}

// Ordinary pages and long tables are read in pieces of about the size asked.
TEST(Html5Pieces, LongDocumentsAreReadInPieces) {
    const std::string rows = "<title>T</title><table>" + repeat("<tr><td>1<td>two</tr>\n", 5000) + "</table>";
    const std::string blocks = "<title>T</title>" + repeat("<p>a paragraph of <b>words</b></p>\n", 5000);
    for (const std::string* html : {&rows, &blocks}) {
        Html5Timing timing;
        translated(*html, 16 * 1024, false, &timing);
        EXPECT_GE(timing.trees, html->size() / (16 * 1024) / 2);
        EXPECT_LE(timing.trees, html->size() / (16 * 1024) + 1);
    }
}

// The places where a document may be parsed anew: blocks at the top of the
// body, rows of a table at the top, once the one before has ended; never
// where the parser would move what follows elsewhere.
TEST(Html5Pieces, WherePiecesStart) {
    struct Case {
        const char* html;
        std::vector<std::size_t> offsets;
    };
    const Case cases[] = {
        {"<p>a</p><p>b</p><div>c</div>", {8, 16}},
        {"<p>a<p>b", {4}},
        {"<div><p>a</p><p>b</p></div>", {5, 13}},  // inside blocks that hold blocks
        {"<ul><li><p>a</p><p>b</p></ul>", {}},     // but not in a list
        {"<div><table><tr><td>a<tr><td>b</table></div>", {5, 21}},
        {"<table><tr><td>a<tr><td>b</table>", {16}},
        {"<table><tr><td>a</td></tr>x<tr><td>b</table>", {27}},  // text in front of the table before the row
        {"<table><tr><td>a<tr><td>b</td></tr>x</table>", {}},    // behind it: it would go in front
        {"<table><tr><td>a<tr><td>b<caption>c</caption></table>", {}},
        {"<p>a<b>b</p><p>c</p>", {}},  // a formatting element kept open again
        {"<p>a<b>b</b></p><p>c</p>", {16}},
        {"<form><p>a</p></form><p>b</p>", {21}},
        {"<form><p>a<p>b</p>", {}},    // a form open
        {"<p>a</p><body id=x><p>b</p>", {19}},  // the body's attributes go to the first piece's body
        {"<p>a</p><p>b</p><body id=x><p>c</p>", {}},  // not to a later one's
        {"<p>a</p><svg><p>b</svg><p>c</p>", {13, 23}},  // a block ends the foreign content
    };
    for (const Case& c : cases) {
        const html5::TagScan scan = html5::scanTags(c.html, 1);
        std::vector<std::size_t> offsets;
        for (const html5::PieceStart& p : scan.pieces) offsets.push_back(p.offset);
        EXPECT_EQ(offsets, c.offsets) << c.html;
    }
}

// The shape of a table whose rows fall into pieces, as the look at the tags
// finds it: the most columns that the cells of a row span, its cells, and
// whether a cell holds blocks, as the parser builds the table.
TEST(Html5Pieces, TheShapesOfDividedTables) {
    struct Case {
        const char* html;
        int columns;
        std::size_t cells;
        bool blocks;
    };
    const Case cases[] = {
        {"<table><tr><td>a<td colspan=2>b<tr><td>c</table>", 3, 3, false},
        {"<table><tr><td>a</td></tr><tr><th colspan=\" 4x\">b</th><td colspan=0>c</table>", 5, 3, false},
        {"<table><tbody><tr><td>a<td>b</tbody><tbody><tr><td>c</table>", 2, 3, false},
        {"<table><tr><td>a<tr><td><p>x<p>y</table>", 1, 2, true},   // two paragraphs
        {"<table><tr><td>a<tr><td><p>x</table>", 1, 2, false},      // one is running text
        {"<table><tr><td><p>a<tr><td><p>x</table>", 1, 2, false},   // in each cell
        {"<table><tr><td>a<tr><td></p></p></table>", 1, 2, true},   // paragraphs of end tags
        {"<table><tr><td>a<tr><td><div><h3>h</h3></div></table>", 1, 2, true},
        {"<table><tr><td>a<tr><td><xmp>x</xmp></table>", 1, 2, true},
        {"<table><tr><td>a<tr><td><object><h1>x</h1><p>a<p>b</object></table>", 1, 2, false},  // dropped
        {"<table><tr><td>a<tr><td><svg><ul></svg></table>", 1, 2, true},  // a list ends foreign content
        {"<table><tr><td>a<tr><td><table><tr><td>x<td>y<td>z</table>b</table>", 1, 2, true},
        {"<table><tr><td>a<tr></tr><tr><td>b<caption>c</caption></table>", 0, 0, false},  // not divided
        {"<table><tr><td>a<tr><td colspan=\"&#50;\">b</table>", 0, 0, false},  // not read as the parser reads it
    };
    for (const Case& c : cases) {
        const html5::TagScan scan = html5::scanTags(c.html, 1);
        if (c.cells == 0) {
            EXPECT_TRUE(scan.tables.empty()) << c.html;
            EXPECT_TRUE(scan.pieces.empty()) << c.html;
            continue;
        }
        ASSERT_EQ(scan.tables.size(), 1u) << c.html;
        EXPECT_EQ(scan.tables[0].offset, 0u) << c.html;
        EXPECT_EQ(scan.tables[0].shape.columns, c.columns) << c.html;
        EXPECT_EQ(scan.tables[0].shape.cells, c.cells) << c.html;
        EXPECT_EQ(scan.tables[0].shape.blocks, c.blocks) << c.html;
    }
}

// The rules that need a whole table or the whole page hold for a document
// read in pieces: a table whose rows the pieces divide is written by the
// shape of all its rows, and a link to a fragment is checked against the
// targets of every piece. Where the rows come to another shape than the
// look at the tags found, the document is read whole.
TEST(Html5Pieces, TablesAndFragmentsAreReadWhole) {
    const std::string rows = repeat("<tr><td>a<td>b</tr>\n", 60);
    struct Case {
        const char* name;
        std::string html;
        bool inPieces;
        std::vector<std::string> kept;     // in the translation
        std::vector<std::string> leftOut;  // not in it
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"a wider row late", "<title>T</title><table>" + rows + "<tr><td colspan=2>w<td>x</tr></table>", true,
         {"<td>a</td><td>b</td><td>&nbsp;</td></tr>", "<td>w</td><td>&nbsp;</td><td>x</td>"}, {}, {}},
        {"a layout table, its blocks late", "<title>T</title><table>" + rows + "<tr><td><h2>Late</h2></tr></table>",
         true, {"<h2>Late</h2>"}, {"<table>", "<td>"}, {}},
        {"a nested table late", "<title>T</title><table>" + rows + "<tr><td><table><tr><td>in</table></table>", true,
         {"<p>in</p>"}, {"<td>"}, {}},
        {"a table of one cell among empty rows",
         "<title>T</title><table>" + repeat("<tr></tr>\n", 60) + "<tr><td>only</table>", true, {"<p>only</p>"},
         {"<td>"}, {}},
        {"a paragraph in each cell stays data", "<title>T</title><table>" + repeat("<tr><td><p>a<td>b\n", 60) + "</table>",
         true, {"<table>"}, {}, {}},
        {"targets in other pieces",
         "<title>T</title><p><a name=first>x</a> <a href=#late>on</a> <a href=#nowhere>gone</a>\n" +
             repeat("<p>filler\n", 60) + "<h2 id=late>L</h2><p><a href=#first>back</a> <a href=#none>gone</a>",
         true, {"<a href=#late>on</a>", "<a href=#first>back</a>", "<a href=doc.htm>gone</a>"}, {"#nowhere", "#none"},
         {"Fragment not found: #nowhere", "Fragment not found: #none"}},
        // An element of HTML in a drawing's foreign object: the look at the
        // tags takes the heading for the end of the drawing, the parser
        // keeps it in the drawing, which is dropped.
        {"a shape the look does not see", "<title>T</title><table>" + rows + "<tr><td><svg><foreignObject><h1>x</table>",
         false, {"<td>a</td><td>b</td></tr>"}, {}, {}},
    };
    for (const Case& c : cases) {
        for (bool outline : {false, true}) {
            const Html5Translation whole = translated(c.html, 0, outline);
            Html5Timing timing;
            const Html5Translation pieces = translated(c.html, 97, outline, &timing);
            expectAlike(whole, pieces, c.name);
            EXPECT_EQ(timing.trees > 1, c.inPieces) << c.name;
            for (const std::string& k : c.kept) EXPECT_NE(pieces.document.find(k), std::string::npos) << c.name << ": " << k;
            for (const std::string& l : c.leftOut) EXPECT_EQ(pieces.document.find(l), std::string::npos) << c.name << ": " << l;
            std::vector<std::string> notes;
            for (const Html5Note& n : pieces.notes) notes.push_back(n.message);
            EXPECT_EQ(notes, c.notes) << c.name;
        }
    }
}

// Pathological documents: what lies beyond the bounds is left out, with one
// note at the line where the bound is first passed, and the rest of the
// document reads as it is.
TEST(Html5Bounds, WhatLiesBeyondIsLeftOut) {
    const std::string nested = "elements nested deeper than 512 levels flattened";
    const std::string attributes = "a tag of more than 64 attributes: those behind them left out";
    struct Case {
        const char* name;
        std::string html;
        unsigned noteLine;    // 0: no note
        std::string note;
        std::vector<std::string> kept;     // in the translation
        std::vector<std::string> leftOut;  // not in it
    };
    std::string manyAttributes = "<p";
    for (int i = 0; i < 100; ++i) manyAttributes += " a" + std::to_string(i) + "=1";
    const Case cases[] = {
        {"deep divs", "<title>t</title>\n" + repeat("<div>", 600) + "x", 2, nested, {"<p>x</p>"}, {}},
        {"deep lists", "<title>t</title>\n\n" + repeat("<ul><li>", 600) + "x", 3, nested, {"x"}, {}},
        {"misnested formatting", "<title>t</title>\n<a>" + repeat("<b><div>", 600) + "x", 2, nested, {"x"}, {}},
        {"within the bound", "<title>t</title>" + repeat("<div>", 500) + "x", 0, "", {"<p>x</p>"}, {}},
        {"the text of a script stays text", repeat("<div>", 600) + "<script><p>hidden</p></script>shown", 1, nested,
         {"shown"}, {"hidden"}},
        {"end tags of what was left out", repeat("<div>", 600) + "<p>a</p><p>b</p>" + repeat("</div>", 600) + "<p>c</p>",
         1, nested, {"a", "b", "<p>c</p>"}, {}},
        {"many attributes", "<title>t</title>\n\n" + manyAttributes + " id=late>x", 3, attributes, {"x"}, {"late"}},
        {"the first ones stay", "<title>t</title><p id=early" + manyAttributes.substr(2) + ">x", 1, attributes,
         {"early"}, {}},
    };
    for (const Case& c : cases) {
        const Html5Translation t = translated(c.html, html5::kPieceSize);
        std::vector<std::string> bounds;
        for (const Html5Note& n : t.notes) {
            if (n.message == nested || n.message == attributes) {
                EXPECT_EQ(n.line, c.noteLine) << c.name;
                bounds.push_back(n.message);
            }
        }
        EXPECT_EQ(bounds, c.noteLine == 0 ? std::vector<std::string>{} : std::vector<std::string>{c.note}) << c.name;
        for (const std::string& k : c.kept) EXPECT_NE(t.document.find(k), std::string::npos) << c.name << ": " << k;
        for (const std::string& l : c.leftOut) EXPECT_EQ(t.document.find(l), std::string::npos) << c.name << ": " << l;
    }
}

// Lines of the document stay where they are, also behind tags left out
// that spread over lines: a character without an ANSI form is noted at its
// own line.
TEST(Html5Bounds, LinesStayWhereTheyAre) {
    const std::string html = repeat("<div\nclass=x>", 600) + "\n\xE2\x86\x92";
    const Html5Translation t = translated(html, html5::kPieceSize);
    bool found = false;
    for (const Html5Note& n : t.notes) {
        if (n.message.rfind("character U+2192", 0) == 0) {
            EXPECT_EQ(n.line, 602u);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
