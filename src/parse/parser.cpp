// The parser: one rule per element over the scanner's symbols. Each element
// rule calls its begin routine of the code generator, hands its content to
// sub-rules symbol by symbol, and calls its end routine; faults are reported
// and the offending symbol skipped, so the run goes on behind it.
//
// The element rules that loop over content are rows of one table (kRules)
// run by one routine (runRule); the empty elements br, img and hr are rows
// of a second, smaller table. The named rules are thin entries into them.
#include "parse/parser.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

// ---------------------------------------------------------------------------
// Symbol classes and content models

constexpr bool textSymbol(int s) {
    return (s >= SYM_PCDATA && s <= SYM_CITE) || s == SYM_A || s == SYM_IMG || s == SYM_VAR;
}
constexpr bool headingSymbol(int s) { return s >= SYM_H1 && s <= SYM_H6; }
constexpr bool blockSymbol(int s) {
    return s == SYM_P || s == SYM_UL || s == SYM_OL || s == SYM_DL || s == SYM_PRE ||
           s == SYM_BLOCKQUOTE || s == SYM_TABLE;
}

// What a rule hands to a sub-rule. The sub-rule for each symbol is fixed
// (see member), so a content model only says which symbols are admitted.
constexpr bool nothing(int) { return false; }
constexpr bool characterData(int s) { return s == SYM_PCDATA || s == SYM_ENTITY; }
constexpr bool runningText(int s) { return textSymbol(s); }
// The body and a block quote: everything a document's body may hold.
constexpr bool bodyContent(int s) {
    return headingSymbol(s) || textSymbol(s) || blockSymbol(s) || s == SYM_HR ||
           s == SYM_ADDRESS;
}
// ul and ol: items, nested lists, other blocks and loose text.
constexpr bool listContent(int s) { return s == SYM_LI || blockSymbol(s) || textSymbol(s); }
// dl: terms, descriptions and blocks, but no loose text.
constexpr bool definitionContent(int s) { return s == SYM_DT || s == SYM_DD || blockSymbol(s); }
// pre: character data, rules, breaks, anchors and nested blocks; no formatting.
constexpr bool preContent(int s) {
    return characterData(s) || s == SYM_HR || s == SYM_BR || s == SYM_A || blockSymbol(s);
}
constexpr bool addressContent(int s) { return textSymbol(s) || s == SYM_P; }
// An anchor may enclose whole headings.
constexpr bool anchorContent(int s) { return headingSymbol(s) || textSymbol(s); }

// Symbols that end an element without being consumed; the caller deals with them.
constexpr bool endOfInput(int s) { return s == SYM_EOF; }
// A list item ends at the next item, at the list's end and at any block.
constexpr bool itemClosers(int s) {
    return s == SYM_LI || s == SYM_END_UL || s == SYM_END_OL || blockSymbol(s);
}
// A term or description ends at the next term or description, at the list's end and at any block.
constexpr bool definitionClosers(int s) {
    return s == SYM_DT || s == SYM_DD || s == SYM_END_DL || blockSymbol(s);
}
// A paragraph ends at anything that is not running text, the end of the input included.
constexpr bool notRunningText(int s) { return !textSymbol(s); }

// The symbols that member() knows how to parse; every content model stays inside it.
constexpr bool memberSymbol(int s) {
    return bodyContent(s) || s == SYM_LI || s == SYM_DT || s == SYM_DD;
}

// ---------------------------------------------------------------------------
// The element rules with content

using BeginRoutine = void (CodeGen::*)(ElementEntry*);
// A begin routine of the frame, which takes no attribute list.
using PlainBeginRoutine = void (CodeGen::*)();
using EndRoutine = void (CodeGen::*)();
// An end routine that is told whether white space followed the end tag.
using SpacedEndRoutine = void (CodeGen::*)(bool spaceBehind);
using CharRoutine = void (Parser::*)();
using SymbolTest = bool (*)(int);
using Moment = Parser::Moment;
using RuleMessages = Parser::RuleMessages;

// How a rule consumes its end tag.
enum class EndStep : unsigned char {
    Advance,   // the advance step: the symbol behind the end tag becomes current
    TakeOver,  // copyPara alone: nothing behind the end tag is read
};

constexpr int kNoSymbol = -1;

enum RuleId : unsigned char {
    R_TITLE, R_BODY,
    R_UL, R_OL, R_LI, R_DL, R_DT, R_DD, R_BLOCKQUOTE, R_PRE, R_ADDRESS,
    R_H1, R_H2, R_H3, R_H4, R_H5, R_H6,
    R_P,
    R_EM, R_STRONG, R_CITE, R_CODE, R_VAR, R_TT, R_B, R_I, R_EMC,
    R_A,
    R_COUNT
};

}  // namespace

