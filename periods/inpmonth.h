// F8 in the journal (and " Дата {F8}" of the menu): the working date box, and
// after a changed month the question whether to switch to it.
#pragma once

#include <string>

#include "runtime/expr/context.h"
#include "runtime/value/date.h"

namespace velt {

// The date box at the top right: the month (a pick list) and the year
// ("####"), each change written to I->T_DATE at once. After Esc with a
// changed date: the corner date is redrawn and "Будем переводить на новый
// месяц?" asked; Нет keeps only the date (the open month stays for this
// run), Да switches (month_switch.h) when the new month's directory differs
// from the open one. A target month that exists already is replaced only
// after a second question naming it; its files are kept (period_files.h) and
// the user is told where. Sets RETR 0 after a switch.
void INPMONTH(Context& ctx);

// The month and year of a date as the archive and the questions name it:
// "АПРЕЛЬ 1996" (the name from MONTH, blanks trimmed).
std::string MonthTitle(Context& ctx, const Date& d);

// Asks, when the directory of `d`'s month exists under CUR_PATH, whether its
// data may be replaced; true when it does not exist or the user said Да.
bool MayReplaceMonth(Context& ctx, const Date& d);

}  // namespace velt
