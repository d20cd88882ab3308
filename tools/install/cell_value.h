// The value a source cell stands for in a field of a given type.
//
//   C  the text, at most the field's width (CP866 bytes)
//   N  -123.45: optional minus, digits, optional point and at most the
//      field's decimals; it must fit the field's width
//   D  dd.mm.yyyy
//   L  T or F (also Y/N, Д/Н, .T./.F.), either case
//   M  any text; line breaks are stored as CR LF, as the text editor keeps them
// An empty cell leaves the field blank (NIL).
#pragma once

#include <string>

#include "runtime/table/work_areas.h"
#include "runtime/value/value.h"

namespace velt::install {

// False when the cell does not fit the field; `error` says why.
bool CellToValue(const FieldDesc& field, const std::string& cell, Value* out, std::string* error);

}  // namespace velt::install
