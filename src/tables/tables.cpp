#include "tables/tables.hpp"

#include "driver/error.hpp"

// The table rules replace this file.
void table() { fatalError("tables are not built yet"); }
