// What a key does to a light-bar menu, shared by the console's menu and the
// drop-down boxes of the main menu (which also scroll).
#pragma once

namespace velt {

enum class MenuStep { kChoose, kLeave, kMove, kOther };

// The key's effect on a menu of `n` prompts with prompt `cur` (0-based) lit:
// Enter, PgUp, PgDn choose; Esc leaves; the arrows, Home and End move to
// *next (wrapping at the ends when `wrap`); anything else is kOther (a
// letter, for the caller to look up).
MenuStep StepMenu(int key, int cur, int n, bool wrap, int* next);

}  // namespace velt
