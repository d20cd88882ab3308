/*
 * Works out a key's effect from its arguments alone; drawing and remembering the lit prompt stay
 * with the caller.
 */
#include "runtime/console/menu_step.h"

#include "runtime/console/key_codes.h"

namespace velt {

MenuStep StepMenu(int key, int cur, int n, bool wrap, int* next) {
  *next = cur;
  switch (key) {
    case key::kEsc:
      return MenuStep::kLeave;
    case key::kEnter:
    case key::kPgUp:
    case key::kPgDn:
      return MenuStep::kChoose;
    // With n = 4, Up on prompt 0 gives 3 when wrapping; otherwise it stays 0, still as kMove.
    case key::kUp:
    case key::kLeft:
      *next = cur > 0 ? cur - 1 : (wrap ? n - 1 : cur);
      return MenuStep::kMove;
    case key::kDown:
    case key::kRight:
      *next = cur < n - 1 ? cur + 1 : (wrap ? 0 : cur);
      return MenuStep::kMove;
    case key::kHome:
      *next = 0;
      return MenuStep::kMove;
    case key::kEnd:
      *next = n - 1;
      return MenuStep::kMove;
    default:
      return MenuStep::kOther;
  }
}

}  // namespace velt
