// The memo editor: a multi-line text edited inside a window.
//
// How a caller drives it:
//   MemoEditSetup setup;
//   setup.text = notes; setup.top = 8; setup.left = 15; setup.bottom = 18; setup.right = 65;
//   setup.user_function = "MFUNC"; setup.line_length = 255; setup.tab_size = 0;
//   setup.start_line = line; setup.start_col = col;           // resume position
//   setup.window_row = row_in_window; setup.window_col = col_in_window;
//   std::string edited = MemoEdit(ctx, setup);
//
// Text: lines are separated by hard breaks "\r\n" (0x0D 0x0A); word wrap
// breaks a line with a soft break "\x8D\n" (0x8D 0x0A), which stays in the
// returned text and is re-flowed while editing. A lone "\n" reads as a hard
// break. Word wrap breaks lines at `line_length` (at the last blank when
// there is one). Without word wrap lines are not broken; the window scrolls
// sideways.
//
// User function FN(mode, line, column) (line from 1, column from 0), by name
// through the function table or as `user_fn`. While it runs the console
// position is the editing cursor and Console::LastKey() the key.
//   mode 3: editing starts; called again after every non-zero answer
//           (22 insert, 34 word wrap, 35 scroll toggle) until it returns 0;
//   mode 0: idle, no key pending (after the screen is drawn);
//   mode 1: a key the editor does not handle (or Esc, Ctrl-W, Ins, Ctrl-Y,
//           Ctrl-T), text unchanged so far; mode 2: the same, text changed.
//   returns: 0 the key's default action (Esc: abandon, Ctrl-W: save and end,
//            others ignored), 1..31 the standard action of that key code
//            (22 toggles insert mode, 23 saves and ends, 27 abandons), 32
//            ignore the key, 34 toggle word wrap, 35 toggle scroll mode.
// Without a user function: Esc abandons, Ctrl-W saves and ends.
//
// Starts in the shared insert mode (ReadInsert), with word wrap on and scroll
// mode off. Keys: arrows, Home/End (line), Ctrl-Home (first line in the
// window), PgUp/PgDn, Ctrl-PgUp/Ctrl-PgDn (start/end of text), Ctrl-Left/
// Ctrl-Right (words), Enter (splits the line with a hard break), Backspace,
// Del, Ctrl-Y (delete line), Ctrl-T (delete word right), Tab (blanks to the
// next tab stop; tab size 0 does nothing), printable keys. Hot keys run while
// it waits (Console::WaitKey). In scroll mode Up/Down move the text under a
// cursor that keeps its window row.
//
// Returns the edited text when saved, or `setup.text` unchanged when
// abandoned. A read-only editor (editable false) moves but never changes it.
#pragma once

#include <functional>
#include <string>

namespace velt {

class Context;

struct MemoEditSetup {
  std::string text;
  int top = 0, left = 0, bottom = 24, right = 79;
  bool editable = true;
  std::string user_function;                                   // name in the function table
  std::function<int(int mode, int line, int column)> user_fn;  // used when set
  int line_length = 0;                                         // 0: the window width
  int tab_size = 4;
  int start_line = 1;  // text line of the cursor, from 1
  int start_col = 0;   // text column of the cursor, from 0
  int window_row = 0;  // cursor row inside the window, from 0
  int window_col = 0;  // cursor column inside the window, from 0
};

namespace memo_mode {
inline constexpr int kIdle = 0, kUnkey = 1, kUnkeyChanged = 2, kInit = 3;
}
namespace memo_ret {
inline constexpr int kDefault = 0, kIgnore = 32, kToggleWrap = 34, kToggleScroll = 35;
inline constexpr int kInsert = 22, kSave = 23, kAbandon = 27;
}  // namespace memo_ret

std::string MemoEdit(Context& ctx, const MemoEditSetup& setup);

}  // namespace velt
