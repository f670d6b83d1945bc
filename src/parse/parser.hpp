// The parser: a recursive-descent recogniser over element symbols, one rule
// per element, calling the code generator at the start and end of each.
// The table rule and its row and cell rules are rules of the parser too
// (tables/tables.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "codegen/codegen.hpp"
#include "common/text.hpp"
#include "common/types.hpp"
#include "diagnostics/error.hpp"
#include "scan/defs.hpp"
#include "scan/scanner.hpp"
#include "settings/sizes.hpp"
#include "text/ftext.hpp"

bool isTextSymbol(int sym);     // SYM_PCDATA .. SYM_CITE, SYM_A, SYM_IMG, SYM_VAR
bool isHeadingSymbol(int sym);  // SYM_H1 .. SYM_H6
bool isBlockSymbol(int sym);    // SYM_P, SYM_UL, SYM_OL, SYM_DL, SYM_PRE, SYM_BLOCKQUOTE, SYM_TABLE

class Parser {
public:
    Parser(Scanner& scanner, CodeGen& codegen, TextBuffers& buffers, Diagnostics& diag, const Sizes& sizes,
           const DocumentNames& names);
    ~Parser();  // releases the attribute lists it still holds
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parses the whole document and writes the RTF; returns when it is complete.
    void beginParser();
    void copyPara();
    // The advance step: copyPara, then the next symbol.
    void advance();

    // The character routines: each hands the current character data or
    // entity to the code generator; the caller advances afterwards, because
    // the next scan adds to ftext and overwrites fentity.
    void pcdata();
    void entity();
    void pcdata_in_pre();
    void entity_in_pre();
    void pcdata_in_title();
    void entity_in_title();

    // Whether a rule's report names the line of the skipped symbol or that of the next one.
    enum class Moment : unsigned char {
        BeforeAdvance,  // reported while the skipped symbol is current
        AfterAdvance,   // reported once the following symbol has been read
    };
    // What a rule reports for a symbol it does not accept.
    struct RuleMessages {
        std::string_view fatal;    // the input ends inside the element
        std::string_view warning;  // a tag the scanner does not know
        std::string_view error;    // any other symbol
        Moment warningMoment;
        Moment errorMoment;
    };
    struct ElementRule;  // a row of the element rules (parser.cpp)
    struct EmptyRule;    // a row of the empty elements (parser.cpp)
    struct CellRule;     // a row of the cell rules (tables.cpp)

    int symbol = SYM_EOF;             // the current symbol, not yet consumed
    int ftext = -1;                   // the character-data buffer
    Text<80> fentity;                 // the entity name of the last SYM_ENTITY
    ElementData elementDaten;         // the scanner's tag record (the pending list)
    ElementEntry* para_ptr = nullptr;  // the attribute list of the tag last consumed

private:
    enum class HeadResult : unsigned char;
    enum class RecoveryPoint : unsigned char;
    struct Columns;     // the columns of a table while it is measured (tables.cpp)
    struct SavedStart;  // where the parse pass of a table starts (tables.cpp)

    // The advance step's symbols that the scanner reads its own way.
    __attribute__((noinline)) void advancePlain();
    void handOnText(void (CodeGen::*lent)(std::string_view), void (CodeGen::*buffered)(int));
    // Skips the current symbol, which the rule does not accept, with its report.
    void reject(const RuleMessages& messages);
    void runRule(const ElementRule& r);
    // The loop of the element rule in row id of the rules, and its step for a
    // symbol of the content (parser.cpp). Out of line wherever it is called
    // directly, so that no member step takes a copy of a loop into it.
    template <std::size_t id>
    __attribute__((noinline)) void ruleLoop();
    template <std::size_t id>
    void member();
    using RuleLoop = void (Parser::*)();
    template <std::size_t... ids>
    static constexpr std::array<RuleLoop, sizeof...(ids)> ruleLoops(std::index_sequence<ids...>);
    struct RuleLoops;                    // one loop per row, in the rows' order (parser.cpp)
    static const RuleLoops kRuleLoops;
    void runEmpty(const EmptyRule& r);

    HeadResult html();
    HeadResult head();
    void title();
    void body();
    void ul();
    void ol();
    void li();
    void dl();
    void dt();
    void dd();
    void blockquote();
    void pre();
    void address();
    void h1();
    void h2();
    void h3();
    void h4();
    void h5();
    void h6();
    void p();
    void em();
    void strong();
    void cite();
    void code();
    void var();
    void tt();
    void b();
    void i();
    void emc();
    void a();
    void br();
    void img();
    void hr();
    void list();
    void block();
    void phrase();
    void font();
    void text();
    void heading();

    // The table rule (tables.cpp).
    void table();
    void tr();
    void th();
    void td();
    void cell(const CellRule& rule);
    void caption();
    void scanOnly();
    void skipCaption();
    int measureColumns(Columns& c);
    void saveStart(SavedStart& s);
    void restoreStart(SavedStart& s);

    Scanner& scanner_;
    CodeGen& cg_;
    TextBuffers& buffers_;
    Diagnostics& diag_;
    const Sizes& sizes_;
    const DocumentNames& names_;

    // Each frame flag is cleared once its routine has run, so that
    // re-entering html and head after a recovery calls none of them twice.
    char beginHtmlFlag = 1;
    char endHtmlFlag = 1;
    char beginHeadFlag = 1;
    char endHeadFlag = 1;
    RecoveryPoint label;  // the latest recovery point
    int nesting = 0;      // the elements open at the moment
};
