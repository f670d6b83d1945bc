// The RTF code generator: the parser calls a begin routine at the start and
// an end routine at the end of every element, and a character routine for
// every piece of character data and every entity. Each fragment is written
// at once.
#pragma once

#include <string_view>

#include "common/text.hpp"
#include "platform/dosfile.hpp"
#include "scan/defs.hpp"
#include "settings/sizes.hpp"

extern Text<512> befehl;   // the command buffer
extern Text<256> RLF;      // the current topic label
extern SizeText FontSize;  // the font size last set for running text
extern int spaceFlag;      // 1 right behind a paragraph break with its spacing
extern Text<80> wert;      // the value of "align"

// The RTF output, which only the code generator writes.
extern DosFile* FpO;  // from openOutput to closeOutput
void openOutput(std::string_view fileName);  // "Outputfile not create!"
void closeOutput();                          // "Outputfile not closed"
// Writes the text to the RTF file unchanged.
void printString(std::string_view text);

// Paragraph attributes.
void idGen(ElementEntry* list);
void colGen(ElementEntry* list);
void align(ElementEntry* list);

// Document frame and character data.
void cgBeginHtml();
void cgEndHtml();
void cgBeginHead();
void cgEndHead();
void cgBeginBody();
void cgEndBody();
void cgBeginTitle();
void cgEndTitle();
void cgPcdata_in_title(int h);
void cgEntity_in_title(std::string_view name);
void cgPcdata(int h);
void cgEntity(std::string_view name);
void cgPcdata_in_pre(int h);
void cgEntity_in_pre(std::string_view name);

// Lists and nested blocks.
void cgBeginUl(ElementEntry* list);
void cgEndUl();
void cgBeginOl(ElementEntry* list);
void cgEndOl();
void cgBeginLi(ElementEntry* list);
void cgEndLi();
void cgBeginDl(ElementEntry* list);
void cgEndDl();
void cgBeginDt(ElementEntry* list);
void cgEndDt();
void cgBeginDd(ElementEntry* list);
void cgEndDd();
void cgBeginBlockquote(ElementEntry* list);
void cgEndBlockquote();

// Headings (level 1 to 6), paragraphs, preformatted text, rules, breaks, addresses.
void cgBeginHeading(int level, ElementEntry* list);
void cgEndHeading(int level);
void cgBeginH1(ElementEntry* list);
void cgEndH1();
void cgBeginH2(ElementEntry* list);
void cgEndH2();
void cgBeginH3(ElementEntry* list);
void cgEndH3();
void cgBeginH4(ElementEntry* list);
void cgEndH4();
void cgBeginH5(ElementEntry* list);
void cgEndH5();
void cgBeginH6(ElementEntry* list);
void cgEndH6();
void cgBeginP(ElementEntry* list);
void cgEndP();
void cgBeginPre(ElementEntry* list);
void cgEndPre();
void cgBeginHr(ElementEntry* list);
void cgEndHr();
void cgBeginBr(ElementEntry* list);
void cgEndBr();
void cgBeginAddress(ElementEntry* list);
void cgEndAddress();

// Character formatting, by the element's start symbol (the end routine also
// takes the end symbol), and the named entries.
void cgBeginFormat(int symbol, ElementEntry* list);
void cgEndFormat(int symbol);
void cgBeginB(ElementEntry* list);
void cgEndB();
void cgBeginStrong(ElementEntry* list);
void cgEndStrong();
void cgBeginI(ElementEntry* list);
void cgEndI();
void cgBeginEm(ElementEntry* list);
void cgEndEm();
void cgBeginCite(ElementEntry* list);
void cgEndCite();
void cgBeginTt(ElementEntry* list);
void cgEndTt();
void cgBeginCode(ElementEntry* list);
void cgEndCode();
void cgBeginVar(ElementEntry* list);
void cgEndVar();
void cgBeginEmc(ElementEntry* list);
void cgEndEmc(bool spaceBehind);  // white space followed the end tag

// Hyperlinks and images.
void cgBeginA(ElementEntry* list);
void cgEndA(bool spaceBehind);  // white space followed the end tag
void cgBeginImg(ElementEntry* list);
void cgEndImg();

// Back to the state of a fresh run: empty stacks, counters 0, spaceFlag 1
// (tests only; a run starts there anyway).
void resetCodegen();
