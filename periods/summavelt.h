// The month's totals of the register on the asset account and the
// depreciation account: opening balance, debit and credit turnover against
// the accounts of "balans.dic", closing balance.
#pragma once

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

struct RegisterTotals {
  double receipts = 0, disposals = 0, opening = 0, closing = 0;            // asset account
  double charged = 0, written_off = 0, wear_opening = 0, wear_closing = 0;  // depreciation
};

// Computes the totals of the assets the current area shows (its order and
// filter) against "balans.dic", in one pass over the assets and one over the
// postings table in record order; memory grows with the largest asset
// number, a byte each. The turnover sums are exact in units of SUMMA's last
// decimal. Returns false, computing nothing, while another copy of the
// program holds the totals' scratch files ("temp.lck": the statements build
// "temp.dbf" and "temp.ntx" under it).
bool ComputeTotals(Context& ctx, RegisterTotals* out);

// The window of the totals at (y1, x1)-(y2, x2); waits for a key. Returns " ".
// The figures go through the amount format (FormatAmount): one too wide for
// it shows as asterisks and the user goes on. A format wider than 14 widens
// the cells, and the window on both sides, as far as the screen allows.
Value SUMMAVELT(Context& ctx, int y1, int x1, int y2, int x2);

// Registers SUMMAVELT.
void RegisterTotalsFunctions(FunctionTable& table);

}  // namespace velt
