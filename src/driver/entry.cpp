#include "driver/main.hpp"

int main(int argc, char** argv) { return runTopicc(argc, argv); }
