// Console services: the screen (the window's size) as a cell buffer, colour strings, boxes,
// regions, the keyboard with its type-ahead buffer and hot keys, the light-bar
// menu, the alert box and the printer. Widgets (GET/READ, browse, memo edit,
// pick list) live in runtime/widgets on top of this class.
//
// Drawing writes the buffer; Refresh() hands it to the backend. Every key
// wait refreshes first, so callers never need to.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/screen_backend.h"
#include "runtime/value/date.h"
#include "runtime/value/value.h"

namespace velt {

class Printer;  // runtime/console/printer.h

// A parsed colour string: up to five attribute pairs (1 standard, 2 enhanced,
// 3 border, 4 background, 5 unselected). Missing pairs take the defaults.
struct ColorPairs {
  std::string text = "W/N,N/W,N/N,N/N,N/W";  // canonical form of all five pairs
  uint8_t standard = 0x07;
  uint8_t enhanced = 0x70;
  uint8_t border = 0x00;
  uint8_t background = 0x00;
  uint8_t unselected = 0x70;
};
// Parses "w+/b,n/w,,,n/w" (letters N B G BG R RB GR W, "+" bright, "*" blink,
// case-insensitive; an empty or missing pair keeps the value of `base`).
// Attribute helpers: runtime/console/color_pairs.h.
ColorPairs ParseColor(std::string_view text, const ColorPairs& base = {});

struct MenuItem {
  int row = 0, col = 0;
  std::string prompt;
  std::string message;  // shown on the message row while highlighted
};

class Console {
 public:
  // `dates` is read whenever a date is written (the current date format).
  Console(std::unique_ptr<ScreenBackend> backend, const DateSettings* dates);
  ~Console();

  int MaxRow() const { return cells_.rows() - 1; }
  int MaxCol() const { return cells_.cols() - 1; }
  // Called when the window has changed its size, after the buffer took the
  // new size (what fits stays, the rest is blank) and before it is shown.
  void set_on_resize(std::function<void()> action) { on_resize_ = std::move(action); }
  // How many times the size has changed: a screen that laid itself out
  // compares it with the count it saw.
  int size_changes() const { return size_changes_; }
  // A wait for a key that asks for it gets key::kResized when the size
  // changes, so that it can lay its screen out afresh; other waits go on.
  // Nested: each Want must be matched by an Unwant. A smaller window seen
  // while no wait asked for it is taken when one asks.
  void WantResizeKey();
  void UnwantResizeKey() { --resize_wanted_; }
  ScreenBackend& backend() { return *backend_; }

  // --- Output ---------------------------------------------------------------
  // @ row, col SAY value [PICTURE pic]: numbers right-aligned in their display
  // width, dates in the date format, logicals "T"/"F". Uses the standard pair.
  void Say(int row, int col, const Value& v, std::string_view picture = {});
  // Writes CP866 text at row/col in the given attribute (default: standard).
  void Write(int row, int col, std::string_view text);
  void WriteAttr(int row, int col, std::string_view text, uint8_t attr);
  int Row() const { return row_; }
  int Col() const { return col_; }
  void SetPos(int row, int col);
  void Clear();                                              // whole screen, standard colour
  void ClearRect(int top, int left, int bottom, int right);  // with blanks, standard colour
  // Moves the rectangle's rows up (n > 0) or down (n < 0), blanking the rows
  // that come free in the standard colour; n = 0 clears it.
  void Scroll(int top, int left, int bottom, int right, int n);
  // ? and ?? output at the cursor: QOut starts a new line first. Lines wrap
  // at the right edge and the screen scrolls at the bottom. With the printer
  // on (SET PRINTER ON) the text goes to the printer as well.
  void QOut(std::string_view text);
  void QQOut(std::string_view text);

  // --- Colour ---------------------------------------------------------------
  // Returns the previous text (canonical, so setting it back restores every
  // pair). An empty text restores the defaults.
  std::string SetColor(std::string_view text);
  const ColorPairs& color() const { return color_; }
  bool IsColor() const;

  // --- Boxes and regions ----------------------------------------------------
  // Frame of 8 characters (TL, T, TR, R, BR, B, BL, L) and an optional 9th fill.
  void DrawBox(int top, int left, int bottom, int right, std::string_view frame);
  // Characters and attributes of a rectangle, as an opaque text (2 bytes a cell).
  std::string SaveRect(int top, int left, int bottom, int right) const;
  void RestoreRect(int top, int left, int bottom, int right, std::string_view image);
  // Rewrites the attribute of every cell of the rectangle (the dialog shadow).
  void SetAttrRect(int top, int left, int bottom, int right, uint8_t attr);
  // The single whole-screen slot (SAVE SCREEN / RESTORE SCREEN): the cells and
  // the cursor position. Restoring empties the slot; restoring an empty slot
  // does nothing. A second save overwrites the first.
  void SaveScreen();
  void RestoreScreen();
  bool HasSavedScreen() const { return saved_screen_ != nullptr; }
  Cell At(int row, int col) const;
  const CellGrid& cells() const { return cells_; }

