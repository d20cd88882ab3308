// The settings dialog (F9 in the journal, " Настройка       {F9}" in the
// service box): five items in a light bar, each followed by its value.
//
//   1 "Дебетовый  счет:"  I->DEBET, edited in place (row Y1+2, column X1+19)
//   2 "Кpедитовый счет:"  I->KREDIT (row Y1+4, column X1+19)
//   3 "Pасчет по:"        "ВИДУ ОС      " while RASHETDIC is "species.dic",
//                         else "ПОДPАЗДЕЛЕHИЮ"; choosing it switches the
//                         calculation dictionary between species.dic /
//                         species.ntx and division.dic / division.ntx
//   4 "Ширина печати:"    I->LEN_LPT1 (row Y1+8, column X1+17)
//   5 "Перевод листа:"    "ДА " when I->IS_LIST, else "НЕТ"; choosing it
//                         inverts the flag
// The fields of "config.vlt" are changed in place with their own width and
// type (Esc leaves a field unchanged) and the change is committed to the
// file at once; the dictionary choice is the memvars' and lasts for the run.
#pragma once

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// The dialog in the window (Y1, X1)-(Y2, X2), colour CMENU, IBOX frame with
// shadow, " Н А С Т Р О Й К А " in CL on the top edge. Esc closes it; the
// screen and the colour are put back. RETR is not changed.
void TUNE(Context& ctx, double y1, double x1, double y2, double x2);

// TUNE(Y_SRM-6, X_SRM-20, Y_SRM+6, X_SRM+20): the journal's F9.
void TuneFromJournal(Context& ctx);

// Registers TUNE(Y1, X1, Y2, X2).
void RegisterTuneFunctions(FunctionTable& table);

}  // namespace velt
