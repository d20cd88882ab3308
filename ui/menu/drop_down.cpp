#include "ui/menu/drop_down.h"

#include <algorithm>

#include "runtime/console/menu_step.h"
#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/menu/menu_keys.h"

namespace velt {
namespace {

constexpr std::string_view kMoreAbove = "▲"_cp;
constexpr std::string_view kMoreBelow = "▼"_cp;

// The prompt chosen by a letter: the first whose first non-blank character,
// upper-cased, is the key's; -1 when none.
int ByLetter(const std::vector<BoxLine>& lines, const std::vector<int>& prompt_lines, int k) {
  if (k < 33 || k > 255) return -1;
  const unsigned char u = Cp866LetterKey(static_cast<unsigned char>(k));
  for (std::size_t i = 0; i < prompt_lines.size(); ++i) {
    const std::string& p = lines[static_cast<std::size_t>(prompt_lines[i])].text;
    std::size_t f = p.find_first_not_of(' ');
    if (f != std::string::npos && Cp866LetterKey(static_cast<unsigned char>(p[f])) == u)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// A frame needs two rows besides its lines: from row 2, 30 lines ask for bottom 33, but with last
// row 24 the box stops at 23 and shows 20 of them. The outer max keeps the result from falling
// above `y2`.
int GrownBottom(int y1, int y2, int lines, int y_max) {
  const int needed = y1 + lines + 1;
  if (needed <= y2) return y2;
  return std::max(y2, std::min(needed, y_max - 1));
}

DropDown::DropDown(Context& ctx, int y1, int x1, int y2, int x2, std::vector<BoxLine> lines)
    : ctx_(ctx), y1_(y1), x1_(x1), y2_(y2), x2_(x2), lines_(std::move(lines)) {
  y2_ = GrownBottom(y1_, y2_, static_cast<int>(lines_.size()), ctx.console().MaxRow());
  ctx.console().SetColor(dialog::TextVar(ctx, "CMENU"));
  BOXTENJ(ctx, y1_, x1_, y2_, x2_, dialog::TextVar(ctx, "TBOX"));
  ctx.vars().Assign("LEVEL", Value::Int(2));
}

std::string DropDown::Padded(const std::string& text) const {
  std::string out = text;
  // The max keeps a negative width from becoming a huge unsigned size. Columns 6 and 26 give 19
  // characters.
  out.resize(static_cast<std::size_t>(std::max(0, x2_ - x1_ - 1)), ' ');
  return out;
}

int DropDown::Choose(int start) {
  Console& con = ctx_.console();
  con.SetColor(dialog::TextVar(ctx_, "CMENU"));
  std::vector<int> prompt_lines;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (!lines_[i].separator) prompt_lines.push_back(static_cast<int>(i));
  const int n = static_cast<int>(prompt_lines.size());
  if (n == 0) return 0;
  if (start < 1 || start > n) start = 1;
  int choice;
  {
    // The inner scope ends the bindings before Choose returns, so the chosen item's function runs
    // without them.
    MenuHotKeys keys(ctx_, /*box=*/true);
    choice = static_cast<int>(lines_.size()) <= rows() ? ChooseFitting(prompt_lines, start)
                                                       : ChooseScrolling(prompt_lines, start);
  }
  image_ = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
  return choice;
}

void DropDown::Restore() {
  Console& con = ctx_.console();
  if (!image_.empty()) con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), image_);
}

int DropDown::ChooseFitting(const std::vector<int>& prompt_lines, int start) {
  Console& con = ctx_.console();
  std::vector<MenuItem> items;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const int row = y1_ + 1 + static_cast<int>(i);
    if (lines_[i].separator)
      con.Write(row, x1_, lines_[i].text.substr(0, static_cast<std::size_t>(x2_ - x1_ + 1)));
  }
  for (int line : prompt_lines)
    items.push_back(
        {y1_ + 1 + line, x1_ + 1, Padded(lines_[static_cast<std::size_t>(line)].text), {}});
  return con.Menu(items, start);
}

void DropDown::DrawWindow(const std::vector<int>& prompt_lines, int top, int current) {
  Console& con = ctx_.console();
  const ColorPairs& colors = con.color();
  const int shown = rows();
  const int current_line = prompt_lines[static_cast<std::size_t>(current)];
  for (int i = 0; i < shown; ++i) {
    const int line = top + i;
    const int row = y1_ + 1 + i;
    const BoxLine& l = lines_[static_cast<std::size_t>(line)];
    if (l.separator) {
      con.WriteAttr(row, x1_, l.text.substr(0, static_cast<std::size_t>(x2_ - x1_ + 1)),
                    colors.standard);
    } else {
      con.WriteAttr(row, x1_ + 1, Padded(l.text),
                    line == current_line ? colors.enhanced : colors.standard);
    }
  }
  const std::string side = dialog::TextVar(ctx_, "TBOX").substr(3, 1);
  const int last_top = static_cast<int>(lines_.size()) - shown;
  // Written after the lines, since a separator reaches column x2 and would cover the marker. At
  // either end of the list the plain side character takes the marker's place.
  con.WriteAttr(y1_ + 1, x2_, top > 0 ? kMoreAbove : side, colors.standard);
  con.WriteAttr(y2_ - 1, x2_, top < last_top ? kMoreBelow : side, colors.standard);
  con.SetPos(y1_ + 1 + current_line - top, x1_ + 1);
}

// The light bar of Console::Menu over a window of the lines: the same keys,
// the window following the highlight.
int DropDown::ChooseScrolling(const std::vector<int>& prompt_lines, int start) {
  Console& con = ctx_.console();
  const int n = static_cast<int>(prompt_lines.size());
  const int shown = rows();
  const bool wrap = ctx_.settings().menu_wrap;
  int cur = start - 1;
  int top = 0;
  for (;;) {
    const int line = prompt_lines[static_cast<std::size_t>(cur)];
    // The first prompt shows the lines above it too; any other is kept in view.
    if (cur == 0) top = 0;
    if (line < top) top = line;
    if (line >= top + shown) top = line - shown + 1;
    DrawWindow(prompt_lines, top, cur);
    const int k = con.InKey(0);
    if (con.RunHotKey(k)) continue;
    int next = cur;
    switch (StepMenu(k, cur, n, wrap, &next)) {
      case MenuStep::kLeave:
        return 0;
      case MenuStep::kChoose:
        return cur + 1;
      case MenuStep::kMove:
        cur = next;
        break;
      case MenuStep::kOther: {
        const int i = ByLetter(lines_, prompt_lines, k);
        if (i >= 0) {
          cur = i;
          const int l = prompt_lines[static_cast<std::size_t>(cur)];
          if (l < top) top = l;
          if (l >= top + shown) top = l - shown + 1;
          DrawWindow(prompt_lines, top, cur);
          return cur + 1;
        }
        con.Bell();  // no line starts with it, and the box has no such key
        break;
      }
    }
  }
}

}  // namespace velt
