// The carry-over of a month switch, applied to the asset table of the open
// period paths (USE_PATH): every asset's ASUMMA := 0, then the carry-over
// formulas of "come.vlt" (records with a NAME) in table order, reading the
// closed month's turnover of the record's account pair as the memory
// variable SUMMA; then the postings table is emptied.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

struct CarryOverResult {
  bool ok = true;            // false: a table operation failed (the handler defaulted)
  long assets = 0;           // asset records visited
  long formula_errors = 0;   // evaluations that failed (shown, field set to 0)
  // Journal index files (INDEX_NTX names) that were kept open and up to date
  // through the carry-over, none of whose keys reads a field it writes: they
  // match the table as it is left and need no rebuilding.
  std::vector<std::string> kept_indexes;
};

// REQUIRES: the asset table is closed; USE_PATH names the directory to work
// in, which holds its own copies of MAINDBF, OBORDBF and "come.vlt".
// Uses areas 1 (asset table, record order: each record once whatever a
// formula does to a key), 2 (turnover) and 8 (computation table); leaves
// area 1 open, committed and in record order (with the kept indexes open),
// the others closed. Calls the
// probe "asset" before every 1000th asset.
// While the formulas run, the memory variable NEW_YEAR is 1 when the month
// being opened (`new_date`; without it, the month after I->T_DATE) lies in
// a later year than I->T_DATE, else 0: a formula can then carry a figure
// kept from the start of the year (the residual value of the reducing
// balance).
CarryOverResult CarryOver(Context& ctx, std::optional<Date> new_date = std::nullopt);

// For tests, in a context's State: with `general_only` every carry-over
// formula goes through the formula engine and every value is written as
// soon as it is computed - the general path, which the faster ones (plain
// sums, one write per field and asset) must equal byte for byte.
// `written_once` counts the assets the faster way has carried.
struct CarryOverPaths {
  bool general_only = false;
  long written_once = 0;
  // The index files the last carry-over kept (see CarryOverResult).
  std::vector<std::string> kept_indexes;
};

}  // namespace velt
