// The HTML5 front end: small documents and the translations they must give,
// as tables of cases. Each expected text is the body of the translated
// document, between "<body>" and "</body>".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "html5/translate.hpp"

namespace {

struct Case {
    const char* name;
    const char* html;
    const char* body;
};

std::string bodyOf(const std::string& document) {
    const std::string open = "<body>\n";
    const std::string close = "\n</body>";
    std::size_t from = document.find(open);
    std::size_t to = document.rfind(close);
    if (from == std::string::npos || to == std::string::npos || to < from + open.size()) return document;
    std::string body = document.substr(from + open.size(), to - from - open.size());
    // Line ends between tags only keep the lines of the source; they are
    // not part of what the cases check.
    std::string out;
    for (char c : body)
        if (c != '\n') out.push_back(c);
    return out;
}

std::string titleOf(const std::string& document) {
    std::size_t from = document.find("<title>");
    std::size_t to = document.find("</title>");
    if (from == std::string::npos || to == std::string::npos) return "(none)";
    return document.substr(from + 7, to - from - 7);
}

Html5Translation translate(const std::string& html, int columns = 100) {
    Html5Options options;
    options.documentName = "page.html";
    options.maxColumns = columns;
    return translateHtml5(html, options);
}

void runCases(const Case* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(bodyOf(translate(cases[i].html).document), cases[i].body) << cases[i].html;
    }
}

// Every element of the table: kept, renamed, unwrapped, a paragraph
// boundary, or dropped with its content.
constexpr Case kElementMap[] = {
    {"kept formatting", "<b>b</b> <strong>s</strong> <i>i</i> <em>e</em> <cite>c</cite> <code>k</code> <tt>t</tt>",
     "<p><b>b</b> <strong>s</strong> <i>i</i> <em>e</em> <cite>c</cite> <code>k</code> <tt>t</tt></p>"},
    // A variable is italic, as browsers show it.
    {"renamed", "<kbd>k</kbd> <samp>s</samp> <dfn>d</dfn> <var>v</var>", "<p><tt>k</tt> <tt>s</tt> <i>d</i> <i>v</i></p>"},
    {"font with a colour", "<font color=\"#ff0000\">red</font> <font color=navy>blue</font> <font size=2>plain</font>",
     "<p><emc color=5>red</emc> <emc color=8>blue</emc> plain</p>"},
    {"unwrapped", "a<span>b</span> <small>c</small><sub>d</sub><sup>e</sup> <abbr>f</abbr> <mark>g</mark> <x-custom>h</x-custom>",
     "<p>ab cde f g h</p>"},
    {"quotation marks", "<q>x</q>", "<p>\x93x\x94</p>"},
    {"boundaries", "<div>a</div><section>b</section><article><header>c</header><nav>d</nav><footer>e</footer></article><center>f</center>",
     "<p>a</p><p>b</p><p>c</p><p>d</p><p>e</p><p align=center>f</p>"},
    {"dropped", "a<script>var x='<b>';</script><style>p{}</style><template><p>t</p></template>"
                "<svg><text>s</text></svg><iframe>i</iframe><button>b</button><input value=v><select><option>o</select>z",
     "<p>az</p>"},
    {"image without pictures", "see <img src=x.png alt=\"the  picture\"> here <img src=y.png> <img alt=\"[i]\">",
     "<p>see [the picture] here [picture] [i]</p>"},
    {"rule and heading", "<h3 align=center>T</h3><hr><p align=right>r</p>", "<h3 align=center>T</h3><hr><p align=right>r</p>"},
    {"table sections", "<table><caption>C</caption><thead><tr><th>h</th></tr></thead><tbody><tr><td>d</td></tr></tbody>"
                       "<tfoot><tr><td>f</td></tr></tfoot></table>",
     "<p align=center>C</p><table><tr><th>h</th></tr><tr><td>d</td></tr><tr><td>f</td></tr></table>"},
    // The caption is a centred paragraph in front of the table, wherever the source has it.
    {"caption in front", "<table><tr><td>d</td><td>e</td></tr><caption>C</caption></table>",
     "<p align=center>C</p><table><tr><td>d</td><td>e</td></tr></table>"},
    {"caption's own alignment", "<table><caption align=left>C</caption><tr><td>d</td><td>e</td></tr></table>",
     "<p align=left>C</p><table><tr><td>d</td><td>e</td></tr></table>"},
    {"preformatted kin", "<xmp>a<b></xmp><listing>\nl</listing>", "<pre>a&lt;b&gt;</pre><pre>l</pre>"},
};

