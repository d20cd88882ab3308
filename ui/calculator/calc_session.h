// The state of one use of the calculator, shared by CALCULATOR, EDCALC and
// the memo-edit user function CALCFUNC; the public memvars it keeps for the
// run; and the expression's value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/value/value.h"

namespace velt {

class Context;

struct CalcSession {
  std::string calcpage;   // the whole screen when the calculator opened
  bool done_calc = true;  // stay open
  bool is_f10 = false;    // compute
  bool is_f8 = false;     // compute, close and type the result
  bool is_f4 = false;     // clear
  bool is_loc = false;    // the window was moved
  bool is_ret = true;     // show the kept expression's value at the first idle moment
  bool eresume = false;   // the editing position below is valid
  int line_num = 1, col_num = 0, rel_row = 0, rel_col = 0;
  int ret_calc = 0;    // CALCFUNC's last answer
  std::string result;  // for F8: the value's text to type
};

struct CalcSessions {
  std::vector<CalcSession*> running;
};

// The memo-edit user function of the calculator (keys, the first idle
// moment); returns the memo-edit action code.
int CALCFUNC(Context& ctx, CalcSession& s, int calc_mode, int calc_line, int calc_col);
// EDCALC over a given use's state.
std::string EditCalc(Context& ctx, CalcSession& s);

namespace calc {

// The public memvars.
int YCalc(Context& ctx);
int XCalc(Context& ctx);
void SetYCalc(Context& ctx, int y);
void SetXCalc(Context& ctx, int x);
std::string StrCalc(Context& ctx);
void SetStrCalc(Context& ctx, const std::string& text);
bool CallCalc(Context& ctx);
void SetCallCalc(Context& ctx, bool open);

// The expression as the formula language reads it: TRANSLATE of the text.
// nullopt when nothing is left (only blanks and line breaks): not evaluated.
std::optional<std::string> Expression(const std::string& text);
// FORMULA of the expression: a wrong one shows the formula error box and
// gives 0 with `*failed` set.
Value Evaluate(Context& ctx, const std::string& expression, bool* failed);
// The result line: blanked, then the value written as the console writes a
// number, when there is one.
void ShowResult(Context& ctx, const Value* value);

}  // namespace calc
}  // namespace velt
