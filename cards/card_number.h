// The asset number on the card: one asset per number, and an asset that gets
// another number takes its postings along, so that no posting counts for two
// assets or stays behind under a number the asset no longer has.
#pragma once

#include "runtime/expr/context.h"

namespace velt {

// REQUIRES: the current record of area 1 is the asset, its NUMBER just
// edited from `old` to another value.
// A number that another asset of the register carries (marked ones too) is
// refused with a message naming that asset (number and name). A new number
// of an asset with postings asks first; Да moves every posting of the old
// number to the new one and writes both tables out, Нет leaves the card as
// it was. An asset without postings takes the new number at once. A blank
// number (0, a new card's) is never taken for another asset's.
// Returns true when the new number stays; false when the field holds `old`
// again.
bool SettleNumberChange(Context& ctx, const Value& old);

}  // namespace velt
