// Selection marks over the journal: marking or unmarking every asset whose
// value in the current column lies in a typed range, and removing all marks.
//
// The selection mark is the table engine's deleted mark of an asset record;
// the public MARK counts the marks set in this run (an action works on the
// marked assets when MARK is not 0). Both functions act on the asset table in
// work area 1, in its current order and under the selection in force.
#pragma once

#include <string>

#include "runtime/expr/context.h"

namespace velt {

// Range marking (`log` true, title " З А С Е Л Е К Т И Р О В А Т Ь ") or
// unmarking (false, " Р А З С Е Л Е К Т И Р О В А Т Ь ") on the field of
// journal column `fld_ptr` (JOUR_FLD), in a dialog at the given corners:
// "<heading> с <lower>" on row y1+2 and "по <upper>" under it, one read. An
// empty upper bound means the lower one, so a text bound matches the field's
// whole width. Records with lower <= value <= upper (the language's ordering)
// are marked / unmarked and MARK follows (never below 0: removing marks
// left by an interrupted run does not count against this run's). Sets RETR to 2 after acting, to 1
// when the read ended with Esc or when `fld_ptr` is the mark column (refused
// with a warning). Leaves the record, screen and colour as they were.
// Returns " ".
std::string SELEKT(Context& ctx, bool log, int fld_ptr, double y1, double x1, double y2, double x2);

// When MARK is not 0: "Удаляю метки..." while every marked asset visible
// under the selection in force loses its mark; MARK := 0. Marks left by an
// interrupted run (MARK 0) stay. Returns " ".
std::string MARKRECALL(Context& ctx);

}  // namespace velt
