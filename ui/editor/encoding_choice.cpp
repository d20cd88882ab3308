/*
 * Asks for the export encoding in a box laid out like YES_OR_NO's and maps the menu's answer to an
 * optional value. Screen and colour are held by scope objects, so each of the three returns puts
 * them back.
 */
#include "ui/editor/encoding_choice.h"

#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/dialogs.h"

namespace velt {

using dialog::Pos;

namespace {

constexpr std::string_view kTitle = " К О Д И Р О В К А "_cp;
constexpr std::string_view kMessage = "Записать файл в кодировке"_cp;
constexpr std::string_view kCp866 = " CP866 ";
constexpr std::string_view kUtf8 = " UTF-8 ";

}  // namespace

std::optional<TextEncoding> AskEncoding(Context& ctx) {
  Console& con = ctx.console();
  const dialog::Layout at = dialog::Layout::Read(ctx);
  const std::string cfr = dialog::TextVar(ctx, "CFR");
  dialog::ScreenSlotScope slot(con);
  dialog::ColorScope color(con, cfr);
  // The 25-character message gives 12.5: with x_srm 40 the text starts at column 27.
  const double half_msg = static_cast<double>(kMessage.size()) / 2;
  BOXTENJ(ctx, at.y_srm - 3, at.x_srm - half_msg - 5, at.y_srm + 3, at.x_srm + half_msg + 5,
          at.ibox);
  color.Set(dialog::TextVar(ctx, "CL"));
  con.Write(Pos(at.y_srm - 3), Pos(at.x_srm - kTitle.size() / 2.0), kTitle);
  color.Set(cfr);
  con.Write(Pos(at.y_srm - 1), Pos(at.x_srm - half_msg), kMessage);
  const int row = Pos(at.y_srm + 1);
  // Both answers are seven cells wide: around column 40 they take 32..38 and 41..47, so they
  // cannot overlap.
  const int answer = con.Menu({{row, Pos(at.x_srm) - 8, std::string(kCp866), {}},
                               {row, Pos(at.x_srm) + 1, std::string(kUtf8), {}}},
                              1);
  if (answer == 1) return TextEncoding::kCp866;
  if (answer == 2) return TextEncoding::kUtf8;
  return std::nullopt;
}

}  // namespace velt
