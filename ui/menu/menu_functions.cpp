/*
 * Makes the menu reachable in two ways: by name through the function table, and from the bar
 * through the box slots. Small adapters turn the C++ functions into table entries by unpacking the
 * arguments and wrapping the results.
 */
#include "ui/menu/menu_functions.h"

#include "ui/dialogs/dialog_support.h"
#include "ui/hooks/feature_hooks.h"
#include "ui/menu/main_menu.h"
#include "ui/menu/menu_acco.h"
#include "ui/menu/menu_keys.h"
#include "ui/menu/menu_regim.h"

namespace velt {
namespace {

using BoxFn = std::string (*)(Context&, int, int, int, int);

// The returned function keeps the pointer `name`, not a copy of the text, so the text must outlive
// the table entry; the string literals passed here do.
NativeFn Box(BoxFn fn, const char* name) {
  return [fn, name](Context& ctx, Args a) {
    auto n = [&](std::size_t i) { return dialog::Pos(dialog::NumArg(a, i, name)); };
    return Value::Char(fn(ctx, n(0), n(1), n(2), n(3)));
  };
}

NativeFn Procedure(void (*p)(Context&)) {
  return [p](Context& ctx, Args) {
    p(ctx);
    return Value();
  };
}

}  // namespace

void RegisterMenuFunctions(FunctionTable& t) {
  t.Register("MENUMAIN", [](Context& ctx, Args) { return Value::Char(MENUMAIN(ctx)); });
  t.Register("MENUACCO", Box(&MENUACCO, "MENUACCO"));
  t.Register("MENUREGIM", Box(&MENUREGIM, "MENUREGIM"));
  t.Register("ONKEYMENUP", Procedure(&ONKEYMENUP));
  t.Register("OFKEYMENUP", Procedure(&OFKEYMENUP));
  t.Register("ONKEYMENUD", Procedure(&ONKEYMENUD));
  t.Register("OFKEYMENUD", Procedure(&OFKEYMENUD));
}

void InstallMenu(Context& ctx) {
  RegisterMenuFunctions(ctx.functions());
  FeatureHooks& h = Hooks(ctx);
  // A slot returns nothing, so the " " of the box is dropped here.
  h.menu_boxes[1] = [](Context& c, int y1, int x1, int y2, int x2) { MENUACCO(c, y1, x1, y2, x2); };
  h.menu_boxes[5] = [](Context& c, int y1, int x1, int y2, int x2) {
    MENUREGIM(c, y1, x1, y2, x2);
  };
}

}  // namespace velt