TEST(Html5Translate, ElementMap) { runCases(kElementMap, std::size(kElementMap)); }

// White space as HTML renders it; each blank where the translator keeps it.
constexpr Case kWhiteSpace[] = {
    {"runs collapse", "<p>  a \t\n  b  </p>", "<p>ab</p>"},
    {"blank moves in front of a start tag", "<p>a<b> b</b></p>", "<p>a <b>b</b></p>"},
    {"blank behind a kept end tag", "<p><b>a </b>b</p>", "<p><b>a</b> b</p>"},
    {"no blank added", "<p><b>a</b>b<i>c</i></p>", "<p><b>a</b>b<i>c</i></p>"},
    {"blank behind a link", "<p><a href=#x>a </a>b</p><b id=x></b>", "<p><a href=#x>a</a> b</p><a name=x></a>"},
    {"blanks around a line break", "<p>a <br> b</p>", "<p>a<br>b</p>"},
    {"preformatted keeps its blanks", "<pre>\n  a\tb\n\n c\n</pre>", "<pre>  a\tb c</pre>"},
    {"unknown tags join words", "A<span>b</span> c", "<p>Ab c</p>"},
    {"other spaces", "a\xE2\x80\x83" "b\xE2\x80\x8B" "c", "<p>a bc</p>"},
};

TEST(Html5Translate, WhiteSpace) {
    // The line ends of preformatted text are its own: compare them too.
    for (const Case& c : kWhiteSpace) {
        SCOPED_TRACE(c.name);
        std::string doc = translate(c.html).document;
        std::string body = bodyOf(doc);
        if (std::string(c.html).find("<pre>") != std::string::npos) {
            std::size_t from = doc.find("<pre>");
            std::size_t to = doc.find("</pre>");
            ASSERT_NE(from, std::string::npos);
            EXPECT_EQ(doc.substr(from, to + 6 - from), "<pre>  a\tb\n\n c</pre>");
        } else {
            EXPECT_EQ(body, c.body) << c.html;
        }
    }
}

// Character references and characters: the translator gets its three
// escapes, a no-break space, Windows-1252 bytes and ASCII forms.
constexpr Case kCharacters[] = {
    {"escapes", "&lt;a&gt; &amp; &#60; &#x3e; \"q\"", "<p>&lt;a&gt; &amp; &lt; &gt; \"q\"</p>"},
    {"no-break space", "a&nbsp;b\xC2\xA0" "c", "<p>a&nbsp;b&nbsp;c</p>"},
    {"named references", "&rsquo;&ldquo;&mdash;&hellip;&euro;&eacute;&copy;", "<p>\x92\x93\x97\x85\x80\xE9\xA9</p>"},
    {"references without a semicolon", "&copy 2024 &ampx", "<p>\xA9 2024 &amp;x</p>"},
    {"ASCII forms", "a &rarr; b &le; c &minus;1 \xEF\xAC\x81 \xC5\x81\xC3\xB3" "d\xC5\xBA", "<p>a -&gt; b &lt;= c -1 fi L\xF3" "dz</p>"},
    {"no form", "&alpha;", "<p>?</p>"},
    {"soft hyphens and zero-width characters vanish", "a&shy;b\xE2\x80\x8D" "c", "<p>abc</p>"},
};

TEST(Html5Translate, Characters) { runCases(kCharacters, std::size(kCharacters)); }

TEST(Html5Translate, OneNotePerCharacterWithoutAnsiForm) {
    Html5Translation t = translate("<p>&rarr;\n&rarr; &alpha;</p>\n<p>&#x1F600;</p>");
    ASSERT_EQ(t.notes.size(), 3u);
    EXPECT_EQ(t.notes[0].message, "character U+2192 has no ANSI form, written as ->");
    EXPECT_EQ(t.notes[0].line, 1u);
    EXPECT_EQ(t.notes[1].message, "character U+03B1 has no ANSI form, written as ?");
    EXPECT_EQ(t.notes[2].message, "character U+1F600 has no ANSI form, written as ?");
    EXPECT_EQ(t.notes[2].line, 3u);
}

