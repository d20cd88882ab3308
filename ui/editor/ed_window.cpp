/*
 * Paints the editor's frame and the status fields on its top edge. The fields are placed by their
 * distance from the right corner and overwrite the frame, so they have to be shown again after
 * DrawEdWindow. The functions that write them put the console position back, so an update does not
 * move the cursor away from the text being edited.
 */
#include "ui/editor/ed_window.h"

#include <cstdio>

#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/widgets/get_read.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/screen_keys.h"

namespace velt {
namespace {

// One byte in CP866, so it covers exactly the cell of an indicator letter.
constexpr std::string_view kOff = "█"_cp;

void ShowFlag(Context& ctx, const EdSession& s, int col, bool on, char letter) {
  Console& con = ctx.console();
  const int row = con.Row(), c = con.Col();
  dialog::ColorScope color(con, dialog::TextVar(ctx, "CINP"));
  con.Write(s.y1, s.x2 - col, on ? std::string_view(&letter, 1) : kOff);
  con.SetPos(row, c);
}

}  // namespace

// Pads to three digits but never cuts: 7 gives "[007]" and 1234 gives "[1234]" after the label.
std::string PositionText(std::string_view label, int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", n);
  return std::string(label) + "[" + digits + "]";
}

void DrawEdWindow(Context& ctx, const EdSession& s) {
  Console& con = ctx.console();
  const std::string ibox = dialog::TextVar(ctx, "IBOX");
  const std::string cinp = dialog::TextVar(ctx, "CINP");
  dialog::ColorScope color(con, cinp);
  // A window that reaches the screen's last row or column has no room for
  // the shadow.
  if (s.y2 == static_cast<int>(dialog::NumberVar(ctx, "Y_MAX")) ||
      s.x2 == static_cast<int>(dialog::NumberVar(ctx, "X_MAX")))
    DRAWBOX(ctx, s.y1, s.x1, s.y2, s.x2, ibox);
  else
    BOXTENJ(ctx, s.y1, s.x1, s.y2, s.x2, ibox);
  // A smaller window has no cells inside its frame, and the corners passed here would cross.
  if (s.y2 - s.y1 >= 2 && s.x2 - s.x1 >= 2) con.ClearRect(s.y1 + 1, s.x1 + 1, s.y2 - 1, s.x2 - 1);

  WriteScreenLegend(ctx, KeyScreen::kEditor, s.y2, s.x1 + 3, s.x2 - 1);
}

void ShowInsert(Context& ctx, const EdSession& s) { ShowFlag(ctx, s, 19, s.ins_on, 'I'); }
void ShowScroll(Context& ctx, const EdSession& s) { ShowFlag(ctx, s, 18, s.scrl_on, 'S'); }
void ShowWrap(Context& ctx, const EdSession& s) { ShowFlag(ctx, s, 17, s.word_wrap, 'W'); }

void ShowPosition(Context& ctx, const EdSession& s, int line, int col) {
  Console& con = ctx.console();
  const int row = con.Row(), c = con.Col();
  con.SetColor(dialog::TextVar(ctx, "CL"));
  con.Write(s.y1, s.x2 - 15, PositionText("К"_cp, col));
  con.Write(s.y1, s.x2 - 8, PositionText("Л"_cp, line));
  con.SetColor(dialog::TextVar(ctx, "CINP"));
  con.SetPos(row, c);
}

}  // namespace velt
