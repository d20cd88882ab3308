// The journal keys of the calculations: F3 the summary totals, F4 the
// monthly calculation, F5 the computation table, F8 the working date and the
// month switch. Added after any placeholder of these keys, which they replace.
#pragma once

#include "runtime/expr/context.h"

namespace velt {

void InstallPeriodJournalKeys(Context& ctx);

}  // namespace velt
