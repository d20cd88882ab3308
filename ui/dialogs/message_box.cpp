// The one-line message box and the warning that waits for a key.
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"

namespace velt {

using dialog::Pos;

namespace {

// The box and the text of MSGWRITE in the current colour.
void DrawMessage(Context& ctx, const dialog::Layout& at, std::string_view text) {
  Console& con = ctx.console();
  const double half = static_cast<double>(text.size()) / 2;
  const int first_col = Pos(at.x_srm - half);
  BOXTENJ(ctx, at.y_srm - 1, first_col - 2, at.y_srm + 1, Pos(at.x_srm + half) + 1, at.ibox);
  con.Write(Pos(at.y_srm), first_col, text);
}

}  // namespace

void MSGWRITE(Context& ctx, std::string_view text) {
  Console& con = ctx.console();
  const dialog::Layout at = dialog::Layout::Read(ctx);
  dialog::ColorScope color(con, dialog::TextVar(ctx, "CW"));
  DrawMessage(ctx, at, text);
  // The caller goes on working with the box up: show it now.
  con.Refresh();
}

void WARNWRITE(Context& ctx, std::string_view text) {
  Console& con = ctx.console();
  const dialog::Layout at = dialog::Layout::Read(ctx);
  dialog::ColorScope color(con, dialog::TextVar(ctx, "CW"));
  dialog::ScreenSlotScope slot(con);
  DrawMessage(ctx, at, text);
  con.InKey(0);  // any key, dropped
}

}  // namespace velt
