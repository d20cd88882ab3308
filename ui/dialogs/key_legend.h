// The key legend of a screen's bottom line: " М Е Н Ю: " and each key with
// what it does ("Enter" Ввод, "ESC" Выход, ...). The screens draw theirs from
// their key table (ui/dialogs/screen_keys.h, WriteScreenLegend).
#pragma once

#include <span>
#include <string_view>

#include "runtime/expr/context.h"

namespace velt {

struct KeyLegend {
  std::string_view key, meaning;  // CP866
};

// Writes `menu` at row/col in colour CL, then in colour CMENU each key in
// the key colour and its meaning in the standard pair right after it. When
// `spaced`, one blank between entries (and after a label that does not end
// in one); otherwise entries follow one another, for a narrow window. The key colour
// is CMENU's unselected pair, or its enhanced pair when the unselected one
// is the standard pair (the monochrome scheme), so the key names stand out
// on any screen. Returns the column after the last entry. Leaves
// CMENU set: the caller sets its own colour back.
int WriteKeyLegend(Context& ctx, int row, int col, std::string_view menu,
                   std::span<const KeyLegend> keys, bool spaced = true);

// The attribute the key names of a legend are written in, from CMENU.
uint8_t LegendKeyAttr(Context& ctx);

}  // namespace velt