struct Parser::ElementRule {
    RuleId id;
    int start;                      // the start tag that leads to the rule
    int end;                        // the rule's own end tag
    int otherEnd;                   // a second end tag that ends it the same way, or kNoSymbol
    EndStep endStep;
    SymbolTest accepts;             // content, handed to a sub-rule
    SymbolTest closes;              // implicit ends, left for the caller
    CharRoutine pcdataRoutine;      // where character data goes
    CharRoutine entityRoutine;      // where entities go
    BeginRoutine begin;
    PlainBeginRoutine beginPlain;   // instead of begin, where set
    EndRoutine finish;
    SpacedEndRoutine finishSpaced;  // instead of finish, where set
    RuleMessages messages;          // the fatal text at the end of the input, the warning, the error
};

namespace {

using ElementRule = Parser::ElementRule;

// A rule of running text, its reports made after the advance.
constexpr ElementRule rule(RuleId id, int start, int end, SymbolTest accepts, SymbolTest closes,
                           BeginRoutine begin, EndRoutine finish, std::string_view fatal,
                           std::string_view warning, std::string_view error) {
    return ElementRule{id, start, end, kNoSymbol, EndStep::Advance, accepts, closes,
                       &Parser::pcdata, &Parser::entity, begin, nullptr, finish, nullptr,
                       RuleMessages{fatal, warning, error, Moment::AfterAdvance, Moment::AfterAdvance}};
}

// A rule of running text whose end writes what stands for the white space
// behind its end tag (links and coloured text).
constexpr ElementRule spacedRule(RuleId id, int start, int end, SymbolTest accepts, BeginRoutine begin,
                                 SpacedEndRoutine finish, std::string_view fatal, std::string_view warning,
                                 std::string_view error) {
    ElementRule r = rule(id, start, end, accepts, nothing, begin, nullptr, fatal, warning, error);
    r.finishSpaced = finish;
    return r;
}

// The title collects its text for the title footnotes; its warning is
// reported after the advance, its error before.
constexpr ElementRule titleRule() {
    ElementRule r = rule(R_TITLE, SYM_TITLE, SYM_END_TITLE, characterData, nothing, nullptr,
                         &CodeGen::cgEndTitle, "unterminated title", "unknown element symbol in <title>",
                         "element in <title> not allowed");
    r.beginPlain = &CodeGen::cgBeginTitle;
    r.pcdataRoutine = &Parser::pcdata_in_title;
    r.entityRoutine = &Parser::entity_in_title;
    r.messages.errorMoment = Moment::BeforeAdvance;
    return r;
}

// The body ends at </body> or </html>, or at the end of the input; its end tag
// is taken over without reading on, so whatever follows it is never scanned.
// Both its reports name the line of the skipped symbol.
constexpr ElementRule bodyRule() {
    ElementRule r = rule(R_BODY, SYM_BODY, SYM_END_BODY, bodyContent, endOfInput, nullptr,
                         &CodeGen::cgEndBody, "", "unknown element symbol in <body>",
                         "element in <body> not allowed");
    r.beginPlain = &CodeGen::cgBeginBody;
    r.otherEnd = SYM_END_HTML;
    r.endStep = EndStep::TakeOver;
    r.messages.warningMoment = Moment::BeforeAdvance;
    r.messages.errorMoment = Moment::BeforeAdvance;
    return r;
}

// Preformatted text hands its own character data to the preformatted routines.
constexpr ElementRule preRule() {
    ElementRule r = rule(R_PRE, SYM_PRE, SYM_END_PRE, preContent, nothing, &CodeGen::cgBeginPre,
                         &CodeGen::cgEndPre, "unterminated PRE", "unknown element symbol in <PRE>",
                         "element in <PRE> not allowed");
    r.pcdataRoutine = &Parser::pcdata_in_pre;
    r.entityRoutine = &Parser::entity_in_pre;
    return r;
}

constexpr ElementRule kRules[] = {
    titleRule(),
    bodyRule(),
    rule(R_UL, SYM_UL, SYM_END_UL, listContent, nothing, &CodeGen::cgBeginUl, &CodeGen::cgEndUl,
         "unterminated UL", "unknown element symbol in <UL>", "element in <UL> not allowed"),
    rule(R_OL, SYM_OL, SYM_END_OL, listContent, nothing, &CodeGen::cgBeginOl, &CodeGen::cgEndOl,
         "unterminated OL", "unknown element symbol in <OL>", "element in <OL> not allowed"),
    rule(R_LI, SYM_LI, SYM_END_LI, runningText, itemClosers, &CodeGen::cgBeginLi, &CodeGen::cgEndLi,
         "unterminated li", "unknown element symbol in <LI>", "element in <LI> not allowed"),
    rule(R_DL, SYM_DL, SYM_END_DL, definitionContent, nothing, &CodeGen::cgBeginDl, &CodeGen::cgEndDl,
         "unterminated DL", "unknown element symbol in <DL>", "element in <DL> not allowed"),
    rule(R_DT, SYM_DT, SYM_END_DT, runningText, definitionClosers, &CodeGen::cgBeginDt, &CodeGen::cgEndDt,
         "unterminated DT", "unknown element symbol in <DT>", "element in <DT> not allowed"),
    rule(R_DD, SYM_DD, SYM_END_DD, runningText, definitionClosers, &CodeGen::cgBeginDd, &CodeGen::cgEndDd,
         "unterminated DD", "unknown element symbol in <DD>", "element in <DD> not allowed"),
    rule(R_BLOCKQUOTE, SYM_BLOCKQUOTE, SYM_END_BLOCKQUOTE, bodyContent, nothing,
         &CodeGen::cgBeginBlockquote, &CodeGen::cgEndBlockquote, "unterminated BLOCKQUOTE",
         "unknown element symbol in <BLOCKQUOTE>", "element in <BLOCKQUOTE> not allowed"),
    preRule(),
    rule(R_ADDRESS, SYM_ADDRESS, SYM_END_ADDRESS, addressContent, nothing, &CodeGen::cgBeginAddress,
         &CodeGen::cgEndAddress, "unterminated ADDRESS", "unknown element symbol in <ADDRESS>",
         "element in <ADDRESS> not allowed"),
    // Headings: closed only by their own end tag.
    rule(R_H1, SYM_H1, SYM_END_H1, runningText, nothing, &CodeGen::cgBeginH1, &CodeGen::cgEndH1,
         "unterminated H1", "unknown element symbol in <h1>", "element in <h1> not allowed"),
    rule(R_H2, SYM_H2, SYM_END_H2, runningText, nothing, &CodeGen::cgBeginH2, &CodeGen::cgEndH2,
         "unterminated H2", "unknown element symbol in <h2>", "element in <h2> not allowed"),
    rule(R_H3, SYM_H3, SYM_END_H3, runningText, nothing, &CodeGen::cgBeginH3, &CodeGen::cgEndH3,
         "unterminated H3", "unknown element symbol in <h3>", "element in <h3> not allowed"),
    rule(R_H4, SYM_H4, SYM_END_H4, runningText, nothing, &CodeGen::cgBeginH4, &CodeGen::cgEndH4,
         "unterminated H4", "unknown element symbol in <h4>", "element in <h4> not allowed"),
    rule(R_H5, SYM_H5, SYM_END_H5, runningText, nothing, &CodeGen::cgBeginH5, &CodeGen::cgEndH5,
         "unterminated H5", "unknown element symbol in <h5>", "element in <h5> not allowed"),
    rule(R_H6, SYM_H6, SYM_END_H6, runningText, nothing, &CodeGen::cgBeginH6, &CodeGen::cgEndH6,
         "unterminated H6", "unknown element symbol in <h6>", "element in <h6> not allowed"),
    // A paragraph ends at anything that is not running text and never reports.
    rule(R_P, SYM_P, SYM_END_P, runningText, notRunningText, &CodeGen::cgBeginP, &CodeGen::cgEndP, "", "", ""),
    // Character formatting: closed only by the own end tag.
    rule(R_EM, SYM_EM, SYM_END_EM, runningText, nothing, &CodeGen::cgBeginEm, &CodeGen::cgEndEm,
         "unterminated EM", "unknown element symbol in <em>", "element in <em> not allowed"),
    rule(R_STRONG, SYM_STRONG, SYM_END_STRONG, runningText, nothing, &CodeGen::cgBeginStrong,
         &CodeGen::cgEndStrong, "unterminated STRONG", "unknown element symbol in <strong>",
         "element in <strong> not allowed"),
    rule(R_CITE, SYM_CITE, SYM_END_CITE, runningText, nothing, &CodeGen::cgBeginCite, &CodeGen::cgEndCite,
         "unterminated CITE", "unknown element symbol in <cite>", "element in <cite> not allowed"),
    rule(R_CODE, SYM_CODE, SYM_END_CODE, runningText, nothing, &CodeGen::cgBeginCode, &CodeGen::cgEndCode,
         "unterminated CODE", "unknown element symbol in <CODE>", "element in <CODE> not allowed"),
    rule(R_VAR, SYM_VAR, SYM_END_VAR, runningText, nothing, &CodeGen::cgBeginVar, &CodeGen::cgEndVar,
         "unterminated VAR", "unknown element symbol in <VAR>", "element in <VAR> not allowed"),
    rule(R_TT, SYM_TT, SYM_END_TT, runningText, nothing, &CodeGen::cgBeginTt, &CodeGen::cgEndTt,
         "unterminated TT", "unknown element symbol in <tt>", "element in <tt> not allowed"),
    rule(R_B, SYM_B, SYM_END_B, runningText, nothing, &CodeGen::cgBeginB, &CodeGen::cgEndB,
         "unterminated B", "unknown element symbol in <b>", "element in <b> not allowed"),
    rule(R_I, SYM_I, SYM_END_I, runningText, nothing, &CodeGen::cgBeginI, &CodeGen::cgEndI,
         "unterminated I", "unknown element symbol in <i>", "element in <i> not allowed"),
    // Coloured text admits character data only, no markup at all.
    spacedRule(R_EMC, SYM_EMC, SYM_END_EMC, characterData, &CodeGen::cgBeginEmc, &CodeGen::cgEndEmc,
               "unterminated EMC", "unknown element symbol in <emc>", "element in <emc> not allowed"),
    spacedRule(R_A, SYM_A, SYM_END_A, anchorContent, &CodeGen::cgBeginA, &CodeGen::cgEndA,
               "unterminated A", "unknown element symbol in <A>", "element in <A> not allowed"),
};

constexpr bool rowsInOrder() {
    for (std::size_t i = 0; i < R_COUNT; ++i)
        if (kRules[i].id != i) return false;
    return true;
}
static_assert(sizeof kRules / sizeof kRules[0] == R_COUNT, "one row per element rule");
static_assert(rowsInOrder(), "rows stand in the order of RuleId");

// heading() picks the row by level.
constexpr bool headingRowsByLevel() {
    for (int level = 0; level < 6; ++level)
        if (kRules[R_H1 + level].start != SYM_H1 + level) return false;
    return true;
}
static_assert(headingRowsByLevel(), "the six heading rows follow the levels");

// member() must be able to parse whatever a content model admits; a symbol
// cannot both be content and close the element; an end tag is never content;
// a rule without a fatal text must end at the end of the input.
constexpr bool contentModelsSound() {
    for (const ElementRule& r : kRules)
        for (int s = 0; s < SYM_COUNT; ++s) {
            if (r.accepts(s) && !memberSymbol(s)) return false;
            if (r.accepts(s) && r.closes(s)) return false;
            if ((s == r.end || s == r.otherEnd) && r.accepts(s)) return false;
        }
    for (const ElementRule& r : kRules)
        if (r.messages.fatal.empty() && !r.closes(SYM_EOF)) return false;  // no text for the end of input
    return true;
}
static_assert(contentModelsSound(), "content models, implicit ends and end tags are consistent");

// What a rule does with each symbol, in the order its loop decides: its own
// end tags end it, an implicit end closes it, content goes to a sub-rule,
// anything else is rejected. Made once from the rows, so that the loop
// looks the symbol up instead of running the content tests.
enum class Step : unsigned char { End, Close, Member, Reject };
using StepRow = std::array<Step, SYM_COUNT>;

constexpr std::array<StepRow, R_COUNT> makeSteps() {
    std::array<StepRow, R_COUNT> steps{};
    for (const ElementRule& r : kRules) {
        for (int s = 0; s < SYM_COUNT; ++s) {
            Step step = Step::Reject;
            if (s == r.end || s == r.otherEnd) {
                step = Step::End;
            } else if (r.closes(s)) {
                step = Step::Close;
            } else if (r.accepts(s)) {
                step = Step::Member;
            }
            steps[r.id][static_cast<std::size_t>(s)] = step;
        }
    }
    return steps;
}
constexpr std::array<StepRow, R_COUNT> kSteps = makeSteps();

// The deepest nesting of elements the parser follows. Every open element
// holds a few frames of the process stack; a document nested deeper than
// any real one ends the run with a report instead of overflowing the stack.
constexpr int kNestingMax = 1000;

}  // namespace

