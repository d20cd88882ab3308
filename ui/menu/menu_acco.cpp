/*
 * Turns a table of texts and keys into a drop-down box and passes the key of the chosen prompt to
 * MenuCommand, until the box answers 0.
 */
#include "ui/menu/menu_acco.h"

#include <vector>

#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "ui/menu/drop_down.h"
#include "ui/menu/menu_command.h"

namespace velt {
namespace {

constexpr int kTitle = 1;
constexpr int kSeparator = 0;  // not a key: the line is a separator

struct Line {
  std::string_view text;
  int key;
};
// Every item stands for the journal key beside it.
constexpr Line kLines[] = {
    {" Создать      {INS}"_cp, key::kIns}, {" Коppектиpовать    "_cp, key::kEnter},
    {" Удалить      {DEL}"_cp, key::kDel}, {" Сумма         {F3}"_cp, key::kF3},
    {" Расчитать     {F4}"_cp, key::kF4},  {" Таблица       {F5}"_cp, key::kF5},
    {" Дата          {F8}"_cp, key::kF8},  {"█───────────────────█"_cp, kSeparator},
    {" Выход             "_cp, key::kEsc},
};

}  // namespace

std::string MENUACCO(Context& ctx, int y1, int x1, int y2, int x2) {
  std::vector<BoxLine> lines;
  std::vector<int> keys;
  for (const Line& l : kLines) {
    if (l.key == kSeparator) {
      lines.push_back(BoxLine::Separator(l.text));
    } else {
      lines.push_back(BoxLine::Prompt(l.text));
      // Only prompts add a key, so choice - 1 indexes this list: the last item is kLines[8] but
      // choice 8, hence keys[7].
      keys.push_back(l.key);
    }
  }
  DropDown box(ctx, y1, x1, y2, x2, std::move(lines));
  for (int item = RememberedItem(ctx, kTitle);;) {
    const int choice = box.Choose(item);
    if (choice == 0) break;
    item = choice;
    // The loop goes on after this so that the next Choose takes the first Esc and the bar the
    // second. Leaving at once would give the bar the first and leave the second in the buffer for
    // whatever reads next.
    MenuCommand(ctx, keys[static_cast<std::size_t>(choice - 1)], kTitle, choice);
    box.Restore();
  }
  return " ";
}

}  // namespace velt
