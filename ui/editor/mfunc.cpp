// The editor's user function: the start-up conversation that brings the
// memo editor's toggles to the wanted states, the status line, the keys.
#include "runtime/console/key_codes.h"
#include "runtime/expr/context.h"
#include "runtime/widgets/get_read.h"
#include "runtime/widgets/memo_edit.h"
#include "ui/editor/ed_session.h"
#include "ui/editor/ed_window.h"

namespace velt {
namespace {

// Mode 3: one toggle per answer; the editor asks again after every non-zero
// answer. It starts with word wrap on and scroll mode off.
int StartUp(Context& ctx, EdSession& s) {
  if (s.init_count == 1) {
    s.ins_mode = ReadInsert(ctx);
    if (s.ins_mode != s.ins_on) return memo_ret::kInsert;
    ShowInsert(ctx, s);
    s.init_count = 2;
  }
  if (s.init_count == 2) {
    const bool change = s.update ? s.scrl_on : !s.scrl_on;
    if (change && !s.deja_vu) {
      s.deja_vu = true;
      return memo_ret::kToggleScroll;
    }
    s.deja_vu = false;
    ShowScroll(ctx, s);
    s.init_count = 3;
  }
  if (s.init_count == 3) {
    if (!s.word_wrap && !s.deja_vu) {
      s.deja_vu = true;
      return memo_ret::kToggleWrap;
    }
    s.deja_vu = false;
    ShowWrap(ctx, s);
    s.init_count = 4;
  }
  return memo_ret::kDefault;
}

int OnKey(Context& ctx, EdSession& s, int mode, int line, int col) {
  Console& con = ctx.console();
  s.line_num = line;
  s.col_num = col;
  s.rel_row = con.Row() - (s.y1 + 1);
  s.rel_col = con.Col() - (s.x1 + 1);
  if (mode == memo_mode::kUnkeyChanged) s.altered = true;
  switch (con.LastKey()) {
    case key::kCtrlW:
    case key::kAltX:
    case key::kEsc:
      return memo_ret::kSave;  // Esc too keeps the changes
    case key::kF2:
      s.word_wrap = !s.word_wrap;
      ShowWrap(ctx, s);
      return memo_ret::kToggleWrap;
    case key::kF3:
      s.scrl_on = !s.scrl_on;
      ShowScroll(ctx, s);
      return memo_ret::kToggleScroll;
    case key::kF5:
      s.is_print = true;
      return memo_ret::kSave;
    case key::kF6:
      s.is_import = true;
      return memo_ret::kSave;
    case key::kF7:
      s.is_export = true;
      return memo_ret::kSave;
    case key::kAltI:
    case key::kIns:
      // The editor toggles the shared insert mode on this answer.
      s.ins_on = !ReadInsert(ctx);
      ShowInsert(ctx, s);
      return memo_ret::kInsert;
    default:
      return memo_ret::kDefault;
  }
}

}  // namespace

int MFUNC(Context& ctx, EdSession& s, int mode, int line, int col) {
  int ret = memo_ret::kDefault;
  switch (mode) {
    case memo_mode::kInit:
      ret = StartUp(ctx, s);
      break;
    case memo_mode::kIdle:
      ShowPosition(ctx, s, line, col);
      break;
    case memo_mode::kUnkey:
    case memo_mode::kUnkeyChanged:
      ret = OnKey(ctx, s, mode, line, col);
      break;
    default:
      break;
  }
  s.ret_val = ret;
  return ret;
}

}  // namespace velt
