// The switch of the open month: the new month's directory is built as a
// carried-over copy of the open one and put into place in one step, so that
// a crash or a failed write at any moment leaves, for the next start, either
// the old month open and intact or the new one complete.
//
// Order of the steps (each a probe point of switch_probe.h):
//   1. I->T_DATE := the old month, written to disk ("date-old"): until the
//      new month is in place every start opens the old one.
//   2. Leftovers of an interrupted change are cleared (period_files.h).
//   3. The open month's files are copied into the scratch directory
//      .new.YYYY.MM ("copy"), the index files excepted (they are rebuilt).
//   4. There the carry-over runs (carry_over.h: "asset", "zap") and every
//      index is built afresh ("indexes").
//   5. The scratch directory becomes YYYY.MM ("commit"; an existing month of
//      that name is swapped out and kept as replaced.YYYY.MM).
//   6. I->T_DATE := the new month, written to disk ("date-new").
//   7. The new month is opened: asset table with its orders, the configured
//      selection; RETR := 0.
// A failure before step 5 removes the scratch directory, reopens the old
// month and says why; nothing of the old month has changed but its
// selection marks.
#pragma once

#include <string>

#include "runtime/expr/context.h"
#include "runtime/value/date.h"

namespace velt {

struct SwitchOutcome {
  bool ok = false;
  std::string kept;     // where the replaced month's files went ("" = none)
  std::string failure;  // what failed, for the message
};

// Switches from the open month (BAL_PATH, whose date is `old_date`) to the
// month of `new_date`. REQUIRES: the new month's directory differs from
// BAL_PATH. Shows the progress messages; on failure a warning.
SwitchOutcome SwitchMonth(Context& ctx, const Date& old_date, const Date& new_date);

// Writes I->T_DATE and forces the configuration table to disk. False when
// the write failed (the error handler was told).
bool StoreWorkingDate(Context& ctx, const Date& d);

// Reopens the month of I->T_DATE: period paths, missing tables created, the
// asset table with its orders (missing indexes built, or all of them when
// `rebuild`); RETR 0 and REDRAW true, so that the journal loop redraws the
// frame and applies the configured selection.
void OpenCurrentMonth(Context& ctx, bool rebuild = false);

}  // namespace velt
