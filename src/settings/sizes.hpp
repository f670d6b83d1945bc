// Layout settings: font sizes, spacings, indents and tab steps as decimal
// text, the colour table, and the two table scaling values. Defaults, then
// the definition file; a run makes them once with initSizes and from then
// on only reads them.
#pragma once

#include <string_view>

#include "common/text.hpp"
#include "diagnostics/error.hpp"

using SizeText = Text<4>;  // 1 to 3 digits

struct Sizes {
    Sizes();  // the defaults (initValues)

    SizeText fsH1, fsH2, fsH3, fsH4, fsH5, fsH6, fsPre, fsDefault;
    SizeText vsH1, vsH2, vsH3, vsH4, vsH5, vsH6, vsPara;
    SizeText firstLineIndent, BlLeftIndent, BlRightIndent, listDelta, tabDelta;
    float Unit2Twips = 1.7f;
    int BreiteMax = 2000;
    Text<29> colors[16];
    Text<14> tripel[16];
};

// The heading settings by level 1 to 6 (index 0 is level 1).
constexpr SizeText Sizes::*fsHeading[6] = {&Sizes::fsH1, &Sizes::fsH2, &Sizes::fsH3,
                                           &Sizes::fsH4, &Sizes::fsH5, &Sizes::fsH6};
constexpr SizeText Sizes::*vsHeading[6] = {&Sizes::vsH1, &Sizes::vsH2, &Sizes::vsH3,
                                           &Sizes::vsH4, &Sizes::vsH5, &Sizes::vsH6};

// The defaults, then the lines of the definition file; a missing file
// leaves the defaults with a note on the console.
Sizes initSizes(std::string_view defFileName, Diagnostics& diag);
// Builds the colour-table entry "\red" r "\green" g "\blue" b from the colour
// text "(r,g,b)" whose "(" stands at paren (npos: none): three numbers 0 to
// 255, white space around each part and nothing else. Any other text warns
// and leaves the entry as it was.
void tripel2color(Text<29>& entry, std::string_view colourText, std::size_t paren, Diagnostics& diag);
void initValues(Sizes& sizes);
void printSizes(const Sizes& sizes, Diagnostics& diag);

// The number behind a setting, for computed indents and tab stops.
int sizeValue(const SizeText& s);
