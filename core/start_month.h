// The month velt opens at start. A working date moved to another month with
// "Нет" at F8 names a month that was never made; opening it would show an
// empty register without a computation table. Such a month is passed over
// for the latest earlier month that was made, and the user is told.
#pragma once

#include <string>

#include "runtime/expr/context.h"

namespace velt {

// REQUIRES: CUR_PATH set and "config.vlt" open (area 9).
// When the directory of I->T_DATE's month has no computation table
// ("come.vlt", which the installation and every month switch write) and no
// assets, and an earlier month directory has one: I->T_DATE becomes the
// first day of the latest such month and is written out at once. Returns
// what to tell the user ("Месяц ЯHВАРЬ 2027 не создан: открыт ДЕКАБРЬ 2026"),
// or "" when the date stays.
std::string ChooseStartMonth(Context& ctx);

}  // namespace velt
