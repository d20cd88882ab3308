/*
 * Records a chosen item's key in the journal's variables, remembers the item per title, and closes
 * the menu through the keyboard buffer.
 */
#include "ui/menu/menu_command.h"

#include <string>

#include "runtime/console/key_codes.h"
#include "ui/dialogs/dialog_support.h"

namespace velt {
namespace {

std::string MemoryName(int title) { return "LEVEL2_" + std::to_string(title); }

}  // namespace

void CloseBothLevels(Context& ctx) { ctx.console().Stuff({key::kEsc, key::kEsc}); }

void MenuCommand(Context& ctx, int key_code, int title, int item) {
  ctx.vars().Assign("LAST_USER", Value::Int(key_code));
  ctx.vars().Assign(MemoryName(title), Value::Int(item));
  ctx.vars().Assign("RETR_USER", Value::Bool(true));
  CloseBothLevels(ctx);
}

// The stored number is returned as it stands; DropDown::Choose turns one out of range into 1.
int RememberedItem(Context& ctx, int title) {
  return static_cast<int>(dialog::NumberVar(ctx, MemoryName(title)));
}

}  // namespace velt