// ---------------------------------------------------------------------------
// The empty elements: no content, an optional end tag

struct Parser::EmptyRule {
    int start;
    int end;  // consumed when it follows directly
    BeginRoutine begin;
    EndRoutine finish;
};

namespace {

enum EmptyId : unsigned char { E_BR, E_IMG, E_HR, E_COUNT };

constexpr Parser::EmptyRule kEmptyRules[] = {
    {SYM_BR, SYM_END_BR, &CodeGen::cgBeginBr, &CodeGen::cgEndBr},      // E_BR
    {SYM_IMG, SYM_END_IMG, &CodeGen::cgBeginImg, &CodeGen::cgEndImg},  // E_IMG
    {SYM_HR, SYM_END_HR, &CodeGen::cgBeginHr, &CodeGen::cgEndHr},      // E_HR
};
static_assert(sizeof kEmptyRules / sizeof kEmptyRules[0] == E_COUNT, "one row per empty element");

// What member() does with each symbol that a content model admits: the
// sub-rule is fixed per symbol (text, phrase, font, heading, block and list
// pick it by the symbol alone), so the table names it, and member goes to it
// without those routines' choices.
enum class MemberKind : unsigned char {
    None,           // no content anywhere: a parser bug
    CharacterData,  // the rule's character routine
    Entity,         // the rule's entity routine
    Element,        // the element rule of the row in index
    Empty,          // the empty element of the row in index
    Table,          // the table rule
};
struct MemberStep {
    MemberKind kind = MemberKind::None;
    unsigned char index = 0;
};

constexpr std::array<MemberStep, SYM_COUNT> makeMembers() {
    std::array<MemberStep, SYM_COUNT> members{};
    members[SYM_PCDATA] = {MemberKind::CharacterData, 0};
    members[SYM_ENTITY] = {MemberKind::Entity, 0};
    for (const Parser::EmptyRule& e : kEmptyRules)
        members[static_cast<std::size_t>(e.start)] = {MemberKind::Empty, static_cast<unsigned char>(&e - kEmptyRules)};
    members[SYM_TABLE] = {MemberKind::Table, 0};
    for (const ElementRule& r : kRules)
        if (memberSymbol(r.start)) members[static_cast<std::size_t>(r.start)] = {MemberKind::Element, r.id};
    return members;
}
constexpr std::array<MemberStep, SYM_COUNT> kMembers = makeMembers();

constexpr bool everyMemberHasItsStep() {
    for (int s = 0; s < SYM_COUNT; ++s)
        if (memberSymbol(s) != (kMembers[static_cast<std::size_t>(s)].kind != MemberKind::None)) return false;
    return true;
}
static_assert(everyMemberHasItsStep(), "member() knows the sub-rule of every symbol it may be handed");

}  // namespace

