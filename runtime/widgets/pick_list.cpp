/*
 * Runs a modal loop that redraws the whole window, waits for a key and then moves the highlight or
 * returns. Two 0-based indexes carry the state, the highlighted item and the item on the top row,
 * and results become 1-based only on return.
 */
#include "runtime/widgets/pick_list.h"

#include <algorithm>

#include "runtime/console/key_codes.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"

namespace velt {

int PickList(Context& ctx, int top, int left, int bottom, int right,
             const std::vector<std::string>& items, int start) {
  int ended = 0;
  return PickListKeys(ctx, top, left, bottom, right, items, start, {}, &ended);
}

int PickListKeys(Context& ctx, int top, int left, int bottom, int right,
                 const std::vector<std::string>& items, int start, std::span<const int> also,
                 int* ended) {
  *ended = key::kEsc;
  const int n = static_cast<int>(items.size());
  // Must come before the clamp below, whose range 1..n needs at least one item; the ended key
  // already reads Esc.
  if (n == 0) return 0;
  Console& con = ctx.console();
  const int rows = std::max(1, bottom - top + 1);
  const int width = std::max(1, right - left + 1);
  int cur = std::clamp(start, 1, n) - 1;
  // Fills the window near the end of the list: 12 items, 5 rows and start 10 give cur 9 and first
  // 7.
  int first = std::max(0, std::min(cur, n - rows));  // item shown on the top row
  if (cur - first >= rows) first = cur - rows + 1;

  auto text_of = [&](int i) {
    // Rows past the last item become blanks, so a short list still paints its whole window.
    std::string t = i < n ? items[i] : std::string();
    t.resize(width, ' ');
    return t;
  };
  auto draw = [&] {
    for (int r = 0; r < rows; ++r) {
      int i = first + r;
      uint8_t attr = i == cur ? con.color().enhanced : con.color().standard;
      con.WriteAttr(top + r, left, text_of(i), i < n ? attr : con.color().standard);
    }
    con.SetPos(top + (cur - first), left);
  };
  // Scrolls just enough to keep the highlight visible: with 5 rows and first 0, moving to 7 makes
  // first 3.
  auto move_to = [&](int i) {
    cur = std::clamp(i, 0, n - 1);
    if (cur < first) first = cur;
    if (cur >= first + rows) first = cur - rows + 1;
  };

  for (;;) {
    draw();
    int k = con.WaitKey();
    // Tested before the switch, so a key listed here loses its usual meaning, letter search
    // included.
    if (std::find(also.begin(), also.end(), k) != also.end()) {
      *ended = k;
      return cur + 1;
    }
    switch (k) {
      case key::kEnter:
        *ended = k;
        return cur + 1;
      case key::kEsc:
        return 0;
      case key::kUp:
        move_to(cur - 1);
        break;
      case key::kDown:
        move_to(cur + 1);
        break;
      case key::kPgUp:
        move_to(cur - rows);
        first = std::max(0, std::min(first, cur));
        break;
      case key::kPgDn:
        move_to(cur + rows);
        break;
      case key::kHome:
      case key::kCtrlPgUp:
        move_to(0);
        break;
      case key::kEnd:
      case key::kCtrlPgDn:
        move_to(n - 1);
        break;
      default:
        if (k > 32 && k <= 255) {
          unsigned char want = Cp866LetterKey(static_cast<unsigned char>(k));
          // Step n comes back to the highlighted item, so a sole match stays put.
          for (int step = 1; step <= n; ++step) {
            int i = (cur + step) % n;
            const std::string& s = items[i];
            std::size_t f = s.find_first_not_of(' ');
            if (f != std::string::npos && Cp866LetterKey(static_cast<unsigned char>(s[f])) == want) {
              move_to(i);
              break;
            }
          }
        }
        break;
    }
  }
}

}  // namespace velt
