// The monthly calculation: every posting formula of the computation table is
// evaluated on the current asset, or on every marked asset, and its value is
// written as the month's posting of its account pair.
#pragma once

#include <string>
#include <string_view>

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// One posting formula of "come.vlt", as the run keeps it.
struct CalcFormula {
  std::string name;  // NAM: not empty = a month-switch formula, skipped here,
                     // unless it is "=FIELD" (IsFieldFormula)
  double debet = 0;  // DEB: 0 = the dictionary's account
  double kredit = 0; // KRE
  std::string text;  // FRM: already passed through TRANSLATE
};

// A record of "come.vlt" named "=FIELD" (FIELD a numeric field of the asset
// table) is evaluated by the calculation, in table order with the postings,
// and its value (rounded to the field's decimals) is stored in that field of
// the asset; it posts nothing, and the month switch leaves it alone. Later
// formulas of the same asset read the value stored. A name that is not a
// numeric field of the asset table is skipped.
inline bool IsFieldFormula(std::string_view name) { return !name.empty() && name[0] == '='; }

// Asks "Сделать pачет?" and runs the calculation. Leaves the current work
// area, its record and the screen as it found them. After a formula error the
// public TOKENERROR is true and the entries already written stay.
void RASCHET(Context& ctx);

// The calculation without the question and the screen: loads "come.vlt",
// opens the postings table and the calculation dictionary, posts and packs.
// Returns false when the computation table is empty (nothing done). The
// postings are written whole or not at all: when they could not be (a full
// disk, a write error given up), `*not_written` says why and the postings
// table is as it was; else it is cleared.
bool RunCalculation(Context& ctx, std::string* not_written = nullptr);

// What the last RunCalculation did (held by the context): the assets it
// calculated and the postings with an amount it wrote for them.
struct CalcCounts {
  int assets = 0;
  int postings = 0;
};

// Registers RASCHET.
void RegisterCalculationFunctions(FunctionTable& table);

}  // namespace velt