// What head tells html: the title is parsed, or the symbol was skipped and
// parsing resumes at the latest recovery point.
enum class Parser::HeadResult : unsigned char { Done, JumpBack };

// The places where parsing resumes when the head rejects a symbol. Each
// recording replaces the previous one.
enum class Parser::RecoveryPoint : unsigned char {
    AfterFirstSymbol,  // in beginParser: a <html> now current is still taken
    AfterHtml,         // in beginParser: html runs again
    AfterHead,         // in html: head decides on the next symbol
    AfterBody,         // in html: never resumed, the head is over
};

bool isTextSymbol(int sym) { return textSymbol(sym); }
bool isHeadingSymbol(int sym) { return headingSymbol(sym); }
bool isBlockSymbol(int sym) { return blockSymbol(sym); }

Parser::Parser(Scanner& scanner, CodeGen& codegen, TextBuffers& buffers, Diagnostics& diag, const Sizes& sizes,
               const DocumentNames& names)
    : scanner_(scanner),
      cg_(codegen),
      buffers_(buffers),
      diag_(diag),
      sizes_(sizes),
      names_(names),
      label(RecoveryPoint::AfterFirstSymbol) {}

Parser::~Parser() {
    freeElementList(para_ptr);
    freeElementList(elementDaten.list);
}

