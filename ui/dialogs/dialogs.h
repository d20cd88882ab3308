// The dialog primitives every screen of the program is drawn with: the
// exploding box, its shadow, the yes/no question, the message and warning
// boxes, and centring a text in a field.
//
// All of them read the public memvars by name, as the program's own code does:
// the screen centre Y_SRM / X_SRM, the frame IBOX and the colour strings CFR,
// CL and CW (a colour memvar holds a colour string). A missing or mistyped
// memvar is EvalError(gen::kNoVar).
//
// Positions may carry a fraction (callers compute them with LEN(text)/2); the
// console gets them truncated toward zero. Rows and columns are 0-based.
//
// The whole-screen slot used by FRAGEN and WARNWRITE is the console's single
// SAVE SCREEN slot (Console::SaveScreen): a caller that put its own screen
// there loses it when it calls one of them, so such callers keep their screen
// in a SaveRect image instead.
#pragma once

#include <string>
#include <string_view>

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// Box that grows from its centre to (y1, x1)-(y2, x2), frame after frame, in
// the current colour; `frame` is a box string (eight frame characters and the
// fill). No shadow. A box whose corners share a row or column is drawn once
// at full size. Leaves the colour unchanged.
void DRAWBOX(Context& ctx, double y1, double x1, double y2, double x2, std::string_view frame);

// The shadow: attribute 7 (light grey on black) on every cell of the
// rectangle, characters kept; cells off the screen are skipped.
void TENJ(Context& ctx, int top, int left, int bottom, int right);

// DRAWBOX, the shadow one row down and two columns right, the box once more.
void BOXTENJ(Context& ctx, double y1, double x1, double y2, double x2, std::string_view frame);

// The question box centred on the screen, answers " Да " and " Нет ";
// `first` (1 or 2) is the answer highlighted first. True for Да; false for
// Нет or Esc. The box stays on the screen (the caller restores it); the
// colour is set back.
bool YES_OR_NO(Context& ctx, std::string_view title, std::string_view message, int first);

// YES_OR_NO(title, message, 1) between saving the whole screen in the
// console's slot and restoring it from there.
bool FRAGEN(Context& ctx, std::string_view title, std::string_view message);

// One-line message box in colour CW; returns at once, the box stays until the
// caller restores its screen.
void MSGWRITE(Context& ctx, std::string_view text);

// The MSGWRITE box over a screen saved in the console's slot; waits for any
// key (dropped), restores the screen.
void WARNWRITE(Context& ctx, std::string_view text);

// `text` centred in a field `width` wide, the odd blank on the right. A text
// longer than the field comes back unchanged.
std::string ZENTSTR(double width, std::string_view text);

// Registers DRAWBOX, TENJ, BOXTENJ, YES_OR_NO, FRAGEN, MSGWRITE, WARNWRITE and
// ZENTSTR for stored expressions.
void RegisterDialogFunctions(FunctionTable& table);

}  // namespace velt
