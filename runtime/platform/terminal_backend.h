// The real terminal through ncursesw: the cell buffer shown with Unicode
// glyphs (CP866 control-range glyphs included), PC attributes as colour pairs
// (16 foreground colours when the terminal has them, bright as bold
// otherwise, reverse/bold/underline without colours), keys decoded to the
// program's codes (terminal_keys.h), mouse reports as mouse events, a lone
// Esc within 25 ms. A terminal smaller than 25x80 shows a message (how to
// leave, in Russian and English) and waits until it is made larger, or until
// Esc asks to leave; a resize redraws everything.
//
// Mouse: clicks, the wheel (a row of motion per notch) and motion while a
// button is held. Free pointer motion is reported only when the environment
// variable VELT_MOUSE_MOTION is set (not empty, not 0).
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "runtime/platform/screen_backend.h"

typedef struct screen SCREEN;

namespace velt {

class TerminalBackend : public ScreenBackend {
 public:
  // Opens the terminal on the given streams under the user's locale
  // (setlocale from the environment; see UseScreenLocale). `term` nullptr
  // means $TERM. Returns nullptr when no terminal can be opened; `why` then
  // receives a message for the user when there is more to say than that.
  // Only one may be open at a time.
  static std::unique_ptr<TerminalBackend> Open(FILE* out = stdout, FILE* in = stdin,
                                               const char* term = nullptr,
                                               std::string* why = nullptr);
  // Sets the locale from the environment; where its character set cannot
  // show Cyrillic letters and the frame characters (LANG=C), the character
  // type becomes a UTF-8 locale the system has (C.UTF-8 first). False, with
  // a two-language message in `why`, when there is none.
  static bool UseScreenLocale(std::string* why);

  // Called when the user presses Esc on the "window too small" message; the
  // program ends there (the action may throw to unwind to main). Without an
  // action the key is ignored.
  void set_on_leave(std::function<void()> action) { on_leave_ = std::move(action); }
  ~TerminalBackend() override;

  void Present(const CellGrid& cells, int cursor_row, int cursor_col, int cursor_shape) override;
  std::optional<InputEvent> Poll(int timeout_ms) override;
  bool HasColor() const override { return colors_ > 0; }
  bool HasMouse() const override { return mouse_; }
  void Bell() override;
  void Shutdown() override;

  // 0 monochrome, 8 (bright as bold) or 16 foreground colours.
  int colors() const { return colors_; }

 private:
  TerminalBackend() = default;
  void Init();
  void DrawSpan(const std::array<Cell, kScreenCols>& row, int r, int from, int to);
  void CheckSize();
  void ShowTooSmall();
  void RedrawAll();
  std::optional<InputEvent> Decode(int rc, unsigned int ch);
  // A mouse report (ncurses button state and cell): the event the program
  // sees, or nothing for a release and for free motion not asked for.
  std::optional<InputEvent> DecodeMouse(unsigned long bstate, int x, int y);
  void ApplyMouseMode();
  int PairFor(int fg, int bg) const;

  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  bool open_ = false;
  int colors_ = 0;
  bool mouse_ = false, motion_ = false, free_motion_ = false;
  int held_ = 0;  // buttons held down (bit 0 left, 1 middle, 2 right)
  std::function<void()> on_leave_;
  bool too_small_ = false;
  CellGrid last_{};   // what the program asked to show
  CellGrid shown_{};  // what the terminal shows
  bool shown_valid_ = false;
  int cur_row_ = 0, cur_col_ = 0, cur_shape_ = 1;
  std::map<int, int> extended_;  // ncurses codes of Ctrl/Alt keys -> key codes
  int mouse_x_ = -1, mouse_y_ = -1;
};

}  // namespace velt