// ---------------------------------------------------------------------------
// The character routines

// Character data that the scanner lent goes out straight from the input
// through the first routine; any other is in ftext, for the second.
// A plain run has nothing that either routine would replace, and goes out
// as it stands.
__attribute__((always_inline)) inline void Parser::handOnText(void (CodeGen::*lent)(std::string_view),
                                                              void (CodeGen::*buffered)(int)) {
    std::string_view run;
    bool plain;
    if (scanner_.takeTextRun(&run, &plain)) {
        if (plain)
            cg_.cgPlainRun(run);
        else
            (cg_.*lent)(run);
    } else {
        (cg_.*buffered)(ftext);
    }
}

void Parser::pcdata() { handOnText(&CodeGen::cgPcdataRun, &CodeGen::cgPcdata); }
void Parser::entity() { cg_.cgEntity(fentity); }
void Parser::pcdata_in_pre() { handOnText(&CodeGen::cgPcdataRun_in_pre, &CodeGen::cgPcdata_in_pre); }
void Parser::entity_in_pre() { cg_.cgEntity_in_pre(fentity); }
void Parser::pcdata_in_title() {
    scanner_.keepText();
    cg_.cgPcdata_in_title(ftext);
}
void Parser::entity_in_title() { cg_.cgEntity_in_title(fentity); }

// ---------------------------------------------------------------------------
// The advance step and the report of a rejected symbol

void Parser::copyPara() {
    scanner_.giveBack(para_ptr);
    para_ptr = elementDaten.list;
    elementDaten.list = nullptr;
}

