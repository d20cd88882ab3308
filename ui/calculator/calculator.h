// The pop-up calculator, on Tab for the whole run.
//
// The user types an expression of the formula language in a small editing
// window; F10 shows its value on the result line, F8 closes the calculator
// and types the value into the input underneath (the keyboard buffer gets
// its text, so a GET or the card takes it as typed keys), F4 clears, Alt and
// the arrows move the window (never off the screen), Esc or Ctrl-W close.
// The expression (STR_CALC) and the position (Y_CALC, X_CALC: the first
// character of the editing area) are public memvars kept for the whole run;
// reopening shows the last expression with its value. A wrong expression
// shows the formula error box; the calculator stays open with the text as
// it was.
//
// Window, relative to Y = Y_CALC, X = X_CALC, colour CFR: the outer box rows
// Y-1..Y+6, columns X-1..X+41 (with shadow), the inner frame rows Y-1..Y+4,
// the title " К А Л Ь К У Л Я Т О Р " at X+10 and " Р Е З У Л Ь Т А Т " at
// X+12 on the frames, the key legend on row Y+6 from X (titles and legend in
// CL), the editing area rows Y..Y+3, columns X..X+40, the result line row
// Y+5 from X+1, 40 columns.
#pragma once

#include <string>

namespace velt {

class Context;
class FunctionTable;

// Creates CALLCALC (.F.), Y_CALC (10), X_CALC (20), STR_CALC ("") and binds
// Tab to CALCULATOR for the whole run (start-up).
void INITCALC(Context& ctx);
// Opens the calculator window over whatever is on screen. Does nothing while
// the calculator is already open. Restores the colour, the cursor position
// and shape on return.
void CALCULATOR(Context& ctx);
// Draws the window and runs the editing loop; returns the expression text.
// Within CALCULATOR it works on that call's state; called alone it runs a
// calculator of its own whose F8 types nothing.
std::string EDCALC(Context& ctx);

// Registers INITCALC, CALCULATOR, EDCALC and CALCFUNC for stored
// expressions. CALCFUNC by name works on the innermost calculator running
// (0 when none runs).
void RegisterCalculatorFunctions(FunctionTable& table);

}  // namespace velt
