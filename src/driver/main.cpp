#include "driver/main.hpp"

#include <cstdio>

// Placeholder until the run is built: prints the banner.
int runTopicc(int, char**) {
    std::printf("topicc %s\n", TOPICC_VERSION);
    return 0;
}