// The scanner's road through the reader's buffer (a lent run, a plain tag,
// a tag of one attribute, an entity, the white space behind a tag) is
// compiled into the advance step, so that a symbol of running text is read
// without the calls between the step and the scanner's parts, their records
// and saved registers; the scanner's own way and its rare parts stay calls.
__attribute__((flatten)) void Parser::advance() {
    copyPara();
    const int sym = scanner_.nextSymInBuffer(ftext, fentity, &elementDaten);
    if (__builtin_expect(sym == Scanner::kNotInBuffer, 0)) return advancePlain();
    symbol = sym;
}

void Parser::advancePlain() { symbol = scanner_.nextSymPlain(ftext, fentity, &elementDaten); }

// Skips the symbol, which the rule does not accept, so that the text around
// it goes on being parsed in the rule: the end of the input ends the run;
// an unknown tag is reported with the rule's warning, any other symbol with
// its error, each while the skipped symbol is current or once the one
// behind it is, as the rule says.
void Parser::reject(const RuleMessages& m) {
    if (symbol == SYM_EOF) diag_.fatalError(m.fatal);
    const bool unknown = symbol == SYM_UNKNOWN;
    auto report = [&] {
        if (unknown)
            diag_.warning(m.warning);
        else
            diag_.error(m.error);
    };
    const Moment when = unknown ? m.warningMoment : m.errorMoment;
    if (when == Moment::BeforeAdvance) report();
    advance();
    if (when == Moment::AfterAdvance) report();
}

struct Parser::RuleLoops {
    std::array<RuleLoop, R_COUNT> loop;
};

// Runs an element rule from its row. The caller has consumed the start tag,
// so para_ptr holds its attributes and the symbol behind it is current.
// Every row has its own copy of the loop (ruleLoop), made from the row at
// compile time: the row's routines are constants there, so its begin and end
// routines are called directly, not through the row, and the branches of
// each rule's loop learn that rule's content.
void Parser::runRule(const ElementRule& r) { (this->*kRuleLoops.loop[r.id])(); }

template <std::size_t id>
void Parser::ruleLoop() {
    constexpr const ElementRule& r = kRules[id];
    if (++nesting > kNestingMax) diag_.fatalError("elements nested too deep");
    if (r.beginPlain != nullptr)
        (cg_.*r.beginPlain)();
    else
        (cg_.*r.begin)(para_ptr);
    bool spaceBehind = false;  // behind the end tag; an implicit end has none
    constexpr const StepRow& steps = kSteps[id];
    for (bool open = true; open;) {
        switch (steps[static_cast<std::size_t>(symbol)]) {
        case Step::End:
            spaceBehind = elementDaten.spaceBehind;
            if constexpr (r.endStep == EndStep::Advance)
                advance();
            else
                copyPara();
            open = false;
            break;
        case Step::Close:
            open = false;
            break;
        case Step::Member:
            member<id>();
            break;
        case Step::Reject:
            reject(r.messages);
            break;
        }
    }
    if (r.finishSpaced != nullptr)
        (cg_.*r.finishSpaced)(spaceBehind);
    else
        (cg_.*r.finish)();
    --nesting;
}

template <std::size_t... ids>
constexpr std::array<Parser::RuleLoop, sizeof...(ids)> Parser::ruleLoops(std::index_sequence<ids...>) {
    return {&Parser::ruleLoop<ids>...};
}

const Parser::RuleLoops Parser::kRuleLoops{ruleLoops(std::make_index_sequence<R_COUNT>{})};

// The begin routine runs with the symbol behind the start tag already current.
void Parser::runEmpty(const EmptyRule& r) {
    (cg_.*r.begin)(para_ptr);
    if (symbol == r.end) advance();
    (cg_.*r.finish)();
}

// ---------------------------------------------------------------------------
// The named rules

// br -> <br> [ </br> ]
void Parser::br() { runEmpty(kEmptyRules[E_BR]); }
// img -> <img> [ </img> ]
void Parser::img() { runEmpty(kEmptyRules[E_IMG]); }
// hr -> <hr> [ </hr> ]
void Parser::hr() { runEmpty(kEmptyRules[E_HR]); }

