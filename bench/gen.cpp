// Benchmark document generator: writes one large HTML document that stays
// inside the vocabulary that topicc converts without a report, with CR LF
// line ends. The output depends only on the requested kind and size, so
// every run of the benchmark converts the same bytes.
//
//   topicc_bench_gen [-l] SIZE FILE   SIZE in bytes, or with the suffix K or M
//                                     (KiB, MiB); the document ends at the
//                                     first section boundary at or past SIZE.
//
// The manual (the default) is one title, then numbered sections. Every
// section has a heading with an anchor name and paragraphs with character
// formatting, entities and links to earlier anchors; the sections take turns
// at holding nested bulleted and numbered lists, definition lists, block
// quotes, preformatted blocks with tabs, rules and tables with captions.
//
// With -l the document is mostly links: every section is a heading with an
// anchor name, a paragraph and a list in which most pieces are links, to the
// anchors of this document, to other files of the help project and to
// anchors in them. The files that the links name are written beside FILE,
// so that every link resolves: topic00.htm to topic63.htm, sub/page00.htm to
// sub/page15.htm and chapter00.html to chapter07.html (a long extension that
// a link names by its long form, found under its short one).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Words of the running text.
constexpr const char* kWords[] = {
    "help",    "topic",    "window",   "jump",     "index",   "keyword", "project",
    "compile", "context",  "string",   "label",    "anchor",  "section", "chapter",
    "table",   "column",   "caption",  "heading",  "list",    "item",    "term",
    "quote",   "font",     "size",     "colour",   "indent",  "tab",     "rule",
    "text",    "word",     "line",     "page",     "file",    "name",    "path",
    "value",   "setting",  "option",   "manual",   "reader",  "writer",  "scanner",
    "parser",  "symbol",   "element",  "attribute", "entity", "buffer",  "output",
    "input",   "document", "paragraph", "format",  "bold",    "italic",  "example",
    "program", "command",  "dialog",   "button",   "menu",    "screen",  "printer",
    "device",
};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
static_assert(kWordCount == 64, "the word choice masks with 63");

// The named entities that the converter knows, all of them in turn.
constexpr const char* kEntities[] = {
    "szlig",  "sect",   "lt",    "gt",     "amp",    "auml",   "Auml",   "ouml",
    "Ouml",   "uuml",   "Uuml",  "copy",   "nbsp",   "egrave", "eacute", "ecirc",
    "agrave", "aacute", "acirc", "ograve", "oacute", "ocirc",  "ccedil", "aring",
};
static_assert(sizeof kEntities / sizeof kEntities[0] == 24, "the entity table has 24 names");

// The character-formatting elements; emc takes a colour number.
constexpr const char* kFormats[] = {"b", "i", "tt", "em", "strong", "code", "var", "cite", "emc"};
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];
static_assert(kFormatCount == 9, "nine character formats");

// A fixed-seed generator: the document must be the same on every machine.
std::uint32_t rngState = 0x2545F491u;
std::uint32_t nextRandom() {
    std::uint32_t x = rngState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rngState = x;
    return x;
}
int pick(int n) { return static_cast<int>(nextRandom() % static_cast<std::uint32_t>(n)); }

std::string out;       // the document not yet written
std::FILE* file = nullptr;
long long written = 0;  // bytes handed to the file so far
int entityTurn = 0;
int formatTurn = 0;

void flushOut() {
    if (out.size() < (1u << 16)) return;
    if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) {
        std::perror("topicc_bench_gen");
        std::exit(1);
    }
    written += static_cast<long long>(out.size());
    out.clear();
}

void put(const char* s) { out += s; }
void put(const std::string& s) { out += s; }
void putNumber(long long n) { out += std::to_string(n); }
void lineEnd() { out += "\r\n"; }
void word() { out += kWords[pick(kWordCount)]; }

void entity() {
    out += '&';
    out += kEntities[entityTurn];
    out += ';';
    entityTurn = (entityTurn + 1) % 24;
}

// A few words of plain text, separated by blanks.
void words(int n) {
    for (int i = 0; i < n; ++i) {
        if (i > 0) out += ' ';
        word();
    }
}

// One formatted phrase; emc holds character data and entities only.
void formatted() {
    const char* tag = kFormats[formatTurn];
    formatTurn = (formatTurn + 1) % kFormatCount;
    out += '<';
    out += tag;
    if (std::strcmp(tag, "emc") == 0) {
        put(" color=");
        putNumber(pick(16));
    }
    out += '>';
    words(1 + pick(3));
    out += "</";
    out += tag;
    out += '>';
}

// A link to the anchor of an earlier (or this) section.
void link(long long section) {
    long long target = section == 0 ? 0 : static_cast<long long>(nextRandom() % static_cast<std::uint32_t>(section + 1));
    put("<a href=\"#s");
    putNumber(target);
    put("\">");
    words(2);
    put(" ");
    putNumber(target);
    put("</a>");
}

