// The box of " Сервис ": the about screen (Hooks(ctx).about) and the
// calculator (CALCULATOR), after which the box shows again with the item
// just used highlighted and LEVEL2_5 unchanged; then journal keys F6, F7,
// Space, "+", "-", F9 and, below a separator, " Пpовеpка месяца" and
// " История каpточки" (the journal's Alt-P, the month check, and Alt-H, the
// current asset's history), which record the key (LEVEL2_5 := the item) and
// close both menu levels.
#pragma once

#include <string>

#include "runtime/expr/context.h"

namespace velt {

// The box at the given corners, opening on item LEVEL2_5. Returns " ".
std::string MENUREGIM(Context& ctx, int y1, int x1, int y2, int x2);

}  // namespace velt
