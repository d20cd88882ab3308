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
//   TAXLPT1    "taxreg.prn"   the tax register by depreciation group
//              (taxgroup.dic, TAXGROUP), asked no grouping: DCOST tax cost,
//              DSUMMA this month's tax charge, DKREDIT tax depreciation and
//              DSALDO tax residual at the end of the month.
//   RAZNLPT1   "razn.prn"     the assets whose books differ, one group:
//              DAOST / DTOST the accounting / tax residual at the end of the
//              month, DRAZN their difference (tax less accounting), DAAM /
//              DTAM the month's charge in each, DAHEAD / DTHEAD the
//              difference where accounting / the tax book runs ahead.
// The two tax reports say so and print nothing when the asset table lacks
// the tax fields.
#pragma once

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

void VELTLPT1(Context& ctx);
void OBORBLPT1(Context& ctx);
void OBORALPT1(Context& ctx);
void OPISJLPT1(Context& ctx);
void TAXLPT1(Context& ctx);
void RAZNLPT1(Context& ctx);

// Registers the six reports and DICFRAG.
void RegisterGroupedReportFunctions(FunctionTable& table);

}  // namespace velt
