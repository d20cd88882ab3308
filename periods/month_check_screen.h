// The month check on screen (Alt-P in the journal, " Пpовеpка месяца" in the
// box of " Сервис "), and before the month switch.
//
// The list fills the screen, colour CINP: an IBOX frame, the title
// " П Р О В Е Р К А   М Е С Я Ц А " on the top row in CL, a heading, one
// line per problem (CheckLineText) and the key legend on the bottom row.
// Keys: Enter opens the line's card (through the inpvelt slot) and, when the
// card is left, checks the month again and shows the new list; F5 prints the
// list; Esc leaves. An empty list says "Замечаний нет" in a box that waits
// for a key. No table is changed by the check or the list.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "periods/month_check.h"
#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"
#include "ui/dialogs/key_legend.h"

namespace velt {

// Runs the check with a message, then shows its list.
void CHECKMONTH(Context& ctx);

// Before the month switch: true to go on. When the check finds problems it
// says how many and asks whether to switch anyway ("Нет" first); Нет (or
// Esc) shows the list instead and gives false.
bool CheckBeforeSwitch(Context& ctx);

// One line of the list (78 characters): a "?" on a warning, the number, the
// name, the problem and the figure, each cut to its column but the figure,
// which takes room from the problem when it is longer.
std::string CheckLineText(const CheckLine& line);

// The keys of the list, as its bottom row shows them.
std::span<const KeyLegend> MonthCheckKeys();

// Registers CHECKMONTH.
void RegisterMonthCheckFunctions(FunctionTable& table);
// Alt-P in the journal.
void InstallMonthCheckKey(Context& ctx);

}  // namespace velt
