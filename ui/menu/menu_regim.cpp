#include "ui/menu/menu_regim.h"

#include <vector>

#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "ui/calculator/calculator.h"
#include "ui/hooks/feature_hooks.h"
#include "ui/menu/drop_down.h"
#include "ui/menu/menu_command.h"
#include "ui/menu/not_built.h"

namespace velt {
namespace {

constexpr int kTitle = 5;
// Not journal keys: the line is a separator, or an item that runs its
// function and shows the box again.
constexpr int kSeparator = 0;
constexpr int kAbout = 1000;
constexpr int kCalculator = 1001;
// The month check and the current asset's history are the journal's Alt-P
// and Alt-H (key::AltOf('P'), key::AltOf('H')).
constexpr int kAltP = key::kAltBase + 25;
constexpr int kAltH = key::kAltBase + 35;

struct Line {
  std::string_view text;
  int key;
};
constexpr Line kLines[] = {
    {" Hемного обо мне...  "_cp, kAbout},       {"█─────────────────────█"_cp, kSeparator},
    {" Калькулятор    {Tab}"_cp, kCalculator},  {" Выбрать         {F6}"_cp, key::kF6},
    {" Искать          {F7}"_cp, key::kF7},     {" Пометить     {Space}"_cp, key::kSpace},
    {" Заселектировать  {+}"_cp, '+'},          {" Разселектировать {-}"_cp, '-'},
    {"█─────────────────────█"_cp, kSeparator}, {" Настройка       {F9}"_cp, key::kF9},
    {"█─────────────────────█"_cp, kSeparator}, {" Пpовеpка месяца"_cp, kAltP},
    {" История каpточки"_cp, kAltH},
};

}  // namespace

std::string MENUREGIM(Context& ctx, int y1, int x1, int y2, int x2) {
  std::vector<BoxLine> lines;
  std::vector<int> actions;
  for (const Line& l : kLines) {
    if (l.key == kSeparator) {
      lines.push_back(BoxLine::Separator(l.text));
    } else {
      lines.push_back(BoxLine::Prompt(l.text));
      actions.push_back(l.key);
    }
  }
  DropDown box(ctx, y1, x1, y2, x2, std::move(lines));
  for (int item = RememberedItem(ctx, kTitle);;) {
    const int choice = box.Choose(item);
    if (choice == 0) break;
    item = choice;
    const int action = actions[static_cast<std::size_t>(choice - 1)];
    // The about screen and the calculator leave LEVEL2_5 alone: the box
    // opens next time on the last key item chosen.
    if (action == kAbout) {
      if (const auto& about = Hooks(ctx).about)
        about(ctx);
      else
        NotInThisVersion(ctx);
    } else if (action == kCalculator) {
      CALCULATOR(ctx);
    } else {
      MenuCommand(ctx, action, kTitle, choice);
    }
    box.Restore();
  }
  return " ";
}

}  // namespace velt
