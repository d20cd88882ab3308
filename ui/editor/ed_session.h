// The working state of one ED call, shared by ED and its memo-edit user
// function MFUNC, and the stack of the ED calls running (ED may be reached
// again from inside, through the calculator or a stored expression).
#pragma once

#include <vector>

namespace velt {

class Context;

struct EdSession {
  // The window's corners.
  int y1 = 0, x1 = 0, y2 = 0, x2 = 0;

  bool update = true;      // the text may be changed
  int line_lengt = 255;    // line length of the memo editor
  int tabsize = 0;         // no tab expansion
  bool ins_on = false;     // wanted insert mode ("I")
  bool scrl_on = false;    // wanted scroll mode ("S")
  bool word_wrap = false;  // wanted word wrap ("W")
  bool is_print = false, is_import = false, is_export = false;
  int ret_val = 0;       // MFUNC's last answer
  bool eresume = false;  // the window is drawn and the position below valid
  // Editing position: text line (from 1), text column (from 0), cursor row
  // and column inside the editing area.
  int line_num = 1, col_num = 0, rel_row = 0, rel_col = 0;
  bool altered = false;  // the text changed since the window was drawn
  // The start-up conversation of MFUNC (mode 3).
  int init_count = 1;
  bool deja_vu = false;
  bool ins_mode = false;
};

// The ED calls running, innermost last (for MFUNC called by name).
struct EdSessions {
  std::vector<EdSession*> running;
};

// The memo-edit user function of ED: brings the editor's toggles to the
// wanted states when it starts (mode 3), keeps the status line up to date
// (mode 0) and acts on the editor's unhandled keys (modes 1 and 2). Returns
// the memo-edit action code.
int MFUNC(Context& ctx, EdSession& s, int mode, int line, int col);

}  // namespace velt
