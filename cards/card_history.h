// F5 on the card: the asset's history (asset_history.h) on a screen of its
// own, colour CINP, an IBOX frame with " И С Т О Р И Я   К А Р Т О Ч К И "
// on the top row and the key legend on the bottom one. Under the asset's
// number and name, one line per month, newest first: the month ("*" before
// the first month the asset has a card), DEBET, KREDIT, the month's charge,
// SALDO and the division; under it each posting of the month that is not a
// charge, with its accounts and amount. Keys: Enter shows every posting of
// the line's month in a box (Esc or Enter closes it); F5 prints the history
// (the history_print slot, "history.prn"); Esc goes back to the card.
// No table is changed.
#pragma once

#include <span>
#include <string>

#include "periods/asset_history.h"
#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"
#include "ui/dialogs/key_legend.h"

namespace velt {

// The history of the current asset of area 1, until Esc. Screen and colour
// are put back.
void HISTVELT(Context& ctx);

// The month as the history names it: the name of MONTH and the year
// ("ДЕКАБРЬ  2026", 13 characters).
std::string HistoryMonthLabel(Context& ctx, const Date& month);

// The keys of the history, as its bottom row shows them.
std::span<const KeyLegend> HistoryKeys();

// Registers HISTVELT.
void RegisterHistoryFunctions(FunctionTable& table);
// Alt-H in the journal: the history of the asset under the cursor.
void InstallHistoryJournalKey(Context& ctx);

}  // namespace velt