// Jump targets and links.
constexpr Case kLinks[] = {
    {"ids become targets at their place", "<section id=s1><h2>T</h2><p>x<span id=\"in-line\">y</span></p></section>",
     "<h2><a name=s1></a>T</h2><p>x<a name=in_line></a>y</p>"},
    {"anchor names", "<a name=top></a><h1>T</h1>", "<h1><a name=top></a>T</h1>"},
    {"each label once", "<p id=a>x</p><p id=A>y</p><a name=a>z</a>", "<p><a name=a></a>x</p><p>y</p><p>z</p>"},
    {"local links", "<a href=\"#s1\" id=s1>a</a> <a href=\"other.html\">b</a> <a href=\"sub/x.htm#p-2\">c</a> <a href=\"y.html?q=1#f\">d</a>",
     "<p><a name=s1></a><a href=#s1>a</a> <a href=other.html>b</a> <a href=sub/x.htm#p_2>c</a> <a href=y.html#f>d</a></p>"},
    // A link to the web keeps its address behind its text, unless the text shows it.
    {"links with a scheme stay text", "<a href=\"http://x.org/a.html\">a</a> <a href=\"mailto:m@x.org?s=1\">b</a> <a href=\"//h/x.html\">c</a>"
     " <a href=\"news:x\">d</a> <a href=\" HTTPS://X.org/ \"><b>x.org</b></a> <a href=\"ftp://f.org/\">see ftp://f.org</a>",
     "<p>a &lt;http://x.org/a.html&gt; b &lt;m@x.org&gt; c d <b>x.org</b> see ftp://f.org</p>"},
    {"links to what is no document stay text", "<a href=\"x.png\">a</a> <a href=\"x.tar.gz\">b</a>", "<p>a b</p>"},
    {"the document itself", "<a href=\"#\">a</a> <a href=\"\">b</a>", "<p><a href=page.html>a</a> <a href=page.html>b</a></p>"},
    {"a directory is its index", "<a href=\"../\">a</a>", "<p><a href=../index.html>a</a></p>"},
    {"names a context string cannot hold", "<p id=\"a b\">x</p><a href=\"#a%20b\">y</a>",
     "<p><a name=a_b_10a3f9f2></a>x</p><p><a href=#a_b_10a3f9f2>y</a></p>"},
    {"a double minus never stands in a tag", "<p id=\"--flag\">x</p><a href=\"cli.html#--flag\">y</a>",
     "<p><a name=__flag></a>x</p><p><a href=cli.html#__flag>y</a></p>"},
    {"formatting across a link", "<a href=#x id=x><b>a</b> b</a>", "<p><a name=x></a><a href=#x><b>a</b> b</a></p>"},
    {"a link around blocks", "<a href=#x id=x><div>a</div><div>b</div></a>",
     "<p><a name=x></a><a href=#x>a</a></p><p><a href=#x>b</a></p>"},
    // A link to a fragment that the page lacks leads to its top, with a note.
    {"a fragment the page lacks", "<a href=#gone>a</a> <a href=#B>b</a><b id=b></b>",
     "<p><a href=page.html>a</a> <a href=#B>b</a></p><a name=b></a>"},
};

TEST(Html5Translate, TargetsAndLinks) { runCases(kLinks, std::size(kLinks)); }

TEST(Html5Translate, AFragmentThePageLacksIsANoteAtItsLine) {
    Html5Translation t = translate("<p>&rarr;</p>\n<p><a href=#gone>a</a>\n&larr;</p><i id=here></i>");
    ASSERT_EQ(t.notes.size(), 3u);
    EXPECT_EQ(t.notes[0].line, 1u);
    EXPECT_EQ(t.notes[1].message, "Fragment not found: #gone");
    EXPECT_EQ(t.notes[1].line, 2u);
    EXPECT_EQ(t.notes[2].line, 3u);
}

