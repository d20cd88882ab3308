// The key legend of a screen's bottom line: " М Е Н Ю: " and each key with
// what it does ("Enter" Ввод, "ESC" Выход, ...).
#pragma once

#include <span>
#include <string_view>

#include "runtime/expr/context.h"

namespace velt {

struct KeyLegend {
  std::string_view key, meaning;  // CP866
};

// Writes `menu` at row/col in colour CL, then each key as an inactive field
// and its meaning, in colour CMENU, one after the other. Leaves CMENU set:
// the caller sets its own colour back.
void WriteKeyLegend(Context& ctx, int row, int col, std::string_view menu,
                    std::span<const KeyLegend> keys);

}  // namespace velt
