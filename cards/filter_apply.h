// The stored selection applied to the journal: the selection line under the
// browse and the asset table's filter.
#pragma once

#include <string_view>

#include "runtime/expr/context.h"

namespace velt {

// Draws the selection line (row Y_MAX-2: 80 blocks in C with " В Ы Б О Р К А "
// centred in CL; row Y_MAX-1: 78 blanks from X_MIN+1), sets the filter of the
// asset table (area 1) to the stored condition I->L_FILTER (blanks around it
// removed; none when it is empty or "filter.vlt" has no criteria), goes to
// the first record and writes the description I->N_FILTER centred on row
// Y_MAX-1 from INT(X_SRM - length / 2) + 1 in C (a description longer than
// the 78 columns of the line is written from X_MIN+1 and cut to them).
//
// A stored condition that does not compile, names something the asset table
// and the variables lack, or is not a logical expression, is reported once
// through the error handler; the journal then shows every record. The stored
// texts are left as they are.
void INITFILTER(Context& ctx);

// Sets the asset table's filter to `condition` (its text kept beside it),
// after compiling it and trying it on the current record. False, with the
// filter cleared, when that failed (the fault went to the error handler).
bool ApplyAssetFilter(Context& ctx, std::string_view condition);

}  // namespace velt
