/*
 * Sizes a menu box and runs a scrolling light bar in it. BoxMenu keeps two zero-based numbers, the
 * highlighted prompt and the first visible one; each key changes them through one helper that
 * keeps the highlight inside the window, and the loop redraws from them. The caller sees prompts
 * numbered from 1, with 0 for no choice.
 */
#include "dictionaries/dict_box_menu.h"

#include <algorithm>

#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"

namespace velt {
namespace {

constexpr char kMoreAbove = '\x18';  // ↑
constexpr char kMoreBelow = '\x19';  // ↓

// The first prompt whose first non-blank character, upper-cased, is `k`; -1.
int ByLetter(const std::vector<std::string>& prompts, int k) {
  // Blanks, control codes and keys outside one byte never match, so the cast below loses nothing.
  if (k < 33 || k > 255) return -1;
  const unsigned char u = Cp866Upper(static_cast<unsigned char>(k));
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    const std::string& p = prompts[i];
    const std::size_t f = p.find_first_not_of(' ');
    if (f != std::string::npos && Cp866Upper(static_cast<unsigned char>(p[f])) == u)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

BoxGeometry FitBox(BoxGeometry given, int count, int lowest) {
  if (count <= given.rows()) return given;
  // With top 5, bottom 10 and lowest 12, eight prompts want bottom 5 + 8 + 1 = 14 and get 12,
  // which shows six rows. The outer max keeps a box already below the limit from shrinking.
  given.bottom = std::max(given.bottom, std::min(given.top + count + 1, lowest));
  return given;
}

int BoxMenu(Context& ctx, const BoxGeometry& box, const std::vector<std::string>& prompts,
            int start) {
  Console& con = ctx.console();
  const int n = static_cast<int>(prompts.size());
  if (n == 0) return 0;
  const int rows = std::max(1, std::min(box.rows(), n));
  const int col = box.left + 1;
  int cur = std::clamp(start, 1, n) - 1;
  // Puts the starting prompt on the last visible row where the list allows: 10 prompts, 4 rows and
  // start 7 give cur 6 and first 3.
  int first = std::clamp(cur - rows + 1, 0, n - rows);
  // Taken once, so a hot key that changes the console colour does not alter the bar.
  const uint8_t standard = con.color().standard, enhanced = con.color().enhanced;
  // The right side of the frame, put back where no arrow is due.
  const Cell side = con.At(box.top + 1, box.right);

  auto draw = [&] {
    for (int i = 0; i < rows; ++i)
      con.WriteAttr(box.top + 1 + i, col, prompts[first + i], first + i == cur ? enhanced : standard);
    if (n > rows) {
      const char edge = static_cast<char>(side.ch);
      con.WriteAttr(box.top + 1, box.right, std::string(1, first > 0 ? kMoreAbove : edge),
                    side.attr);
      con.WriteAttr(box.top + rows, box.right,
                    std::string(1, first + rows < n ? kMoreBelow : edge), side.attr);
    }
    con.SetPos(box.top + 1 + cur - first, col);
  };
  auto move_to = [&](int i) {
    cur = i;
    if (cur < first) first = cur;
    if (cur >= first + rows) first = cur - rows + 1;
  };

  for (;;) {
    draw();
    const int k = con.InKey(0);
    if (con.RunHotKey(k)) continue;
    switch (k) {
      case key::kEsc:
        return 0;
      case key::kEnter:
      case key::kPgUp:
      case key::kPgDn:
        return cur + 1;
      case key::kUp:
      case key::kLeft:
        move_to(cur > 0 ? cur - 1 : n - 1);
        break;
      case key::kDown:
      case key::kRight:
        move_to(cur < n - 1 ? cur + 1 : 0);
        break;
      case key::kHome:
        move_to(0);
        break;
      case key::kEnd:
        move_to(n - 1);
        break;
      default:
        if (int i = ByLetter(prompts, k); i >= 0) {
          move_to(i);
          // Shows the highlight on the prompt found by letter before the menu returns.
          draw();
          return cur + 1;
        }
        break;
    }
  }
}

}  // namespace velt
