// F5 in the journal (and " Таблица {F5}" of the menu): the editor of the
// computation table "come.vlt" of the open month.
#pragma once

#include "runtime/expr/context.h"

namespace velt {

// Full-screen browse of "come.vlt" in area 8 (" Т А Б Л И Ц А  Р А С Ч Е Т О В "):
// columns NAME, DEBET, KREDIT and the formula's first 50 stored characters
// as TRANSLATE shows them. Leaves the work area, the colour and the screen as
// it found them.
void COMETABLE(Context& ctx);

// The key line on the bottom row: "МЕНЮ: " and Enter, INS, DEL, F5, ESC.
void MENUTABLE(Context& ctx);

// The browse's key handling: Enter or a data key edits the cell (the formula
// in the editor window ED, the other columns in place), Ins inserts a row
// (INSERT), Del deletes one (DELGLOSS), F5 prints the table (DBLPT1), Esc
// leaves. Returns the browse protocol's 0, 1 or 2.
int TABLEFUNC(Context& ctx, int mode, int ptr);

}  // namespace velt
