/*
 * Turns a journal column number into a field name, heading and current value, and draws and undoes
 * the dialogs built on them. A caller creates its ScreenKeeper before DrawDialog, so that the
 * saved image does not contain the window. Outcomes are passed on through the public variables
 * MARK and RETR.
 */
#include "cards/select_support.h"

#include "core/memvars.h"
#include "runtime/expr/eval_error.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"

namespace velt::select {

std::string ColumnField(Context& ctx, int fld_ptr) {
  return AllTrim(core::ArrayText(ctx, "JOUR_FLD", fld_ptr));
}

std::string ColumnHeading(Context& ctx, int fld_ptr) {
  return core::ArrayText(ctx, "JOUR_NAM", fld_ptr);
}

Value AssetField(Context& ctx, std::string_view name) {
  WorkArea& a = ctx.areas().area(area::kAssets);
  if (!a.used()) ThrowEval(gen::kNoTable, "Work area not in use", std::string(name));
  // The lookup uses the trimmed name, while the errors report the name as it was given.
  int i = a.FieldIndex(AllTrim(name));
  if (i < 0) ThrowEval(gen::kNoVar, "Variable does not exist", std::string(name));
  return a.Get(i);
}

ScreenKeeper::ScreenKeeper(Context& ctx) : ctx_(ctx), area_(ctx.areas().current_number()) {
  Console& con = ctx.console();
  image_ = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
  color_ = con.color().text;
}

// After an early RestoreScreen the first call does nothing, but colour and work area are still put
// back.
ScreenKeeper::~ScreenKeeper() {
  RestoreScreen();
  ctx_.console().SetColor(color_);
  ctx_.areas().Select(area_);
}

void ScreenKeeper::RestoreScreen() {
  // Without this guard the destructor would paint the old image over whatever was drawn after an
  // early restore.
  if (screen_restored_) return;
  screen_restored_ = true;
  Console& con = ctx_.console();
  con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), image_);
}

void DrawDialog(Context& ctx, double y1, double x1, double y2, double x2, std::string_view title) {
  Console& con = ctx.console();
  const std::string cfr = dialog::TextVar(ctx, "CFR");
  con.SetColor(cfr);
  BOXTENJ(ctx, y1, x1, y2, x2, dialog::TextVar(ctx, "IBOX"));
  con.SetColor(dialog::TextVar(ctx, "CL"));
  // With x1 = 10, x2 = 70 and a 15-character title this is 40 - 7.5 = 32.5, so the title starts in
  // column 32.
  con.Write(dialog::Pos(y1), dialog::Pos((x1 + x2) / 2 - static_cast<double>(title.size()) / 2),
            title);
  con.SetColor(cfr);
}

void DrawLegend(Context& ctx, int row, int col,
                const std::vector<std::pair<std::string_view, std::string_view>>& keys) {
  Console& con = ctx.console();
  con.SetColor(dialog::TextVar(ctx, "CL"));
  con.Write(row, col, " М Е Н Ю: "_cp);
  con.SetColor(dialog::TextVar(ctx, "CMENU"));
  for (const auto& [name, meaning] : keys) {
    // Each write starts where the previous one left the cursor, so gaps between entries must be
    // part of the strings.
    con.WriteAttr(con.Row(), con.Col(), name, con.color().unselected);
    con.Write(con.Row(), con.Col(), meaning);
  }
}

long MarkCount(Context& ctx) {
  const Value* v = ctx.vars().Find("MARK");
  // A missing or non-numeric MARK counts as no marks.
  return v != nullptr && v->is_num() ? static_cast<long>(v->num()) : 0;
}

// Stores n unchanged; SELEKT does its own clamping at 0 before calling.
void SetMarkCount(Context& ctx, long n) { ctx.vars().Assign("MARK", Value::Int(n)); }

void SetRetr(Context& ctx, int retr) { ctx.vars().Assign("RETR", Value::Int(retr)); }


}  // namespace velt::select