// Where the document's own name makes no jump (a name with a blank), a
// link to a fragment it lacks keeps its text alone, in the translation and
// in the outline, whose lists name the links behind it in their new places.
TEST(Html5Translate, AFragmentThePageLacksWithoutATopIsItsText) {
    Html5Options options;
    options.documentName = "my page.html";
    options.outline = true;
    const Html5Translation t = translateHtml5(
        "<ul><li><a href=#gone>a</a> <a href=#here id=here>b</a><li><a href=#Gone>c</a> <a href=other.html>d</a></ul>",
        options);
    EXPECT_EQ(bodyOf(t.document),
              "<ul><li><a>a</a> <a name=here></a><a href=#here>b</a></li><li><a>c</a> <a href=other.html>d</a></li></ul>");
    ASSERT_EQ(t.outline.links.size(), 2u);
    EXPECT_EQ(t.outline.links[0].href, "#here");
    EXPECT_EQ(t.outline.links[1].href, "other.html");
    std::vector<std::size_t> linked;
    for (const Html5OutlineStep& step : t.outline.lists)
        if (step.mark == Html5OutlineMark::Link) linked.push_back(step.link);
    EXPECT_EQ(linked, (std::vector<std::size_t>{0, 1}));
    ASSERT_EQ(t.notes.size(), 2u);
    EXPECT_EQ(t.notes[0].message, "Fragment not found: #gone");
    EXPECT_EQ(t.notes[1].message, "Fragment not found: #Gone");
}

TEST(Html5Translate, WithoutAddressesALinkToTheWebIsItsText) {
    Html5Options options;
    options.documentName = "page.html";
    options.addresses = false;
    EXPECT_EQ(bodyOf(translateHtml5("<a href=\"http://x.org/\">a</a>", options).document), "<p>a</p>");
}

// The content models of the translator.
constexpr Case kContentModels[] = {
    {"paragraphs in a list item are line breaks", "<ul><li><p>a</p><p>b</p></li></ul>", "<ul><li>a<br>b</li></ul>"},
    {"a nested list follows the item", "<ul><li>a<ul><li>b</li></ul>c</li><li>d</li></ul>",
     "<ul><li>a</li><ul><li>b</li></ul><p>c</p><li>d</li></ul>"},
    {"text directly in a list", "<ol>x<li>a</li></ol>", "<ol><p>x</p><li>a</li></ol>"},
    {"a heading in a list is bold text", "<ul><h3>H</h3><li>a</li></ul>", "<ul><p><b>H</b></p><li>a</li></ul>"},
    {"definitions", "<dl><dt>t<dd><p>a</p><p>b</p><pre>c</pre>d</dl>",
     "<dl><dt>t</dt><dd>a<br>b</dd><pre>c</pre><dd>d</dd></dl>"},
    {"text directly in a definition list", "<dl>x<dt>t</dt></dl>", "<dl><dd>x</dd><dt>t</dt></dl>"},
    {"one paragraph in a cell is its text", "<table><tr><td><p>a</p></td><th></th></tr></table>",
     "<table><tr><td>a</td><th>&nbsp;</th></tr></table>"},
    {"no formatting in preformatted text", "<pre id=x><b>a</b> <a href=#x>b\nc</a></pre>",
     "<pre><a name=x></a>a <a href=#x>b</a><a href=#x>c</a></pre>"},
    {"formatting closed before a block and reopened", "<b>a<div>b</div>c</b>", "<p><b>a</b></p><p><b>b</b></p><p><b>c</b></p>"},
    {"coloured text holds no markup", "<font color=red>a<b>b</b><br>c</font>",
     "<p><emc color=5>a</emc><b><emc color=5>b</emc></b><br><emc color=5>c</emc></p>"},
    {"no typewriter text in headings", "<h2><code>f</code> x</h2>", "<h2>f x</h2>"},
    {"a block in a heading", "<h2>a<div>b</div></h2>", "<h2>a<br>b</h2>"},
    {"a blockquote holds the body's content", "<blockquote><h2>h</h2><hr>t</blockquote>",
     "<blockquote><h2>h</h2><hr><p>t</p></blockquote>"},
    {"address", "<address>a<p>b</p></address><ul><address>c</address></ul>",
     "<address>a<br>b</address><ul><p><i>c</i></p></ul>"},
    {"a list item outside a list", "<li>a</li><dd>b</dd>", "<p>a</p><p>b</p>"},
};

