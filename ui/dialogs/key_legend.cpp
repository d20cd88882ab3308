/*
 * Writes the legend as one run along the row: the title gets the given position, and each later
 * piece starts at the console position left by the one before.
 */
#include "ui/dialogs/key_legend.h"

#include "runtime/widgets/get_read.h"
#include "ui/dialogs/dialog_support.h"

namespace velt {

void WriteKeyLegend(Context& ctx, int row, int col, std::string_view menu,
                    std::span<const KeyLegend> keys) {
  Console& con = ctx.console();
  con.SetColor(dialog::TextVar(ctx, "CL"));
  con.Write(row, col, menu);
  con.SetColor(dialog::TextVar(ctx, "CMENU"));
  for (const KeyLegend& k : keys) {
    DisplayGet(ctx, con.Row(), con.Col(), Value::Char(k.key));
    con.Write(con.Row(), con.Col(), k.meaning);
  }
}

}  // namespace velt
