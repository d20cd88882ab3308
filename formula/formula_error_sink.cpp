/*
 * Draws a modal window over the current screen to report a wrong formula, and returns after a key.
 * Position and colours come from memory variables, each with a fallback. The screen and the old
 * colour are saved before drawing and put back after the key, so the steps must stay in this
 * order.
 */
#include "formula/formula_error_sink.h"

#include <algorithm>
#include <string>

#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"

namespace velt {
namespace {

constexpr uint8_t kShadowAttr = 0x07;

int IntVar(Context& ctx, std::string_view name, int fallback) {
  const Value* v = ctx.vars().Find(name);
  return v != nullptr && v->is_num() ? static_cast<int>(v->num()) : fallback;
}

std::string CharVar(Context& ctx, std::string_view name, std::string_view fallback) {
  const Value* v = ctx.vars().Find(name);
  return v != nullptr && v->is_char() ? v->str() : std::string(fallback);
}

}  // namespace

std::string_view FormulaErrorMessage() { return "Испpавте пожалуйста фоpмулу в позиции - "_cp; }
std::string_view FormulaErrorTitle() { return " О Ш И Б К А !!! "_cp; }

void ConsoleFormulaErrorSink::Show(Context& ctx, const std::string& text, int position,
                                   int caret_col) {
  Console& con = ctx.console();
  const int y = IntVar(ctx, "Y_SRM", 12);
  const int x = IntVar(ctx, "X_SRM", 39);
  const std::string cw = CharVar(ctx, "CW", con.color().text);
  const std::string cl = CharVar(ctx, "CL", cw);
  std::string frame = CharVar(ctx, "IBOX", "");
  // A frame shorter than eight characters, a missing one included, becomes eight equal border
  // characters and a blank.
  if (frame.size() < 8) frame = std::string(8, '\xDB') + ' ';

  const std::string old_color = con.SetColor(cw);
  const std::string screen = con.SaveRect(0, 0, con.MaxRow(), con.MaxCol());
  con.DrawBox(y - 2, x - 37, y + 2, x + 37, frame);
  // The shadow, one row down and two columns right; cells off the screen are left alone.
  con.SetAttrRect(std::max(y - 1, 0), std::max(x - 35, 0), std::min(y + 3, con.MaxRow()),
                  std::min(x + 39, con.MaxCol()), kShadowAttr);
  // Drawn again because the shadow rectangle overlaps the box and has recoloured its cells from
  // row y-1 and column x-35 on.
  con.DrawBox(y - 2, x - 37, y + 2, x + 37, frame);
  con.SetColor(cl);
  con.Write(y - 2, x - 8, FormulaErrorTitle());
  con.SetColor(cw);
  con.Write(y - 1, x - 18, std::string(FormulaErrorMessage()) + std::to_string(position));
  // Character n lands in column x-37+n, which matches the caret: with x = 39, position 5 gives
  // column 7.
  con.Write(y, x - 36, std::string_view(text).substr(0, 72));
  con.Write(y + 1, caret_col, "^");
  con.InKey(0);
  con.RestoreRect(0, 0, con.MaxRow(), con.MaxCol(), screen);
  con.SetColor(old_color);
}

}  // namespace velt
