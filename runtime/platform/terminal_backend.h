// The real terminal through ncursesw: the cell buffer shown with Unicode
// glyphs (CP866 control-range glyphs included), PC attributes as colour pairs
// (16 foreground colours when the terminal has them, bright as bold
// otherwise, reverse/bold/underline without colours). The input is read
// here, byte by byte, and decoded by key_decoder.h (the terminal description
// first, then the forms of the common terminals), mouse reports included; a
// lone Esc within 25 ms. The screen is the window's size; a window smaller
// than 24x80 shows a message (how to leave, in Russian and English) and waits
// until it is made larger, or until Esc asks to leave; a resize redraws at
// once.
//
// Mouse: clicks, the wheel (a row of motion per notch) and motion while a
// button is held. Free pointer motion is reported only when the environment
// variable VELT_MOUSE_MOTION is set (not empty, not 0).
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include "runtime/platform/key_decoder.h"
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
  std::pair<int, int> Size() const override;
  void Bell() override;
  void Shutdown() override;

  // 0 monochrome, 8 (bright as bold) or 16 foreground colours.
  int colors() const { return colors_; }

 private:
  TerminalBackend() = default;
  void Init();
  void DrawSpan(std::span<const Cell> row, int r, int from, int to);
  // Takes the window's new size; true when the program must redraw.
  bool CheckSize();
  void ShowTooSmall();
  void RedrawAll();
  void PlaceCursor(int row, int col, int shape);
  std::optional<InputEvent> Convert(const TerminalInput& in);
  // A mouse report: the event the program sees, or nothing for a release
  // and for free motion not asked for.
  std::optional<InputEvent> DecodeMouse(const TerminalInput& m);
  void ApplyMouseMode(bool on);
  // Reads what the terminal has sent into the decoder, waiting up to
  // `wait_ms` (negative: for ever). False when nothing came.
  bool ReadInput(int wait_ms);
  int PairFor(int fg, int bg) const;

  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  int in_fd_ = 0;
  bool in_closed_ = false;
  KeyDecoder decoder_;
  int rows_ = kScreenRows, cols_ = kScreenCols;  // the window's size
  int off_row_ = 0, off_col_ = 0;                 // grid cell shown top left
  bool open_ = false;
  int colors_ = 0;
  bool mouse_ = false, free_motion_ = false;
  bool resized_ = false;
  std::chrono::steady_clock::time_point last_input_{};  // when bytes last came
  std::function<void()> on_leave_;
  bool too_small_ = false;
  CellGrid last_{};   // what the program asked to show
  CellGrid shown_{};  // what the terminal shows
  bool shown_valid_ = false;
  int cur_row_ = 0, cur_col_ = 0, cur_shape_ = 1;
  int mouse_x_ = -1, mouse_y_ = -1;
};

}  // namespace velt
