// One CSV cell read as a value of an asset-table field: the type, the width
// and the decimals of the field, dates in the spellings spreadsheets use.
#pragma once

#include <string>

#include "runtime/table/work_areas.h"
#include "runtime/value/value.h"

namespace velt::tools {

// The value of `cell` (CP866) for `field`; false and *why (UTF-8) when it
// does not fit. An empty cell is the field's empty value. For a numeric
// field `bytes`, when given, receives the field's bytes as stored, so that
// the number is formatted once.
bool CellValue(const std::string& cell, const FieldDesc& field, Value* out, std::string* why,
               std::string* bytes = nullptr);

}  // namespace velt::tools
