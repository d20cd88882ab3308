// The table behind a glossary screen: the columns read from the dictionary's
// structure file, and the dictionary opened for editing with every index the
// configuration names for it.
#pragma once

#include <string>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

// Work area of the glossary screen (letter B): free while the journal runs.
inline constexpr int kGlossaryArea = 2;

// The dictionary table of the glossary screen now open ("" when none): the
// screen's keys need it beside the privates that stored expressions see.
struct GlossaryState {
  std::string dict_dbf;
};

struct GlossaryColumns {
  std::vector<std::string> fields;    // FIELD_NAME, trimmed, in record order
  std::vector<std::string> headings;  // NAME_FIELD, trimmed ("" without the field)
};

// Reads the structure file `str_file` in the current work area (which it
// leaves open; the dictionary's open closes it). False when the file cannot
// be opened or has no FIELD_NAME; the fault went to the error handler.
bool ReadGlossaryColumns(Context& ctx, const std::string& str_file, GlossaryColumns* out);

// The index files to keep in step with dictionary k of "diction.vlt":
// DICT_NTX[k] first (when not empty), then every other ACCO_NTX / FILTER_NTX
// whose ACCO_DBF / FILTER_DBF names the same table (names compared without
// regard to case), each once.
std::vector<std::string> DictionaryIndexes(Context& ctx, int k);

// Opens DICT_DBF[k] in the current work area for exclusive use with the
// indexes above that exist (DICT_NTX[k] must: a missing one goes to the
// handler like any failed open); DICT_NTX[k] is the order, none when it is
// empty. False when the table cannot be opened (reported).
bool OpenGlossaryTable(Context& ctx, int k);

// The field under column `column` (1-based, DICT_FLD) in the glossary
// screen's table: its index, or -1 after the fault (a structure file that
// names a field the table lacks) went to the error handler.
int GlossaryField(Context& ctx, int column);

}  // namespace velt
