// Tables. An RTF row definition must give the right edge of every cell
// before the first cell is written, but an HTML table only shows its column
// widths once all of its rows have been read. So each table is read twice:
// the measuring pass runs the scanner alone over the whole table and keeps
// the widest cell of every column; the input is then wound back and the
// parse pass reads the table again with the grammar, writing the rows.
#include "tables/tables.hpp"

#include <climits>
#include <iterator>
#include <memory>
#include <new>

#include "codegen/codegen.hpp"
#include "common/utils.hpp"
#include "driver/error.hpp"
#include "driver/main.hpp"
#include "parse/parser.hpp"
#include "scan/fileio.hpp"
#include "scan/scanner.hpp"
#include "settings/sizes.hpp"
#include "text/ftext.hpp"

namespace {

constexpr int kUnseen = -1;    // a column no closed cell has reached yet
constexpr int kNoColumn = -1;  // no cell is open

int saturate(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// ---------------------------------------------------------------------------
// Measuring pass

// The scanner alone: no rule takes the attribute list of a tag over, so it
// is dropped before the next tag's list replaces it.
void scanOnly() {
    freeElementList(elementDaten.list);
    elementDaten.list = nullptr;
    symbol = runScanner().nextSym(ftext, fentity, &elementDaten);
}

// The columns of one table while it is measured. Entries are marked
// unseen as their column is first opened, so a large column limit costs
// no work for the columns that no row reaches.
struct Columns {
    int* width = nullptr;  // SpaltenMax entries: the widest closed cell, or kUnseen
    int limit = 0;         // SpaltenMax, or 0 when it is 0 or less
    int marked = 0;        // entries from here on have not been marked yet
    int open = kNoColumn;  // the column of the open cell
    long long sum = 0;     // the width of the open cell's text so far
};

// The three reports of a table rule for a symbol it does not accept.
struct RuleMessages {
    const char* unterminated;  // fatal: the input ends inside the element
    const char* unknown;       // warning: a tag the scanner does not know
    const char* notAllowed;    // error: any other misplaced symbol
};

constexpr RuleMessages kTableMessages{"unterminated TABLE", "unknown element symbol in <TABLE>",
                                      "element in <TABLE> not allowed"};
constexpr RuleMessages kCaptionMessages{"unterminated CAPTION", "unknown element symbol in <CAPTION>",
                                        "element in <CAPTION> not allowed"};
constexpr RuleMessages kRowMessages{"unterminated TR", "unknown element symbol in <TR>",
                                    "element in <TR> not allowed"};

// The open cell ends: the widest cell of its column wins, and an empty cell
// sets an unseen column to 0.
void closeCell(Columns& c) {
    if (c.open != kNoColumn && c.width[c.open] < c.sum) c.width[c.open] = saturate(c.sum);
}

void openCell(Columns& c) {
    closeCell(c);
    c.open = c.open == kNoColumn ? 0 : c.open + 1;
    if (c.open >= c.limit) fatalError("table too big");
    if (c.open == c.marked) c.width[c.marked++] = kUnseen;
    c.sum = 0;
}

// A caption that comes first is not measured: its symbols are skipped up
// to its end tag, and its text is dropped with the symbol after it.
void skipCaption() {
    while (symbol != SYM_END_CAPTION) {
        if (symbol == SYM_EOF) fatalError(kCaptionMessages.unterminated);
        scanOnly();
    }
    scanOnly();
    runTextBuffers().deleteText(ftext);
}

// Reads from the current symbol to the table's end tag and measures the
// text of every cell; all text of a cell counts as one line, and markup
// adds no width. Returns the column count: the most cells of any row.
int measureColumns(Columns& c) {
    if (symbol == SYM_CAPTION) skipCaption();
    for (;;) {
        switch (symbol) {
        case SYM_TD:
        case SYM_TH:
            openCell(c);
            break;
        case SYM_PCDATA:
            // Line ends are no printed characters, but would be measured as some.
            if (runTextBuffers().replace(ftext, '\n', "") < 0) fatalError("corrupted text");
            c.sum += runTextBuffers().ftextlen(ftext);
            runTextBuffers().deleteText(ftext);
            break;
        case SYM_ENTITY:
            c.sum += entitylen(fentity);
            break;
        case SYM_TR:
            closeCell(c);
            c.open = kNoColumn;
            c.sum = 0;
            break;
        case SYM_EOF:
            fatalError(kTableMessages.unterminated);
        case SYM_END_TABLE: {
            closeCell(c);
            runTextBuffers().deleteText(ftext);
            // Every row opens its columns from the first, so there are no gaps.
            int count = 0;
            while (count < c.marked && c.width[count] != kUnseen) ++count;
            return count;
        }
        default:  // other tags, end tags of cells and rows, unknown tags
            break;
        }
        scanOnly();
    }
}

// Clamps every column to BreiteMax and turns the widths into right edges.
void toRightEdges(int* width, int columns) {
    long long edge = 0;
    for (int k = 0; k < columns; ++k) {
        edge += width[k] < runSizes().BreiteMax ? width[k] : runSizes().BreiteMax;
        width[k] = saturate(edge);
    }
}

// ---------------------------------------------------------------------------
// Winding back

bool hasText(int h) {
    for (const TextPage* p = runTextBuffers().firstPage(h); p != nullptr; p = p->next) {
        if (p->len > 0) return true;
    }
    return false;
}

// What the parse pass must find as the measuring pass found it: the input
// position with the scanner's state, which the scanner's mark keeps (a table
// that begins with text leaves the scanner inside the next tag; an unclosed
// pre changes the preformatted-text flag), the first symbol with its pending attribute list, and the character
// data already collected (the table's first text, or text that an enclosing
// rule skipped), which the measuring pass edits and drops.
struct SavedStart {
    int symbol = SYM_EOF;
    ElementData pending;
    int text = -1;  // a copy of ftext in a spare buffer, or -1 when it was empty
};

SavedStart saveStart() {
    SavedStart s;
    runScanner().mark();
    s.symbol = symbol;
    s.pending = elementDaten;
    elementDaten.list = nullptr;
    if (hasText(ftext)) {
        s.text = runTextBuffers().create();
        if (s.text == -2) fatalError("out of memory");
        if (s.text == -1) fatalError("no free handler");
        if (runTextBuffers().addftext(s.text, ftext) != 0) fatalError("out of memory");
    }
    return s;
}

void restoreStart(const SavedStart& s) {
    runScanner().reset();
    symbol = s.symbol;
    freeElementList(elementDaten.list);
    elementDaten = s.pending;
    if (s.text >= 0) {
        runTextBuffers().deleteText(ftext);
        if (runTextBuffers().addftext(ftext, s.text) != 0) fatalError("out of memory");
        runTextBuffers().deleteAll(s.text);
    }
}

// ---------------------------------------------------------------------------
// Parse pass

// One row of the cell rules' table.

// Skips a symbol that the rule does not accept: the end of the input ends
// the run; a warning or an error names the line of the symbol behind it.
void reject(const RuleMessages& m) {
    if (symbol == SYM_EOF) fatalError(m.unterminated);
    const bool unknown = symbol == SYM_UNKNOWN;
    advance();
    if (unknown)
        warning(m.unknown);
    else
        error(m.notAllowed);
}

struct CellRule {
    int endSymbol;                       // the cell's own end tag
    void (CodeGen::*begin)(ElementEntry* list);  // code generator at the start tag
    void (CodeGen::*end)();                      // code generator at the end
    RuleMessages messages;
};

enum CellKind { kTh, kTd, kCellKinds };

constexpr CellRule kCellRules[] = {
    /* kTh */ {SYM_END_TH, &CodeGen::cgBeginTh, &CodeGen::cgEndTh,
               {"unterminated TH", "unknown element symbol in <TH>", "element in <TH> not allowed"}},
    /* kTd */ {SYM_END_TD, &CodeGen::cgBeginTd, &CodeGen::cgEndTd,
               {"unterminated TD", "unknown element symbol in <TD>", "element in <TD> not allowed"}},
};
static_assert(std::size(kCellRules) == kCellKinds, "one rule per cell kind");
static_assert(kCellRules[kTh].endSymbol == SYM_END_TH && kCellRules[kTd].endSymbol == SYM_END_TD,
              "rows in the order of the kinds");

// Symbols that end a cell without its end tag; the row or table rule takes them.
bool endsCell(int sym) {
    return sym == SYM_TR || sym == SYM_END_TR || sym == SYM_TH || sym == SYM_TD ||
           sym == SYM_END_TABLE;
}

// cell -> { text } [</th> | </td>]; a cell holds text-level content only,
// so a table inside a cell is rejected tag by tag.
void cell(const CellRule& rule) {
    (runCodeGen().*rule.begin)(para_ptr);
    for (;;) {
        if (symbol == rule.endSymbol) {
            advance();
            break;
        }
        if (endsCell(symbol)) break;
        if (isTextSymbol(symbol)) {
            text();
        } else {
            reject(rule.messages);
        }
    }
    (runCodeGen().*rule.end)();
}

// th -> <th> { text } [</th>]
void th() { cell(kCellRules[kTh]); }

// td -> <td> { text } [</td>]
void td() { cell(kCellRules[kTd]); }

// tr -> [<tr>] { <th> th | <td> td } [</tr>]; a row also ends at the next
// row's start tag and at the table's end tag, which stay for the table rule.
void tr() {
    runCodeGen().cgBeginTr(para_ptr);
    while (symbol != SYM_END_TABLE && symbol != SYM_TR) {
        if (symbol == SYM_END_TR) {
            advance();
            break;
        }
        if (symbol == SYM_TH) {
            advance();
            th();
        } else if (symbol == SYM_TD) {
            advance();
            td();
        } else {
            reject(kRowMessages);
        }
    }
    runCodeGen().cgEndTr();
}

// caption -> <caption> { text | heading } </caption>
void caption() {
    runCodeGen().cgBeginCaption(para_ptr);
    for (;;) {
        if (isTextSymbol(symbol)) {
            text();
        } else if (isHeadingSymbol(symbol)) {
            heading();
        } else if (symbol == SYM_END_CAPTION) {
            advance();
            runCodeGen().cgEndCaption();
            return;
        } else {
            reject(kCaptionMessages);
        }
    }
}

}  // namespace

// table -> <table> [<caption> caption] [tr] { <tr> tr } </table>
void table() {
    // The column table lives for this table only.
    const int SpaltenMax = runDocument().SpaltenMax;
    const int limit = SpaltenMax > 0 ? SpaltenMax : 0;
    std::unique_ptr<int[]> width;
    if (limit > 0) {
        width.reset(new (std::nothrow) int[static_cast<std::size_t>(limit)]);
        if (!width) fatalError("Out of memory!");
    }

    SavedStart start = saveStart();
    Columns columns;
    columns.width = width.get();
    columns.limit = limit;
    const int count = measureColumns(columns);
    toRightEdges(width.get(), count);
    runCodeGen().cgBeginTable(width.get(), count, para_ptr);

    restoreStart(start);
    freeElementList(para_ptr);
    para_ptr = nullptr;

    if (symbol == SYM_CAPTION) {
        advance();
        caption();
    }
    // Cells before any row tag form the first row, without row attributes.
    if (symbol == SYM_TD || symbol == SYM_TH) tr();
    while (symbol != SYM_END_TABLE) {
        if (symbol == SYM_TR) {
            advance();
            tr();
        } else {
            reject(kTableMessages);
        }
    }
    advance();
    runCodeGen().cgEndTable();
}

int entitylen(std::string_view entityName) {
    const char first = entityName.empty() ? '\0' : entityName.front();
    if (first == 'A' || first == 'O' || first == 'U') return 140;
    if (first == 'a') return 90;
    return 100;  // like a digit
}