// title -> <title> { pcdata | entity } </title>
void Parser::title() { runRule(kRules[R_TITLE]); }
// body -> [ <body> ] { heading | text | block | hr | address } [ </body> | </html> ]
void Parser::body() { runRule(kRules[R_BODY]); }
// ul -> <ul> { li | ul | ol | block | text } </ul>
void Parser::ul() { runRule(kRules[R_UL]); }
// ol -> <ol> { li | ul | ol | block | text } </ol>
void Parser::ol() { runRule(kRules[R_OL]); }
// li -> <li> { text } [ </li> ]
void Parser::li() { runRule(kRules[R_LI]); }
// dl -> <dl> { dt | dd | block } </dl>
void Parser::dl() { runRule(kRules[R_DL]); }
// dt -> <dt> { text } [ </dt> ]
void Parser::dt() { runRule(kRules[R_DT]); }
// dd -> <dd> { text } [ </dd> ]
void Parser::dd() { runRule(kRules[R_DD]); }
// blockquote -> <blockquote> { heading | text | block | hr | address } </blockquote>
void Parser::blockquote() { runRule(kRules[R_BLOCKQUOTE]); }
// pre -> <pre> { pcdata | entity | hr | br | a | block } </pre>
void Parser::pre() { runRule(kRules[R_PRE]); }
// address -> <address> { text | p } </address>
void Parser::address() { runRule(kRules[R_ADDRESS]); }
// h1 -> <h1> { text } </h1>
void Parser::h1() { runRule(kRules[R_H1]); }
// h2 -> <h2> { text } </h2>
void Parser::h2() { runRule(kRules[R_H2]); }
// h3 -> <h3> { text } </h3>
void Parser::h3() { runRule(kRules[R_H3]); }
// h4 -> <h4> { text } </h4>
void Parser::h4() { runRule(kRules[R_H4]); }
// h5 -> <h5> { text } </h5>
void Parser::h5() { runRule(kRules[R_H5]); }
// h6 -> <h6> { text } </h6>
void Parser::h6() { runRule(kRules[R_H6]); }
// p -> <p> { text } [ </p> ]
void Parser::p() { runRule(kRules[R_P]); }
// em -> <em> { text } </em>
void Parser::em() { runRule(kRules[R_EM]); }
// strong -> <strong> { text } </strong>
void Parser::strong() { runRule(kRules[R_STRONG]); }
// cite -> <cite> { text } </cite>
void Parser::cite() { runRule(kRules[R_CITE]); }
// code -> <code> { text } </code>
void Parser::code() { runRule(kRules[R_CODE]); }
// var -> <var> { text } </var>
void Parser::var() { runRule(kRules[R_VAR]); }
// tt -> <tt> { text } </tt>
void Parser::tt() { runRule(kRules[R_TT]); }
// b -> <b> { text } </b>
void Parser::b() { runRule(kRules[R_B]); }
// i -> <i> { text } </i>
void Parser::i() { runRule(kRules[R_I]); }
// emc -> <emc> { pcdata | entity } </emc>
void Parser::emc() { runRule(kRules[R_EMC]); }
// a -> <a> { heading | text } </a>
void Parser::a() { runRule(kRules[R_A]); }

// list -> ul | ol
void Parser::list() {
    switch (symbol) {
    case SYM_UL: advance(); ul(); break;
    case SYM_OL: advance(); ol(); break;
    default: diag_.fatalError("parser-bug in funktion list()");
    }
}

// block -> p | list | dl | pre | blockquote | table
void Parser::block() {
    switch (symbol) {
    case SYM_P: advance(); p(); break;
    case SYM_UL:
    case SYM_OL: list(); break;
    case SYM_DL: advance(); dl(); break;
    case SYM_PRE: advance(); pre(); break;
    case SYM_BLOCKQUOTE: advance(); blockquote(); break;
    case SYM_TABLE: advance(); table(); break;
    default: diag_.fatalError("parser-bug in funktion block()");
    }
}

// phrase -> em | emc | strong | cite | code | var
void Parser::phrase() {
    switch (symbol) {
    case SYM_EM: advance(); em(); break;
    case SYM_EMC: advance(); emc(); break;
    case SYM_STRONG: advance(); strong(); break;
    case SYM_CITE: advance(); cite(); break;
    case SYM_CODE: advance(); code(); break;
    case SYM_VAR: advance(); var(); break;
    default: diag_.fatalError("parser-bug in funktion phrase()");
    }
}

// font -> tt | b | i
void Parser::font() {
    switch (symbol) {
    case SYM_TT: advance(); tt(); break;
    case SYM_B: advance(); b(); break;
    case SYM_I: advance(); i(); break;
    default: diag_.fatalError("parser-bug in funktion font()");
    }
}

// Parses the construct that starts with the current symbol, which the
// rule's content model admits. Character data and entities go to the rule's
// own character routines; every other symbol has the same sub-rule wherever
// it is admitted, the one that text, block, heading and the others give it.
template <std::size_t id>
inline void Parser::member() {
    constexpr const ElementRule& r = kRules[id];
    // Tested one after the other, the commonest first, rather than through
    // a jump table: the run of kinds in a document is better foreseen so.
    const MemberStep step = kMembers[static_cast<std::size_t>(symbol)];
    if (step.kind == MemberKind::CharacterData) {
        // Most rules hand their character data to pcdata: its work done
        // here, without the call through the row.
        if (r.pcdataRoutine == &Parser::pcdata)
            handOnText(&CodeGen::cgPcdataRun, &CodeGen::cgPcdata);
        else
            (this->*r.pcdataRoutine)();
        advance();
    } else if (step.kind == MemberKind::Element) {
        advance();
        // The anchor, the commonest element of running text, called
        // directly: a choice of two ways is foreseen better than where a
        // call through the table goes.
        if (step.index == R_A)
            ruleLoop<R_A>();
        else
            (this->*kRuleLoops.loop[step.index])();
    } else if (step.kind == MemberKind::Entity) {
        (this->*r.entityRoutine)();
        advance();
    } else if (step.kind == MemberKind::Empty) {
        advance();
        runEmpty(kEmptyRules[step.index]);
    } else if (step.kind == MemberKind::Table) {
        advance();
        table();
    } else {
        diag_.fatalError("parser-bug in funktion member()");
    }
}

