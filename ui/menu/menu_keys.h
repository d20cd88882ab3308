// The hot keys of the main menu. While the bar or a drop-down box waits for a
// choice, the journal's keys stay live: each one records its key as the
// command for the journal and closes the open menu levels, so that the
// journal performs it exactly as if it had been pressed there.
//
// The command protocol: LAST_USER (numeric) and RETR_USER (logical) are the
// journal's privates (JOURFUNC); LEVEL is the private menu depth of MENUMAIN,
// 1 while the bar waits, 2 while a box does.
#pragma once

#include "runtime/expr/context.h"

namespace velt {

// LAST_USER := `key`, RETR_USER := .T., then one Esc into the keyboard
// buffer when LEVEL is 1 and two when it is 2 (none without a menu).
void HotKeyCommand(Context& ctx, int key);
void DELKEY(Context& ctx);    // Del (7)
void INSKEY(Context& ctx);    // Ins (22)
void F4KEY(Context& ctx);     // F4 (-3)
void F5KEY(Context& ctx);     // F5 (-4)
void F6KEY(Context& ctx);     // F6 (-5)
void F7KEY(Context& ctx);     // F7 (-6)
void F8KEY(Context& ctx);     // F8 (-7)
void F9KEY(Context& ctx);     // F9 (-8)
void SPACEKEY(Context& ctx);  // Space (32)
void PLUSKEY(Context& ctx);   // "+" (43)
void MINUSKEY(Context& ctx);  // "-" (45)
// Esc, Left (or Right), Enter into the keyboard buffer: the box closes, the
// bar moves one title over (wrapping) and that title's box opens.
void LEFTKEYMEN(Context& ctx);
void RIGHTKEYME(Context& ctx);

// Bind / unbind the hot keys of the bar (Del, Ins, F4..F9, Space, "+", "-")
// and of a box (the same, and Left, Right). Unbinding clears the keys, so
// nothing bound to them before survives a menu.
void ONKEYMENUP(Context& ctx);
void OFKEYMENUP(Context& ctx);
void ONKEYMENUD(Context& ctx);
void OFKEYMENUD(Context& ctx);

// The bar's (`box` false) or a box's hot keys bound for the scope's life,
// unbound on every way out.
class MenuHotKeys {
 public:
  MenuHotKeys(Context& ctx, bool box);
  ~MenuHotKeys();
  MenuHotKeys(const MenuHotKeys&) = delete;
  MenuHotKeys& operator=(const MenuHotKeys&) = delete;

 private:
  Context& ctx_;
  bool box_;
};

}  // namespace velt
