#include "parse/parser.hpp"

// The translation's seam: the parser replaces this file.
void beginParser() {}
