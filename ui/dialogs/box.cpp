// The exploding box and its shadow.
#include <cmath>

#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"

namespace velt {

using dialog::Pos;

void DRAWBOX(Context& ctx, double y1, double x1, double y2, double x2, std::string_view frame) {
  Console& con = ctx.console();
  auto draw = [&](double top, double left, double bottom, double right) {
    con.DrawBox(Pos(top), Pos(left), Pos(bottom), Pos(right), frame);
    con.Refresh();  // each frame reaches the terminal: that is the animation
  };
  const double w = x2 - x1, h = y2 - y1;
  if (!(w > 0 && h > 0)) {  // the step is one side over the other: no animation
    draw(y1, x1, y2, x2);
    return;
  }
  // A wide box opens several columns per row, a tall one several rows per column.
  double dx = 1, dy = 1;
  if (w > h) dx = std::trunc(w / h);
  if (w < h) dy = std::trunc(h / w);

  double left = std::trunc((x2 + x1) / 2), right = left;
  double top = std::trunc((y2 + y1) / 2), bottom = top;
  while (left != x1 || right != x2 || top != y1 || bottom != y2) {
    left = left - dx >= x1 ? left - dx : x1;
    top = top - dy >= y1 ? top - dy : y1;
    right = right + dx <= x2 ? right + dx : x2;
    bottom = bottom + dy <= y2 ? bottom + dy : y2;
    draw(top, left, bottom, right);
  }
}

void TENJ(Context& ctx, int top, int left, int bottom, int right) {
  // Light grey on black; the console skips the cells off the screen.
  ctx.console().SetAttrRect(top, left, bottom, right, 0x07);
}

void BOXTENJ(Context& ctx, double y1, double x1, double y2, double x2, std::string_view frame) {
  DRAWBOX(ctx, y1, x1, y2, x2, frame);
  TENJ(ctx, Pos(y1 + 1), Pos(x1 + 2), Pos(y2 + 1), Pos(x2 + 2));
  // The box once more over the grey rectangle: only the strips below and to
  // the right stay grey.
  ctx.console().DrawBox(Pos(y1), Pos(x1), Pos(y2), Pos(x2), frame);
}

}  // namespace velt
