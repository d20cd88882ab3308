/*
 * Switches the console's mouse input on, if available, and off again.
 */
#include "core/mouse.h"

namespace velt {

void OPENMOUSE(Context& ctx) {
  Console& con = ctx.console();
  con.SetMouseOn(con.backend().HasMouse());
}

void CLOSEMOUSE(Context& ctx) { ctx.console().SetMouseOn(false); }

}  // namespace velt
