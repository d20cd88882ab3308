// The pick list: choose one element of an array of texts inside a window.
//
//   int k = PickList(ctx, 2, 60, 13, 67, month_names, current_month);
//
// The items show one per row from `top`, cut or padded to the window width,
// in the standard pair of the current colour, the highlighted one in the
// enhanced pair. Up/Down move one item, PgUp/PgDn one window, Home/End and
// Ctrl-PgUp/Ctrl-PgDn the first/last item; a key whose character, upper-cased,
// equals the first non-blank character of an item, upper-cased, moves to the next such
// item after the highlighted one (wrapping). Enter chooses; Esc returns 0.
// Hot keys run while it waits (Console::WaitKey). An empty list returns 0 at
// once. `start` is 1-based and clamped to the list.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace velt {

class Context;

int PickList(Context& ctx, int top, int left, int bottom, int right,
             const std::vector<std::string>& items, int start = 1);

// As PickList, and a key of `also` ends it as well. *ended gets the key that
// ended it (Enter, Esc or one of `also`; Esc for an empty list); the result
// is the item highlighted then, 0 after Esc.
int PickListKeys(Context& ctx, int top, int left, int bottom, int right,
                 const std::vector<std::string>& items, int start, std::span<const int> also,
                 int* ended);

}  // namespace velt
