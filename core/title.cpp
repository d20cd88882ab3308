// The title screen of the service menu.
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/memvars.h"
#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

constexpr std::string_view kTop =
    "   ╓────────────────────────────────────────────────────────────╖   "_cp;
constexpr std::string_view kUpper =
    " ╒═╬═╗                                                        ╔═╬═╕ "_cp;
constexpr std::string_view kUpperIn =
    " │ ╚═╝                                                        ╚═╝ │ "_cp;
constexpr std::string_view kVersion =
    " │                         Версия 10.96                           │ "_cp;
constexpr std::string_view kLowerIn =
    " │ ╔═╗                                                        ╔═╗ │ "_cp;
constexpr std::string_view kLower =
    " ╘═╬═╝                                                        ╚═╬═╛ "_cp;
constexpr std::string_view kBottom =
    "   ╙────────────────────────────────────────────────────────────╜   "_cp;
constexpr std::string_view kName = "В Е Л Т"_cp;
constexpr std::string_view kLeftBar = " │"_cp;
constexpr std::string_view kRightBar = "│ "_cp;
// With a two-character bar on each side a line is 68 columns wide and, from column 6, ends at
// column 73.
constexpr int kInner = 64;
constexpr int kFirstRow = 3, kLastRow = 21, kColumn = 6;

std::string Framed(std::string_view inner) {
  return std::string(kLeftBar) + std::string(inner) + std::string(kRightBar);
}

// The cases are absolute screen rows, so changing kFirstRow or kLastRow means renumbering them as
// well. A row without a case is an empty framed line.
std::string TitleLine(int row) {
  switch (row) {
    case 3:
      return std::string(kTop);
    case 4:
      return std::string(kUpper);
    case 5:
      return std::string(kUpperIn);
    case 6:
      return Framed(ZENTSTR(kInner, kName));
    case 8:
      return std::string(kVersion);
    case 19:
      return std::string(kLowerIn);
    case 20:
      return std::string(kLower);
    case 21:
      return std::string(kBottom);
    default:
      return Framed(std::string(kInner, ' '));
  }
}

}  // namespace

void DRAWTITLE(Context& ctx) {
  Console& con = ctx.console();
  // Saved before anything is drawn, and for the whole screen, because TENJ reaches beyond the
  // title's own rectangle.
  const std::string screen = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
  const std::string color = con.SetColor(core::TextVar(ctx, "CT"));
  // This is the title's rectangle, rows 3 to 21 and columns 6 to 73, moved one row down and two
  // columns right. It has to come before the lines, which then cover the part where the two
  // overlap.
  TENJ(ctx, 4, 8, 22, 75);
  for (int row = kFirstRow; row <= kLastRow; ++row) con.Write(row, kColumn, TitleLine(row));
  // Waits without a time limit; the picture stays until a key arrives.
  con.InKey(0);
  con.SetColor(color);
  // The corners must be the ones given to SaveRect, since the saved text is laid out for that
  // rectangle.
  con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), screen);
}

}  // namespace velt
