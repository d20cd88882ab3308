// What the dialog primitives and the file utilities share: reading the public
// memvars they are placed and coloured by, and putting the colour and the
// whole-screen slot back on every way out.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "runtime/console/console.h"
#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt::dialog {

// Value of a public numeric / character memvar; EvalError(kNoVar) when it is
// missing or of another type, as an undefined name in the program would be.
double NumberVar(Context& ctx, std::string_view name);
std::string TextVar(Context& ctx, std::string_view name);
inline int IntVar(Context& ctx, std::string_view name) {
  return static_cast<int>(NumberVar(ctx, name));
}

// Argument i of a call from a stored expression; EvalError(kArg) when it is
// missing or of another type. `fn` names the function in the error.
double NumArg(Args args, std::size_t i, std::string_view fn);
const std::string& TextArg(Args args, std::size_t i, std::string_view fn);

// A screen position as the console uses it: truncated toward zero.
inline int Pos(double v) { return static_cast<int>(std::trunc(v)); }

// Where the dialogs of one call are centred and framed, read once.
struct Layout {
  double y_srm = 12, x_srm = 39;
  std::string ibox;
  static Layout Read(Context& ctx);
};

// Sets a colour string and puts the previous one back when it goes out of scope.
class ColorScope {
 public:
  ColorScope(Console& con, std::string_view color) : con_(con), saved_(con.SetColor(color)) {}
  ~ColorScope() { con_.SetColor(saved_); }
  ColorScope(const ColorScope&) = delete;
  ColorScope& operator=(const ColorScope&) = delete;
  void Set(std::string_view color) { con_.SetColor(color); }

 private:
  Console& con_;
  std::string saved_;
};

// SAVE SCREEN on entry, RESTORE SCREEN (and show it) on every way out.
class ScreenSlotScope {
 public:
  explicit ScreenSlotScope(Console& con) : con_(con) { con_.SaveScreen(); }
  ~ScreenSlotScope() {
    con_.RestoreScreen();
    con_.Refresh();
  }
  ScreenSlotScope(const ScreenSlotScope&) = delete;
  ScreenSlotScope& operator=(const ScreenSlotScope&) = delete;

 private:
  Console& con_;
};

}  // namespace velt::dialog
