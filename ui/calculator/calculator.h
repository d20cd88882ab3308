// The pop-up calculator, on Tab for the whole run.
#pragma once

namespace velt {

class Context;

// Creates the calculator's state and binds Tab (start-up).
void INITCALC(Context& ctx);
// Opens the calculator window over whatever is on screen.
void CALCULATOR(Context& ctx);

}  // namespace velt