// Running text of about `lines` lines, each ending in CR LF.
void runningText(long long section, int lines, bool links) {
    for (int l = 0; l < lines; ++l) {
        int pieces = 6 + pick(5);
        for (int p = 0; p < pieces; ++p) {
            if (p > 0) out += ' ';
            int kind = pick(10);
            if (kind < 5) {
                words(1 + pick(3));
            } else if (kind < 8) {
                formatted();
            } else if (kind == 8) {
                word();
                out += ' ';
                entity();
            } else if (links) {
                link(section);
            } else {
                word();
            }
        }
        out += l + 1 < lines ? "," : ".";
        lineEnd();
    }
}

void paragraph(long long section) {
    put("<p>");
    runningText(section, 2 + pick(4), true);
    put("</p>");
    lineEnd();
}

// A bulleted or numbered list with a nested list of the other kind.
void list(long long section, const char* outer, const char* inner) {
    put("<");
    put(outer);
    put(">");
    lineEnd();
    int items = 3 + pick(3);
    for (int i = 0; i < items; ++i) {
        put("<li>");
        runningText(section, 1, i == 0);
        if (i == 1) {
            put("<");
            put(inner);
            put(">");
            lineEnd();
            for (int j = 0; j < 3; ++j) {
                put("<li>");
                runningText(section, 1, false);
            }
            put("</");
            put(inner);
            put(">");
            lineEnd();
        }
    }
    put("</");
    put(outer);
    put(">");
    lineEnd();
}

void definitionList(long long section) {
    put(section % 8 == 2 ? "<dl compact>" : "<dl>");
    lineEnd();
    for (int i = 0; i < 3; ++i) {
        put("<dt>");
        words(1 + pick(2));
        lineEnd();
        put("<dd>");
        runningText(section, 1 + pick(2), false);
    }
    put("</dl>");
    lineEnd();
}

void blockquote(long long section) {
    put("<blockquote>");
    lineEnd();
    paragraph(section);
    put("</blockquote>");
    lineEnd();
}

// Preformatted lines with tabs between their columns.
void preformatted() {
    put("<pre>");
    lineEnd();
    int lines = 3 + pick(4);
    for (int l = 0; l < lines; ++l) {
        word();
        out += '\t';
        word();
        out += "\t&lt;";
        word();
        out += "&gt;\t";
        putNumber(pick(1000));
        out += " &amp; ";
        word();
        lineEnd();
    }
    put("</pre>");
    lineEnd();
}

void table(long long section) {
    int columns = 2 + pick(3);
    int rows = 2 + pick(3);
    put("<table>");
    lineEnd();
    put("<caption>Table ");
    putNumber(section);
    put(" ");
    words(2);
    put("</caption>");
    lineEnd();
    put("<tr>");
    for (int c = 0; c < columns; ++c) {
        put("<th>");
        word();
    }
    put("</tr>");
    lineEnd();
    for (int r = 0; r < rows; ++r) {
        put("<tr>");
        for (int c = 0; c < columns; ++c) {
            put("<td>");
            if (pick(4) == 0) {
                formatted();
            } else {
                words(1 + pick(3));
            }
            if (pick(6) == 0) {
                out += ' ';
                entity();
            }
            put("</td>");
        }
        put("</tr>");
        lineEnd();
    }
    put("</table>");
    lineEnd();
}

void heading(int level, long long section, bool anchor) {
    std::string h = "h" + std::to_string(level);
    put("<" + h + ">");
    if (anchor) {
        put("<a name=s");
        putNumber(section);
        put(">");
    }
    put("Section ");
    putNumber(section);
    out += ' ';
    words(2);
    if (anchor) put("</a>");
    put("</" + h + ">");
    lineEnd();
}

void section(long long n) {
    heading(2, n, true);
    paragraph(n);
    switch (n % 4) {
        case 0: list(n, "ul", "ol"); break;
        case 1: list(n, "ol", "ul"); break;
        case 2: definitionList(n); break;
        default: blockquote(n); break;
    }
    paragraph(n);
    if (n % 3 == 0) preformatted();
    if (n % 3 == 1) table(n);
    if (n % 2 == 1) {
        heading(3 + static_cast<int>((n / 2) % 4), n, false);
        paragraph(n);
    }
    if (n % 5 == 4) {
        put("<hr>");
        lineEnd();
    }
}

// The files beside the document that the links of the links document name.
constexpr int kTopicFiles = 64;    // topicNN.htm
constexpr int kPageFiles = 16;     // sub/pageNN.htm
constexpr int kChapterFiles = 8;   // chapterNN.html

std::string twoDigits(int n) {
    char digits[3] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10), '\0'};
    return digits;
}

