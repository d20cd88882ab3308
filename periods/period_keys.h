// The journal keys of the calculations: F3 the summary totals, F4 the
// monthly calculation.
#pragma once

#include "runtime/expr/context.h"

namespace velt {

void InstallPeriodJournalKeys(Context& ctx);

}  // namespace velt
