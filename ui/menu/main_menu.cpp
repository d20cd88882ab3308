#include "ui/menu/main_menu.h"

#include <algorithm>
#include <vector>

#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/screen_keys.h"
#include "ui/hooks/feature_hooks.h"
#include "ui/menu/menu_keys.h"
#include "ui/menu/not_built.h"

namespace velt {
namespace {

constexpr int kTitles = 6;
constexpr std::string_view kTitle[kTitles] = {" Учет "_cp,   " Словарь "_cp, " Индекс "_cp,
                                              " Печать "_cp, " Сервис "_cp,  " Архив "_cp};
// The first title's column from X_MIN, and the blanks between two titles.
constexpr int kFirstColumn = 7;
constexpr int kGap = 4;

int Var(Context& ctx, std::string_view name) {
  return static_cast<int>(dialog::NumberVar(ctx, name));
}

// The journal's screen and colour, put back when the menu closes.
class JournalScreen {
 public:
  explicit JournalScreen(Context& ctx)
      : con_(ctx.console()),
        color_(con_.color().text),
        image_(con_.SaveRect(0, 0, con_.MaxRow(), con_.MaxCol())) {}
  ~JournalScreen() {
    con_.RestoreRect(0, 0, con_.MaxRow(), con_.MaxCol(), image_);
    con_.SetColor(color_);
  }
  JournalScreen(const JournalScreen&) = delete;
  JournalScreen& operator=(const JournalScreen&) = delete;

 private:
  Console& con_;
  std::string color_;
  std::string image_;
};

std::vector<MenuItem> BarPrompts(Context& ctx) {
  std::vector<MenuItem> items;
  const int row = Var(ctx, "Y_MIN") + 1;
  int col = Var(ctx, "X_MIN") + kFirstColumn;
  for (std::string_view t : kTitle) {
    items.push_back({row, col, std::string(t), {}});
    // A title takes one byte per column, so with X_MIN 0 the first starts at 7 and the second at 7
    // + 6 + 4 = 17.
    col += static_cast<int>(t.size()) + kGap;
  }
  return items;
}

void OpenBox(Context& ctx, int title) {
  const MenuBoxFn box = Hooks(ctx).menu_boxes[static_cast<std::size_t>(title)];
  if (!box) {
    NotInThisVersion(ctx);
    return;
  }
  const BoxCorners c = MenuBoxCorners(ctx, title);
  box(ctx, c.y1, c.x1, c.y2, c.x2);
}

}  // namespace

// The bar and its boxes are laid out on 80 columns: in a wider window they
// stay where they are, with their widths.
namespace {
int BarRight(Context& ctx) { return Var(ctx, "X_MIN") + 79; }
}  // namespace

BoxCorners MenuBoxCorners(Context& ctx, int title) {
  const int y = Var(ctx, "Y_MIN") + 2, x = Var(ctx, "X_MIN"), x_max = BarRight(ctx);
  const int y_min = Var(ctx, "Y_MIN");
  switch (title) {
    case 1:
      return {y, x + 6, y_min + 12, x_max - 53};
    case 2:
      return {y, x + 16, y_min + 6, x_max - 42};
    case 3:
      return {y, x + 29, y_min + 8, x_max - 27};
    case 4:
      return {y, x + 41, y_min + 12, x_max - 15};
    case 5:
      return {y, x + 50, y_min + 13, x_max - 7};
    default:
      return {y, x + 58, y_min + 7, x_max - 6};
  }
}

std::string MENUMAIN(Context& ctx) {
  ProcScope proc(ctx, "MENUMAIN", __LINE__);
  KeyScreenScope help(ctx, KeyScreen::kMenu);
  proc.Private("LEVEL", Value::Int(1));
  Console& con = ctx.console();
  JournalScreen journal(ctx);
  const std::string cmenu = dialog::TextVar(ctx, "CMENU");
  con.SetColor(cmenu);
  const int y_min = Var(ctx, "Y_MIN");
  BOXTENJ(ctx, y_min, Var(ctx, "X_MIN") + 5, y_min + 2, BarRight(ctx) - 5,
          dialog::TextVar(ctx, "TBOX"));
  const std::vector<MenuItem> prompts = BarPrompts(ctx);
  int title = std::clamp(Var(ctx, "LEVEL1"), 1, kTitles);
  for (;;) {
    con.SetColor(cmenu);
    ctx.vars().Assign("LEVEL", Value::Int(1));
    int choice;
    {
      MenuHotKeys keys(ctx, /*box=*/false);
      proc.set_line(__LINE__);
      choice = con.Menu(prompts, title);
    }
    if (choice == 0) break;
    const std::string bar = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
    title = choice;
    proc.set_line(__LINE__);
    OpenBox(ctx, title);
    ctx.vars().Assign("LEVEL1", Value::Int(title));
    con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), bar);
  }
  return " ";
}

}  // namespace velt
