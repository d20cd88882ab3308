// What a box item that stands for a journal key does, and how a box closes
// the whole menu.
#pragma once

#include "runtime/expr/context.h"

namespace velt {

// Two Esc into the keyboard buffer: the box's next wait reads the first and
// returns, the bar's wait reads the second and the menu closes.
void CloseBothLevels(Context& ctx);

// LAST_USER := `key`, LEVEL2_<title> := `item`, RETR_USER := .T., then
// CloseBothLevels: the journal performs the key once the menu has closed.
void MenuCommand(Context& ctx, int key, int title, int item);

// LEVEL2_<title>, the item box `title` opens on.
int RememberedItem(Context& ctx, int title);

}  // namespace velt
