// The table browse: rows of the current work area inside a window, one column
// per expression, with a user function that receives the keys the browse
// does not handle.
//
// How a caller drives it:
//   BrowseSetup setup;
//   setup.top = 2; setup.left = 45; setup.bottom = 22; setup.right = 78;
//   setup.columns = {"DEBET", "KREDIT", "SUMMA"};
//   setup.headings = {" Дебет"_cp, "Кpедит"_cp, "Сумма"_cp};
//   setup.user_function = "OBORFUNC";   // looked up in ctx.functions()
//   Browse(ctx, setup);
//
// User function: called as FN(mode, column) (column 1-based) by name through
// the function table, or as `user_fn(mode, column)`; while it runs the console
// position is the start of the current cell (so an in-place edit can use
// Console::Row()/Col()) and Console::LastKey() is the key in mode 4.
//   modes: 0 idle, 1 tried to move above the first record, 2 below the last,
//          3 the table has no (visible) records, 4 a key the browse does not
//          handle.
//   returns: 0 end the browse, 1 continue, 2 re-read every row and continue,
//            3 append mode (the cursor goes to the blank record past the end).
// Without a user function Enter and Esc end the browse.
//
// Order of events: at start (and after every key) the rows are drawn; then,
// once, the status call: mode 3 when the table is empty, 1 or 2 when the last
// move hit the top or the bottom (these are made even when keys are pending),
// else mode 0 when no key is pending. Then a key is read through
// Console::WaitKey (hot keys run there); navigation keys are handled here,
// every other key is passed in mode 4.
//
// Navigation: Up/Down one record, PgUp/PgDn one window, Ctrl-PgUp/Ctrl-PgDn
// the first/last record, Left/Right one column, Home/End the first/last
// column on screen, Ctrl-Left/Ctrl-Right scroll the columns by one,
// Ctrl-Home/Ctrl-End the first/last column.
//
// The cursor row is the work area's record pointer: when the browse returns,
// the area stands on the last highlighted record; the user function may move
// the pointer or change data (return 2 to re-read; the current record then
// stays on its screen row where possible). Started at end of file, the browse
// goes to the last record. Only the rows on screen are read (relative skips
// from the current record), so the size of the table does not matter; the
// area's order and filter are honoured by the engine's navigation.
//
// Look: columns side by side from the left edge, each as wide as the wider of
// its value on the starting record and its heading; headings split into lines
// at ";"; under them the heading separator (its middle part under each column
// gap, its first character elsewhere), columns separated by `column_sep`; an
// optional footing separator on the window's last row. Memo columns show
// "  <Memo>  ". Cells use the standard pair of the current colour, the current
// cell the enhanced pair while the browse waits for a key.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velt {

class Context;

struct BrowseSetup {
  int top = 0, left = 0, bottom = 24, right = 79;
  std::vector<std::string> columns;                  // expression texts (CP866)
  std::vector<std::string> pictures;                 // optional, per column ("" = none)
  std::vector<std::string> headings;                 // optional, per column; ";" breaks lines
  std::string heading_sep = "\xCD\xD1\xCD";          // "═╤═"
  std::string column_sep = " \xB3 ";                 // " │ "
  std::string footing_sep;                           // "" = none; e.g. "─┴─"
  std::string user_function;                         // name in the function table
  std::function<int(int mode, int column)> user_fn;  // used when set
  // The screen row (0-based, under the headings) of the current record, kept
  // from one browse of a window to the next: the browse starts with the
  // current record on that row, the records before it above (as many as
  // there are), and fills the window when the table ends below it; it keeps
  // the row up to date as it moves. Null: the current record starts on top.
  int* row_memory = nullptr;
  // When the window changes its size, the user function gets the key
  // key::kResized (mode 4) so that it can lay its screen out afresh.
  bool resize_key = false;
};

namespace browse_mode {
inline constexpr int kIdle = 0, kTop = 1, kBottom = 2, kEmpty = 3, kException = 4;
}
namespace browse_ret {
inline constexpr int kAbort = 0, kContinue = 1, kRefresh = 2, kAppend = 3;
}

// Runs the browse until the user function returns 0 (or Enter/Esc without
// one). Returns the column number current at the end (1-based).
int Browse(Context& ctx, const BrowseSetup& setup);

}  // namespace velt