TEST(Html5Translate, ContentModels) { runCases(kContentModels, std::size(kContentModels)); }

// Tables as readers see them: a table that lays out the page is flow, and
// every row of a table of data has its columns.
constexpr Case kTables[] = {
    {"a layout table is flow", "<table><tr><td><h2>T</h2>x</td><td><ul><li>i</li></ul></td></tr></table>",
     "<h2>T</h2><p>x</p><ul><li>i</li></ul>"},
    {"two paragraphs in a cell are blocks", "<table><tr><td><p>a</p><p>b</p></td><th></th></tr></table>",
     "<p>a</p><p>b</p>"},
    {"a table of one cell is flow", "<table><tr><td><pre>a\n  b</pre></td></tr></table>", "<pre>a  b</pre>"},
    {"layout tables nest; a table of data in them stays",
     "<table><tr><td><table><tr><td>menu</td></tr></table></td><td>"
     "<table><tr><th>k</th><th>v</th></tr><tr><td>1</td></tr></table></td></tr></table>",
     "<p>menu</p><table><tr><th>k</th><th>v</th></tr><tr><td>1</td><td>&nbsp;</td></tr></table>"},
    {"a short row ends in empty cells", "<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td></tr><tr></tr></table>",
     "<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>&nbsp;</td><td>&nbsp;</td></tr></table>"},
    {"a cell spanning columns is followed by empty ones",
     "<table><tr><th colspan=\"2\">h</th><td>x</td></tr><tr><td>a</td><td colspan=0>b</td><td>c</td></tr>"
     "<tr><td colspan=3>wide</td></tr></table>",
     "<table><tr><th>h</th><td>&nbsp;</td><td>x</td></tr><tr><td>a</td><td>b</td><td>c</td></tr>"
     "<tr><td>wide</td><td>&nbsp;</td><td>&nbsp;</td></tr></table>"},
};

TEST(Html5Translate, Tables) { runCases(kTables, std::size(kTables)); }

// A row keeps to the run's column limit (-a) and to the 32 columns that
// the help compiler takes: the cells beyond join the last one.
TEST(Html5Translate, RowsKeepToTheColumnLimit) {
    EXPECT_EQ(bodyOf(translate("<table><tr><td>a</td><td>b</td><td>c</td></tr></table>", 2).document),
              "<table><tr><td>a</td><td>b c</td></tr></table>");
    EXPECT_EQ(bodyOf(translate("<table><tr><td colspan=3>a</td><td>b</td></tr><tr><td>c</td></tr></table>", 2).document),
              "<table><tr><td>a b</td><td>&nbsp;</td></tr><tr><td>c</td><td>&nbsp;</td></tr></table>");
    EXPECT_EQ(bodyOf(translate("<table><tr><td>a</td><td>b</td></tr></table>", 0).document), "<p>a</p><p>b</p>");
    std::string row;
    std::string expected;
    for (int k = 1; k <= 40; ++k) {
        row += "<td>" + std::to_string(k) + "</td>";
        if (k <= 31) expected += "<td>" + std::to_string(k) + "</td>";
    }
    expected += "<td>32";
    for (int k = 33; k <= 40; ++k) expected += " " + std::to_string(k);
    expected += "</td>";
    EXPECT_EQ(bodyOf(translate("<table><tr>" + row + "</tr><tr><td>x</td><td>y</td></tr></table>").document),
              "<table><tr>" + expected + "</tr><tr><td>x</td><td>y</td>" + [] {
                  std::string empty;
                  for (int k = 3; k <= 32; ++k) empty += "<td>&nbsp;</td>";
                  return empty;
              }() + "</tr></table>");
}

TEST(Html5Translate, Title) {
    struct TitleCase {
        const char* html;
        const char* title;
    };
    const TitleCase cases[] = {
        {"<title> A  &amp; B </title><h1>H</h1>", "A &amp; B"},
        {"<title></title><body><h2>First <em>one</em></h2><h1>Second</h1>", "First one"},
        {"<p>nothing</p>", "page.html"},
        {"<head><style>x{}</style><title>T</title></head>", "T"},
    };
    for (const TitleCase& c : cases) EXPECT_EQ(titleOf(translate(c.html).document), c.title) << c.html;
}

