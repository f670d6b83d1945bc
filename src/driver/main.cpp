#include "driver/main.hpp"

#include <cstdio>

#include "parse/parser.hpp"

FileNameText name;
Text<256> path;
Text<64> HeadLabel("top_of_file_label");
int SpaltenMax = 100;

// Placeholder until the run is built: prints the banner.
int runTopicc(int, char**) {
    std::printf("topicc %s\n", TOPICC_VERSION);
    return 0;
}
