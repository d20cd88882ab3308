// MENUDICT: the box of " Словарь " in the main menu.
#include <string>
#include <vector>

#include "core/memvars.h"
#include "dictionaries/glossary.h"
#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialogs.h"
#include "ui/menu/drop_down.h"

namespace velt {
namespace {

constexpr std::string_view kNoDictionaries = "Словари не заданы (diction.vlt)"_cp;

// One prompt per dictionary, as stored.
std::vector<BoxLine> Prompts(Context& ctx) {
  // A SIZE_DICT that is missing or not numeric counts as 0, so the list stays empty and MENUDICT
  // warns instead of opening a box.
  std::vector<BoxLine> out;
  const Value* size = ctx.vars().Find("SIZE_DICT");
  const int n = size != nullptr && size->is_num() ? static_cast<int>(size->num()) : 0;
  for (int i = 1; i <= n; ++i) out.push_back(BoxLine::Prompt(core::ArrayText(ctx, "DICT_PRM", i)));
  return out;
}

}  // namespace

std::string MENUDICT(Context& ctx, int y1, int x1, int y2, int x2) {
  ProcScope proc(ctx, "MENUDICT", __LINE__);
  // Declared here so that they outlive each GlossaryScreen call, which only assigns them; its key
  // functions then read them by name.
  proc.Private("DICT_FLD");
  proc.Private("DICT_NAM");
  proc.Private("TITL1");
  std::vector<BoxLine> prompts = Prompts(ctx);
  if (prompts.empty()) {
    WARNWRITE(ctx, kNoDictionaries);
    return " ";
  }
  DropDown box(ctx, y1, x1, y2, x2, std::move(prompts));
  for (int item = core::IntVar(ctx, "LEVEL2_2");;) {
    proc.set_line(__LINE__);
    const int k = box.Choose(item);
    if (k == 0) break;
    proc.set_line(__LINE__);
    GlossaryScreen(ctx, k);
    // Stored after the screen closes, so the next MENUDICT call starts on this prompt; item does
    // the same for the next turn of the loop.
    ctx.vars().Assign("LEVEL2_2", Value::Int(k));
    box.Restore();
    item = k;
  }
  return " ";
}

}  // namespace velt
