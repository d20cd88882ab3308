// MENUDICT: the box of " Словарь " in the main menu.
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/memvars.h"
#include "dictionaries/dict_box_menu.h"
#include "dictionaries/glossary.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

constexpr std::string_view kNoDictionaries = "Словари не заданы (diction.vlt)"_cp;

// The journal keys that work while the box waits: each closes both menu
// levels and lets the journal perform it; Left and Right open the
// neighbouring box.
class BoxHotKeys {
 public:
  explicit BoxHotKeys(Context& ctx) : con_(ctx.console()) {
    struct Binding {
      int key;
      void (*fn)(Context&);
    };
    static constexpr Binding kKeys[] = {
        {key::kDel, &DELKEY},     {key::kIns, &INSKEY},     {key::kF4, &F4KEY},
        {key::kF5, &F5KEY},       {key::kF6, &F6KEY},       {key::kF7, &F7KEY},
        {key::kF8, &F8KEY},       {key::kF9, &F9KEY},       {key::kSpace, &SPACEKEY},
        {'+', &PLUSKEY},          {'-', &MINUSKEY},         {key::kLeft, &LEFTKEYMEN},
        {key::kRight, &RIGHTKEYME}};
    for (const Binding& b : kKeys) {
      con_.SetKey(b.key, [&ctx, fn = b.fn](int) { fn(ctx); });
      keys_.push_back(b.key);
    }
  }
  ~BoxHotKeys() {
    for (int k : keys_) con_.ClearKey(k);
  }
  BoxHotKeys(const BoxHotKeys&) = delete;
  BoxHotKeys& operator=(const BoxHotKeys&) = delete;

 private:
  Console& con_;
  std::vector<int> keys_;
};

// The prompts as stored, padded to the box's inner width so that the
// highlight spans it.
std::vector<std::string> Prompts(Context& ctx, int width) {
  std::vector<std::string> out;
  const Value* size = ctx.vars().Find("SIZE_DICT");
  const int n = size != nullptr && size->is_num() ? static_cast<int>(size->num()) : 0;
  for (int i = 1; i <= n; ++i) {
    std::string p = core::ArrayText(ctx, "DICT_PRM", i);
    if (static_cast<int>(p.size()) < width) p.resize(static_cast<std::size_t>(width), ' ');
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

std::string MENUDICT(Context& ctx, int y1, int x1, int y2, int x2) {
  ProcScope proc(ctx, "MENUDICT", __LINE__);
  proc.Private("DICT_FLD");
  proc.Private("DICT_NAM");
  proc.Private("TITL1");
  Console& con = ctx.console();
  const std::vector<std::string> prompts = Prompts(ctx, x2 - x1 - 1);
  if (prompts.empty()) {
    WARNWRITE(ctx, kNoDictionaries);
    return " ";
  }
  dialog::ColorScope color(con, core::TextVar(ctx, "CMENU"));
  const BoxGeometry box = FitBox({y1, x1, y2, x2}, static_cast<int>(prompts.size()),
                                 core::IntVar(ctx, "Y_MAX") - 1);
  BOXTENJ(ctx, box.top, box.left, box.bottom, box.right, core::TextVar(ctx, "TBOX"));
  ctx.vars().Assign("LEVEL", Value::Int(2));
  int item = core::IntVar(ctx, "LEVEL2_2");
  for (;;) {
    int k = 0;
    {
      BoxHotKeys hot(ctx);
      proc.set_line(__LINE__);
      k = BoxMenu(ctx, box, prompts, item);
    }
    if (k == 0) break;
    const std::string image = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
    proc.set_line(__LINE__);
    GlossaryScreen(ctx, k);
    ctx.vars().Assign("LEVEL2_2", Value::Int(k));
    con.SetColor(core::TextVar(ctx, "CMENU"));
    con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), image);
    item = k;
  }
  return " ";
}

}  // namespace velt
