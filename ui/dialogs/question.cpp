// The yes/no question, with and without saving the screen.
#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"

namespace velt {

using dialog::Pos;

bool YES_OR_NO(Context& ctx, std::string_view title, std::string_view message, int first) {
  Console& con = ctx.console();
  const dialog::Layout at = dialog::Layout::Read(ctx);
  const std::string cfr = dialog::TextVar(ctx, "CFR");
  const std::string cl = dialog::TextVar(ctx, "CL");
  // Half lengths keep their .5 and Pos drops it at the end. With x_srm 40 and a 13-character
  // message, half is 6.5: the text starts at 33.5, cut to 33, and the box runs from 28.5 to 51.5.
  const double half_msg = static_cast<double>(message.size()) / 2;
  const double half_title = static_cast<double>(title.size()) / 2;

  dialog::ColorScope color(con, cfr);
  BOXTENJ(ctx, at.y_srm - 3, at.x_srm - half_msg - 5, at.y_srm + 3, at.x_srm + half_msg + 5,
          at.ibox);
  if (!title.empty()) {
    color.Set(cl);
    con.Write(Pos(at.y_srm - 3), Pos(at.x_srm - half_title), title);
    color.Set(cfr);
  }
  con.Write(Pos(at.y_srm - 1), Pos(at.x_srm - half_msg), message);
  const int row = Pos(at.y_srm + 1);
  const int answer = con.Menu({{row, Pos(at.x_srm - 5), std::string(" Да "_cp), {}},
                               {row, Pos(at.x_srm), std::string(" Нет "_cp), {}}},
                              first);
  // Menu counts its items from 1, so 1 is the first answer; comparing with it turns the second
  // answer and Esc alike into false.
  return answer == 1;
}

bool FRAGEN(Context& ctx, std::string_view title, std::string_view message) {
  // YES_OR_NO leaves its box up; the slot's scope ends after the answer is known and takes the box
  // away.
  dialog::ScreenSlotScope slot(ctx.console());
  return YES_OR_NO(ctx, title, message, 1);
}

}  // namespace velt