// The target of one link of the links document: mostly files of the
// project, some with an anchor, and anchors of this document.
std::string linkTarget(long long section) {
    int kind = pick(20);
    std::string anchor = "#s" + std::to_string(pick(100));
    if (kind < 6) return "topic" + twoDigits(pick(kTopicFiles)) + ".htm";
    if (kind < 10) return "topic" + twoDigits(pick(kTopicFiles)) + ".htm" + anchor;
    if (kind < 14) return "#s" + std::to_string(nextRandom() % static_cast<std::uint32_t>(section + 1));
    if (kind < 16) return "sub/page" + twoDigits(pick(kPageFiles)) + ".htm";
    if (kind == 16) return "sub/page" + twoDigits(pick(kPageFiles)) + ".htm" + anchor;
    if (kind == 17) return "chapter" + twoDigits(pick(kChapterFiles)) + ".html#intro";
    if (kind == 18) return "./topic" + twoDigits(pick(kTopicFiles)) + ".htm";
    return "sub/./page" + twoDigits(pick(kPageFiles)) + ".htm" + anchor;
}

void linkTo(long long section) {
    put("<a href=\"");
    put(linkTarget(section));
    put("\">");
    words(1 + pick(3));
    put("</a>");
}

// A line of pieces of which most are links.
void linkLine(long long section, int pieces) {
    for (int p = 0; p < pieces; ++p) {
        if (p > 0) out += ' ';
        int kind = pick(10);
        if (kind < 7) {
            linkTo(section);
        } else if (kind < 9) {
            words(1 + pick(2));
        } else {
            formatted();
        }
    }
}

void linkSection(long long n) {
    heading(2, n, true);
    put("<p>");
    int lines = 2 + pick(3);
    for (int l = 0; l < lines; ++l) {
        linkLine(n, 4 + pick(4));
        out += l + 1 < lines ? "," : ".";
        lineEnd();
    }
    put("</p>");
    lineEnd();
    put("<ul>");
    lineEnd();
    int items = 4 + pick(5);
    for (int i = 0; i < items; ++i) {
        put("<li>");
        linkLine(n, 1 + pick(3));
        lineEnd();
    }
    put("</ul>");
    lineEnd();
}

// Writes one small document that the links document links to.
bool writeTarget(const std::string& file, const std::string& title) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) {
        std::perror(file.c_str());
        return false;
    }
    std::string text = "<html>\r\n<head>\r\n<title>" + title + "</title>\r\n</head>\r\n<body>\r\n<h1><a name=intro>" +
                       title + "</a></h1>\r\n<p>A target of the links document.</p>\r\n</body>\r\n</html>\r\n";
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) {
        std::perror(file.c_str());
        return false;
    }
    return true;
}

// The files that linkTarget names, in the directory of the document.
bool writeTargets(const std::string& document) {
    std::size_t slash = document.rfind('/');
    std::string dir = slash == std::string::npos ? "" : document.substr(0, slash + 1);
    bool ok = true;
    for (int i = 0; i < kTopicFiles && ok; ++i) ok = writeTarget(dir + "topic" + twoDigits(i) + ".htm", "Topic " + twoDigits(i));
    if (ok && ::mkdir((dir + "sub").c_str(), 0777) != 0 && errno != EEXIST) {
        std::perror((dir + "sub").c_str());
        return false;
    }
    for (int i = 0; i < kPageFiles && ok; ++i) ok = writeTarget(dir + "sub/page" + twoDigits(i) + ".htm", "Page " + twoDigits(i));
    for (int i = 0; i < kChapterFiles && ok; ++i) {
        ok = writeTarget(dir + "chapter" + twoDigits(i) + ".html", "Chapter " + twoDigits(i));
    }
    return ok;
}

long long parseSize(const char* s) {
    char* end = nullptr;
    long long n = std::strtoll(s, &end, 10);
    if (end == s || n <= 0) return -1;
    if (*end == 'K' || *end == 'k') {
        n <<= 10;
        ++end;
    } else if (*end == 'M' || *end == 'm') {
        n <<= 20;
        ++end;
    }
    return *end == '\0' ? n : -1;
}

}  // namespace

int main(int argc, char** argv) {
    bool links = argc == 4 && std::strcmp(argv[1], "-l") == 0;
    int arg = links ? 2 : 1;
    long long size = argc == arg + 2 ? parseSize(argv[arg]) : -1;
    if (size < 0) {
        std::fprintf(stderr, "usage: %s [-l] SIZE[K|M] FILE\n", argv[0]);
        return 2;
    }
    const char* document = argv[arg + 1];
    if (links && !writeTargets(document)) return 1;
    file = std::fopen(document, "wb");
    if (file == nullptr) {
        std::perror(document);
        return 1;
    }

    put("<html>");
    lineEnd();
    put("<head>");
    lineEnd();
    put(links ? "<title>Benchmark links &auml; " : "<title>Benchmark manual &auml; ");
    putNumber(size);
    put(" bytes</title>");
    lineEnd();
    put("</head>");
    lineEnd();
    put("<body>");
    lineEnd();
    put(links ? "<h1>Benchmark links</h1>" : "<h1>Benchmark manual</h1>");
    lineEnd();

    const std::string closing = "</body>\r\n</html>\r\n";
    for (long long n = 0; written + static_cast<long long>(out.size() + closing.size()) < size; ++n) {
        if (links) {
            linkSection(n);
        } else {
            section(n);
        }
        flushOut();
    }
    put(closing);

    if (std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::perror(document);
        return 1;
    }
    return 0;
}