  // --- Cursor and bell --------------------------------------------------------
  void SetCursor(int shape);  // 0 none, 1 normal
  int cursor() const { return cursor_shape_; }
  void Bell();
  void Refresh();

  // --- Keyboard ---------------------------------------------------------------
  // Waits for a key (timeout_s 0 = for ever, negative = do not wait) and
  // returns it (0 on time-out). Stuffed keys come first. Mouse events become
  // keys here. Hot keys are NOT run by InKey: wait states call WaitKey.
  int InKey(double timeout_s = 0);
  // A wait state's key read: like InKey(0), but a key bound with SetKey runs
  // its action and the wait goes on (the action may itself read keys).
  int WaitKey();
  int LastKey() const { return last_key_; }
  void SetLastKey(int k) { last_key_ = k; }
  int NextKey();                             // the next key without taking it, 0 if none pending
  void Stuff(const std::vector<int>& keys);  // after already stuffed keys
  void StuffText(std::string_view keys);     // each byte is a key code
  // A key just read, given back: it is the next key read, before the keys
  // stuffed or typed after it (a screen that starts an edit with the key).
  void PutBack(int key);
  void ClearTypeAhead();
  // Hot keys. The action gets the key; the run-time layer wraps it to pass the
  // calling procedure's name, line and variable.
  using KeyAction = std::function<void(int key)>;
  void SetKey(int key, KeyAction action);
  void ClearKey(int key);
  bool HasKey(int key) const;
  // Runs the action bound to `key` if any; true when one ran.
  bool RunHotKey(int key);
  // A key if one is pending, without waiting (the Esc check while printing).
  int PollKey() { return InKey(-1); }
  // Whether mouse events become keys (on from the start). Switching it on
  // starts the motion remainders afresh; while off, mouse events are dropped.
  void SetMouseOn(bool on);
  bool mouse_on() const { return mouse_on_; }

  // --- Menus and alerts -------------------------------------------------------
  void SetMenuWrap(bool wrap) { menu_wrap_ = wrap; }
  void SetMessageRow(int row, bool centre) {
    msg_row_ = row;
    msg_centre_ = centre;
  }
  // @ PROMPT / MENU TO: the light bar over `items` starting at item `start`
  // (1-based); returns the chosen item or 0 on Esc.
  int Menu(const std::vector<MenuItem>& items, int start);
  // Alert box: ";" splits lines; returns the chosen option (1-based) or 0 on Esc.
  int Alert(std::string_view message, const std::vector<std::string>& options);

  Printer& printer();
  // SET DEVICE TO PRINTER: Say() goes to the printer at prow/pcol.
  void SetDevicePrinter(bool on) { device_printer_ = on; }
  bool device_printer() const { return device_printer_; }

 private:
  std::unique_ptr<ScreenBackend> backend_;
  const DateSettings* dates_;
  CellGrid cells_{};
  int row_ = 0, col_ = 0;
  int cursor_shape_ = 1;
  ColorPairs color_;
  std::deque<int> typeahead_;
  std::map<int, KeyAction> hot_keys_;
  int last_key_ = 0;
  bool menu_wrap_ = false;
  int msg_row_ = 24;
  bool msg_centre_ = false;
  std::unique_ptr<Printer> printer_;
  bool device_printer_ = false;
  struct SavedScreen {
    CellGrid cells;
    int row, col;
  };
  std::unique_ptr<SavedScreen> saved_screen_;
  // Keys read from the backend but not yet taken (NextKey's look-ahead, the
  // keys of one mouse event): the keyboard buffer behind the stuffed keys.
  std::deque<int> pending_;
  // Mouse motion remainders (0..7 each), see mouse_keys.h.
  int16_t mouse_rem_x_ = 0, mouse_rem_y_ = 0;
  bool mouse_on_ = true;

  void PutText(int row, int col, std::string_view text, uint8_t attr);
  bool OnScreen(int r, int c) const;
  // Clips a rectangle to the screen; false when nothing is left.
  bool Clip(int& top, int& left, int& bottom, int& right) const;
  // Takes the backend's size; true when it changed.
  bool TakeNewSize();
  std::function<void()> on_resize_;
  int size_changes_ = 0;
  int resize_wanted_ = 0;
  bool shrink_pending_ = false;  // the window is smaller than the screen kept
  std::vector<std::pair<int, int>> past_sizes_;  // sizes the screen had, for RestoreRect
  // Reads one event from the backend into pending_.
  enum { kFetchTimeOut, kFetchKey, kFetchOther };
  int FetchInput(int timeout_ms);
  void ShowMessage(std::string_view msg, int* shown_len);
};

}  // namespace velt
