// The light bar of the " Словарь " box: one prompt per configured dictionary,
// in a box that keeps its given size while the prompts fit, grows downward to
// hold them all (its bottom edge no lower than Y_MAX-1, so the shadow still
// shows on the last row) and scrolls beyond that.
//
// Keys are those of the light-bar menu: Up/Left and Down/Right move, wrapping
// from the last prompt to the first and back (scrolling the window with the
// highlight), Home/End go to the first/last prompt, Enter/PgUp/PgDn choose,
// a letter chooses the first prompt whose first non-blank character it is
// (upper-cased), Esc gives 0, a bound hot key runs and the menu goes on.
// While the list scrolls, "↑" and "↓" on the box's right side tell that
// prompts lie above or below the window.
#pragma once

#include <string>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

struct BoxGeometry {
  int top = 0, left = 0, bottom = 0, right = 0;
  int rows() const { return bottom - top - 1; }  // prompt rows inside the frame
};

// The box for `count` prompts: `given` while they fit; else the bottom edge
// moved down to fit them, but not below `lowest`.
BoxGeometry FitBox(BoxGeometry given, int count, int lowest);

// Runs the light bar over `prompts` inside `box` (first prompt on row
// top+1, column left+1), `start` highlighted first (1-based, clamped).
// Returns the chosen prompt (1-based) or 0 on Esc or when there are none.
// Uses the standard and enhanced pairs of the current colour.
int BoxMenu(Context& ctx, const BoxGeometry& box, const std::vector<std::string>& prompts,
            int start);

}  // namespace velt