TEST(Html5Translate, LinesFollowTheSource) {
    Html5Translation t = translate("<p>one\n<b>two</b>\n\n<i>three</i></p>\n<ul>\n<li>x\n</ul>\n");
    ASSERT_FALSE(t.sourceLine.empty());
    std::size_t lines = 0;  // the document ends with a line end
    for (char c : t.document) lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(t.sourceLine.size(), lines);
    // The line that holds "three" maps to line 4 of the source; "x" to line 6.
    std::size_t at = 0;
    unsigned line = 1;
    unsigned threeAt = 0, xAt = 0;
    for (; at < t.document.size(); ++at) {
        if (t.document.compare(at, 5, "three") == 0) threeAt = t.sourceLine[line - 1];
        if (t.document.compare(at, 5, "<li>x") == 0) xAt = t.sourceLine[line - 1];
        if (t.document[at] == '\n') ++line;
    }
    EXPECT_EQ(threeAt, 4u);
    EXPECT_EQ(xAt, 6u);
}

// A paragraph or cell longer than the help compiler takes is cut: at its
// last line break in its second half, else at a sentence's end, else at a
// blank, else where its text has come to; its formatting goes on in the
// next piece, a cell in the same column of a row of its own, and the
// translation's lines keep to the source's.
TEST(Html5Translate, LongParagraphsAreCut) {
    struct Case {
        const char* name;
        std::string html;
        const char* cutAs;  // what stands where the text was cut
    };
    std::string sentences, words, lines, breaks, cell;
    for (int k = 0; k < 3000; ++k) sentences += "Sentence " + std::to_string(k) + " ends here. And on\n";
    for (int k = 0; k < 9000; ++k) words += " w" + std::to_string(k);
    for (int k = 0; k < 5000; ++k) lines += "line " + std::to_string(k) + "\tcode\n";
    for (int k = 0; k < 3000; ++k) breaks += "item line " + std::to_string(k) + ". x<br>";
    const Case cases[] = {
        {"at a sentence's end", "<p align=right><i>" + sentences + "</i></p>", "</i></p><p align=right><i>And"},
        {"at a blank", "<p><a href=#x id=x>" + words + "</a></p>", "</a></p><p><a href=#x>w"},
        {"at a line end of preformatted text", "<pre>" + lines + "</pre>", "</pre>\n<pre>line"},
        {"at a line break", "<ul><li>" + breaks + "</li></ul>", "</li><li>item"},
        {"a cell in a row of its own", "<table><tr><td>a</td><th>" + words + "</th><td>b</td></tr></table>",
         "</th><td>&nbsp;</td></tr><tr><td>&nbsp;</td><th>w"},
        {"where the text has come to", "<p><b>" + std::string(70000, 'x') + "</b></p>", "</b></p><p><b>x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Html5Translation t = translate(c.html);
        const std::string& doc = t.document;
        EXPECT_NE(doc.find(c.cutAs), std::string::npos);
        std::size_t lines = 0;
        for (char ch : doc) lines += ch == '\n' ? 1 : 0;
        EXPECT_EQ(t.sourceLine.size(), lines);
        // Every piece between two end tags of a container is within the
        // limit, those tags and the start tags behind them aside.
        std::size_t from = doc.find("<body>");
        for (std::size_t at = from; (at = doc.find_first_of("<", at + 1)) != std::string::npos;) {
            const std::string_view tag(doc.data() + at, std::min<std::size_t>(6, doc.size() - at));
            if (tag.substr(0, 3) == "</p" || tag.substr(0, 4) == "</li" || tag.substr(0, 4) == "</th" ||
                tag.substr(0, 5) == "</pre") {
                EXPECT_LE(at - from, 29000u + 64);
                from = at;
            }
        }
    }
}

}  // namespace

