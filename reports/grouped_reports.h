// The four reports run by the grouped report frame (grouped_report.h), each
// with its template and its per-asset figures:
//   VELTLPT1   "velt.prn"     depreciation statement: DDEBET book value and
//              DKREDIT depreciation at the end of the month, DASUMMA charged
//              in the month, DSALDO residual value; DRECSUM, DEXPSUM.
//   OBORBLPT1  "oborotb.prn"  turnover of the book value (account I->DEBET)
//   OBORALPT1  "oborota.prn"  turnover of the depreciation (account I->KREDIT):
//              DSALDOB opening, DDEBET increase, DKREDIT decrease (DASUMMA
//              unrounded), DSALDOE closing; DRECSUM, DEXPSUM.
//   OPISJLPT1  "opisj.prn"    inventory list from the asset fields alone:
//              DDEBET, DKREDIT, DSALDO, M->SALDO, DASUMMA always 0.
#pragma once

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

void VELTLPT1(Context& ctx);
void OBORBLPT1(Context& ctx);
void OBORALPT1(Context& ctx);
void OPISJLPT1(Context& ctx);

// Registers the four reports and DICFRAG.
void RegisterGroupedReportFunctions(FunctionTable& table);

}  // namespace velt
