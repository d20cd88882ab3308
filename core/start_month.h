// The month velt opens at start. A working date moved to another month with
// "Нет" at F8 names a month that was never made; opening it would show an
// empty register without a computation table. The user is offered the
// latest earlier month that was made instead.
#pragma once

#include <string>

#include "runtime/expr/context.h"

namespace velt {

// REQUIRES: CUR_PATH set and "config.vlt" open (area 9).
// When the directory of I->T_DATE's month has no computation table
// ("come.vlt", which the installation and every month switch write) and no
// assets, and an earlier month directory has one, asks "Месяц ЯHВАРЬ 2027 не
// создан. Открыть ДЕКАБРЬ 2026?" (Да first). Да: I->T_DATE becomes the first
// day of the latest such month, written out at once. Нет or Esc: the date
// stays, and the start makes the new month from the structure files as for
// any month without a directory.
void ChooseStartMonth(Context& ctx);

}  // namespace velt
