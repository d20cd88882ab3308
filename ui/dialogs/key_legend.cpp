/*
 * Draws a key legend left to right with a running column, counting one screen column per byte,
 * which holds because the texts are CP866.
 */
#include "ui/dialogs/key_legend.h"

#include "ui/dialogs/dialog_support.h"

namespace velt {

uint8_t LegendKeyAttr(Context& ctx) {
  const ColorPairs c = ParseColor(dialog::TextVar(ctx, "CMENU"));
  // The monochrome scheme has the same pair for both.
  return c.unselected != c.standard ? c.unselected : c.enhanced;
}

int WriteKeyLegend(Context& ctx, int row, int col, std::string_view menu,
                   std::span<const KeyLegend> keys, bool spaced) {
  Console& con = ctx.console();
  con.SetColor(dialog::TextVar(ctx, "CL"));
  // With spaced set, "М Е Н Ю:" (8 bytes) gets a blank and the first key starts at col + 9, while
  // " М Е Н Ю: " already ends in one and takes just its own 10 columns.
  const bool blank = spaced && !menu.empty() && menu.back() != ' ';
  con.Write(row, col, blank ? std::string(menu) + " " : std::string(menu));
  int at = col + static_cast<int>(menu.size()) + (blank ? 1 : 0);
  con.SetColor(dialog::TextVar(ctx, "CMENU"));
  const uint8_t key_attr = LegendKeyAttr(ctx);
  bool first = true;
  for (const KeyLegend& k : keys) {
    if (!first && spaced) con.Write(row, at++, " ");
    first = false;
    con.WriteAttr(row, at, k.key, key_attr);
    at += static_cast<int>(k.key.size());
    con.Write(row, at, k.meaning);
    at += static_cast<int>(k.meaning.size());
  }
  con.SetPos(row, at);
  return at;
}

}  // namespace velt
