// Where the tables of a period are looked for, and which index files belong
// to it: one answer for the month switch and for the tools that rebuild a
// period aside (the import) before it is put into place.
#pragma once

#include <string>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

// The index files of a period that are built afresh from its tables: the
// orders of "index.vlt" (INDEX_NTX), the postings' index (OBORNTX) and the
// dictionary indexes (DICT_NTX).
std::vector<std::string> PeriodIndexFiles(Context& ctx);

// BAL_PATH, USE_PATH and the table engine's search path name `dir`, so that
// the program's own steps (OPENDBF, CREATENTX, ...) work on the tables there.
void PointPathsAt(Context& ctx, const std::string& dir);

}  // namespace velt