// text -> pcdata | entity | br | a | img | phrase | font
void Parser::text() {
    switch (symbol) {
    case SYM_PCDATA: pcdata(); advance(); break;
    case SYM_ENTITY: entity(); advance(); break;
    case SYM_BR: advance(); br(); break;
    case SYM_A: advance(); a(); break;
    case SYM_IMG: advance(); img(); break;
    case SYM_EM:
    case SYM_EMC:
    case SYM_STRONG:
    case SYM_CITE:
    case SYM_CODE:
    case SYM_VAR: phrase(); break;
    case SYM_TT:
    case SYM_B:
    case SYM_I: font(); break;
    default: diag_.fatalError("parser-bug in funktion text()");
    }
}

// heading -> h1 | h2 | h3 | h4 | h5 | h6
void Parser::heading() {
    static constexpr void (Parser::*kHeadingRules[])() = {&Parser::h1, &Parser::h2, &Parser::h3,
                                                          &Parser::h4, &Parser::h5, &Parser::h6};
    static_assert(sizeof kHeadingRules / sizeof kHeadingRules[0] == SYM_H6 - SYM_H1 + 1,
                  "one rule per heading level");
    if (!headingSymbol(symbol)) diag_.fatalError("parser-bug in funktion heading()");
    const int level = symbol - SYM_H1;
    advance();
    (this->*kHeadingRules[level])();
}

// ---------------------------------------------------------------------------
// The document frame and the head's recovery

// head -> title [ </head> ]   (every symbol before <title> is skipped)
Parser::HeadResult Parser::head() {
    if (beginHeadFlag) {
        cg_.cgBeginHead();
        beginHeadFlag = 0;
    }
    switch (symbol) {
    case SYM_TITLE:
        advance();
        title();
        break;
    case SYM_PCDATA:
        // The text stays in ftext and joins the next character data handed on.
        advance();
        return HeadResult::JumpBack;
    case SYM_EOF:
        diag_.fatalError("missing title");
    case SYM_UNKNOWN:
        advance();
        diag_.warning("unknown element symbol in <head>");
        return HeadResult::JumpBack;
    default:
        diag_.error("element in <head> not allowed");
        advance();
        return HeadResult::JumpBack;
    }
    if (symbol == SYM_END_HEAD) advance();
    if (endHeadFlag) {
        cg_.cgEndHead();
        endHeadFlag = 0;
    }
    return HeadResult::Done;
}

// html -> [ <head> ] head [ <body> ] body
// Done once the body is parsed; JumpBack when the head resumes at a point
// in beginParser, which abandons this call.
Parser::HeadResult Parser::html() {
    if (beginHtmlFlag) {
        cg_.cgBeginHtml();
        beginHtmlFlag = 0;
    }
    if (symbol == SYM_HEAD) {
        advance();
        label = RecoveryPoint::AfterHead;
    }
    while (head() == HeadResult::JumpBack)
        if (label != RecoveryPoint::AfterHead) return HeadResult::JumpBack;
    if (symbol == SYM_BODY) {
        advance();
        label = RecoveryPoint::AfterBody;
    }
    body();
    if (endHtmlFlag) {
        cg_.cgEndHtml();
        endHtmlFlag = 0;
    }
    return HeadResult::Done;
}

// document -> [ <html> ] html
// Parsing resumes from the latest recovery point for as long as the head
// skips symbols before the title.
void Parser::beginParser() {
    elementDaten.list = nullptr;
    ftext = buffers_.create();
    if (ftext == -2) diag_.fatalError("out of memory");
    if (ftext == -1) diag_.fatalError("no free handler");
    // Every rule hands character data on through the character routines,
    // which take a lent run; the table measurement keeps it first.
    scanner_.lendTextRuns(true);
    symbol = scanner_.nextSym(ftext, fentity, &elementDaten);
    label = RecoveryPoint::AfterFirstSymbol;
    for (;;) {
        if (label == RecoveryPoint::AfterFirstSymbol && symbol == SYM_HTML) {
            advance();
            label = RecoveryPoint::AfterHtml;
        }
        if (html() == HeadResult::Done) return;
    }
}
