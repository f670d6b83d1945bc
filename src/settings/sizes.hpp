// Layout settings: font sizes, spacings, indents and tab steps as decimal
// text, the colour table, and the two table scaling values. Defaults, then
// the definition file; read-only once initSizes has returned.
#pragma once

#include <string_view>

#include "common/text.hpp"

using SizeText = Text<4>;  // 1 to 3 digits

extern SizeText fsH1, fsH2, fsH3, fsH4, fsH5, fsH6, fsPre, fsDefault;
extern SizeText vsH1, vsH2, vsH3, vsH4, vsH5, vsH6, vsPara;
extern SizeText firstLineIndent, BlLeftIndent, BlRightIndent, listDelta, tabDelta;
extern float Unit2Twips;
extern int BreiteMax;
extern Text<29> colors[16];
extern Text<14> tripel[16];

// The heading settings by level 1 to 6 (index 0 is level 1).
extern SizeText* const fsHeading[6];
extern SizeText* const vsHeading[6];

void initSizes(std::string_view defFileName);
// Builds the colour-table entry "\red" r "\green" g "\blue" b from the colour
// text "(r,g,b)" whose "(" stands at paren (npos: none): three numbers 0 to
// 255, white space around each part and nothing else. Any other text warns
// and leaves the entry as it was.
void tripel2color(Text<29>& entry, std::string_view colourText, std::size_t paren);
void initValues();
void printSizes();

// The number behind a setting, for computed indents and tab stops.
int sizeValue(const SizeText& s);
