// The light-bar menu of @...PROMPT / MENU TO.
#include <algorithm>

#include "runtime/console/console.h"
#include "runtime/console/key_codes.h"
#include "runtime/console/menu_step.h"
#include "runtime/platform/cp866.h"

namespace velt {

// Runs a light bar over a list of prompts until a key chooses one or leaves. Menu paints all
// prompts, then on each turn lights the current one, shows its message, reads a key and lets
// StepMenu decide what it means. ShowMessage writes cells directly, leaving the cursor alone, and
// keeps the shown length in the caller's variable so that the next call can erase exactly that
// text.
void Console::ShowMessage(std::string_view msg, int* shown_len) {
  if (msg_row_ < 0 || msg_row_ > MaxRow()) return;
  const int cols = MaxCol() + 1;
  int len = static_cast<int>(std::min<std::size_t>(msg.size(), static_cast<std::size_t>(cols)));
  int col = msg_centre_ ? (cols - len) / 2 : 0;
  // Blank what the previous message covered, then show this one.
  if (*shown_len > 0) {
    // The old start is worked out again from the old length. On 80 columns a centred message of 20
    // covers 30..49 and one of 10 only 35..44, so leftovers would show at both sides.
    int old_col = msg_centre_ ? (cols - *shown_len) / 2 : 0;
    for (int c = old_col; c < old_col + *shown_len; ++c)
      cells_[msg_row_][c] = Cell{' ', color_.standard};
  }
  for (int i = 0; i < len; ++i)
    cells_[msg_row_][col + i] = Cell{static_cast<uint8_t>(msg[i]), color_.standard};
  *shown_len = len;
}

int Console::Menu(const std::vector<MenuItem>& items, int start) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return 0;
  int cur = (start >= 1 && start <= n) ? start - 1 : 0;
  int msg_len = 0;
  auto show = [&](int i, uint8_t attr) {
    PutText(items[i].row, items[i].col, items[i].prompt, attr);
  };
  for (int i = 0; i < n; ++i) show(i, color_.standard);

  // The first prompt whose first non-blank character, upper-cased, is `k`.
  auto by_letter = [&](int k) {
    // Function keys are negative and Alt keys start at 256; the cast to a byte would turn them
    // into unrelated characters.
    if (k < 33 || k > 255) return -1;
    unsigned char u = Cp866LetterKey(static_cast<unsigned char>(k));
    for (int i = 0; i < n; ++i) {
      const std::string& p = items[i].prompt;
      std::size_t f = p.find_first_not_of(' ');
      if (f != std::string::npos && Cp866LetterKey(static_cast<unsigned char>(p[f])) == u) return i;
    }
    return -1;
  };

  for (;;) {
    show(cur, color_.enhanced);
    // An empty message still needs the call when an earlier one is on the screen, to erase it.
    if (!items[cur].message.empty() || msg_len > 0) ShowMessage(items[cur].message, &msg_len);
    row_ = items[cur].row;
    col_ = items[cur].col;
    // InKey rather than WaitKey, so that after a hot key's action the loop lights the bar and
    // shows the message again.
    int k = InKey(0);
    if (RunHotKey(k)) continue;  // the menu goes on where it was
    int next = cur;
    switch (StepMenu(k, cur, n, menu_wrap_, &next)) {
      case MenuStep::kLeave:
        return 0;
      case MenuStep::kChoose:
        return cur + 1;
      case MenuStep::kMove:
        break;
      case MenuStep::kOther: {
        int i = by_letter(k);
        if (i >= 0) {
          show(cur, color_.standard);
          cur = i;
          show(cur, color_.enhanced);
          if (!items[cur].message.empty() || msg_len > 0) ShowMessage(items[cur].message, &msg_len);
          return cur + 1;
        }
        Bell();  // no item starts with it, and the menu has no such key
        break;
      }
    }
    if (next != cur) {
      show(cur, color_.standard);
      cur = next;
    }
  }
}

}  // namespace velt