namespace {

// The pictures of a run, as a table: a source it knows is the picture of
// the key "K" and the source; any other is none, with a warning.
class TablePictures : public Html5Pictures {
public:
    bool picture(std::string_view source, unsigned width, unsigned height, std::string& key,
                 std::string& warning) override {
        asked.push_back(std::string(source) + " " + std::to_string(width) + "x" + std::to_string(height));
        if (source.rfind("known", 0) != 0) {
            warning = "no picture: " + std::string(source);
            return false;
        }
        key = "K" + std::string(source.substr(5));
        return true;
    }
    std::vector<std::string> asked;
};

TEST(Html5Translate, ImagesBecomePicturesOrTheirStandIns) {
    const Case cases[] = {
        {"in running text, a blank on either side", "<p>a <img src=known1 alt=\"one  two\"> b<img src=known2>c",
         "<p>a <img src=K1 alt=one\xA0two> b<img src=K2>c</p>"},
        {"floated by align or by CSS, which decides", "<img src=known1 align=LEFT><img src=known2 style=\"float:right\">"
                                                      "<img src=known3 align=left style=\"color:red; float: none\">",
         "<p><img src=K1 align=left><img src=K2 align=right><img src=K3></p>"},
        {"the hotspot of a link", "<a href=b.html><img src=known1 alt=next></a>",
         "<p><a href=b.html><img src=K1 alt=next></a></p>"},
        {"an alt text the translator's value can hold", "<img src=known1 alt='<a> \"b\" c--d &amp; \xC3\xA9'>",
         "<p><img src=K1 alt=a\xA0" "b\xA0" "c-d\xA0&\xA0\xE9></p>"},
        {"between the blocks of preformatted text", "<pre>one\n<img src=known1>two</pre>",
         "<pre>one</pre><p><img src=K1></p><pre>two</pre>"},
        {"no picture: the stand-in", "<p><img src=gone.png alt=Gone> <a href=b.html><img src=x></a>",
         "<p>[Gone] <a href=b.html>[picture]</a></p>"},
        {"in a table cell, which is no longer empty", "<table><tr><td><img src=known1></td><td>x</td></tr></table>",
         "<table><tr><td><img src=K1></td><td>x</td></tr></table>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TablePictures pictures;
        Html5Options options;
        options.documentName = "page.html";
        options.pictures = &pictures;
        EXPECT_EQ(bodyOf(translateHtml5(c.html, options).document), c.body) << c.html;
    }
    // The whole source, the size the page asks for, and a warning at the
    // image's line, among the other notes in the order of their lines.
    TablePictures pictures;
    Html5Options options;
    options.pictures = &pictures;
    options.outline = true;
    const std::string data = "data:image/png;base64," + std::string(200, 'A');
    const Html5Translation t = translateHtml5(
        "<p>\xE2\x86\x92\n<img src=\"" + data + "\" width=16 height=50%>\n<img src=known7 width=8px>\n\xCE\xB1", options);
    ASSERT_EQ(pictures.asked.size(), 2u);
    EXPECT_EQ(pictures.asked[0], data + " 16x0");
    EXPECT_EQ(pictures.asked[1], "known7 8x0");
    ASSERT_EQ(t.notes.size(), 3u);
    EXPECT_EQ(t.notes[1].message, "no picture: " + data);
    EXPECT_EQ(t.notes[1].line, 2u);
    EXPECT_EQ(t.notes[2].line, 4u);
    EXPECT_EQ(t.outline.pictures, std::vector<std::string>{"K7"});
}

// Documents in the styles of real generators (texinfo, DocBook, Sphinx,
// man2html, gtk-doc, node's documentation, a hand-written page): each
// fixture folder holds in.html and the translation it must give,
// expected.htm, for a document named in.html.
TEST(Html5Translate, GeneratorStyles) {
    namespace fs = std::filesystem;
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(TOPICC_HTML5_FIXTURES)) {
        auto read = [](const fs::path& p) {
            std::ifstream in(p, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            return s.str();
        };
        SCOPED_TRACE(entry.path().filename().string());
        Html5Options options;
        options.documentName = "in.html";
        EXPECT_EQ(translateHtml5(read(entry.path() / "in.html"), options).document, read(entry.path() / "expected.htm"));
        ++seen;
    }
    EXPECT_GE(seen, 7);
}

}  // namespace
