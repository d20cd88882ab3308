// The backend of tests: input comes from a script, output is a cell grid that
// a test reads back as text lines and attributes. Deterministic: it never
// sleeps and never reads a clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/screen_backend.h"

namespace velt {

// Text of row `r` of a grid: its CP866 bytes, or their UTF-8 glyphs.
std::string GridRowText(const CellGrid& g, int r);
std::string GridRowUtf8(const CellGrid& g, int r);
// The whole grid as UTF-8 lines joined by "\n", trailing blanks removed.
std::string GridUtf8(const CellGrid& g);

class HeadlessBackend : public ScreenBackend {
 public:
  HeadlessBackend() = default;

  // --- Script -------------------------------------------------------------
  // Entries are taken in order by Poll: keys, mouse events, resizes, and
  // checkpoints (a callback run when the poll reaches it; the poll then goes
  // on with the next entry, so a test can look at the screen at that moment).
  void PushKeys(const std::vector<int>& keys);
  void PushKey(int key) { PushKeys({key}); }
  void PushText(std::string_view cp866);  // each byte is one key
  void PushMouse(const MouseEvent& m);
  // A resize of the window, to rows x cols (0: the size stays).
  void PushResize(int rows = 0, int cols = 0);
  void PushCheckpoint(std::function<void()> fn);
  bool ScriptEmpty() const { return script_.empty(); }
  // Entries not yet taken: checkpoints, and everything else (keys, mouse, resizes).
  int PendingCheckpoints() const;
  int PendingEvents() const { return static_cast<int>(script_.size()) - PendingCheckpoints(); }

  // A wait for ever on an empty script cannot end: it calls this (default:
  // deliver Esc, so modal loops unwind). A test may throw its own exception
  // from it to fail fast.
  void set_on_exhausted(std::function<int()> fn) { on_exhausted_ = std::move(fn); }
  int exhausted_count() const { return exhausted_; }

  // --- What was shown -------------------------------------------------------
  const CellGrid& screen() const { return shown_; }
  std::string RowText(int r) const { return GridRowText(shown_, r); }  // CP866
  std::string RowUtf8(int r) const { return GridRowUtf8(shown_, r); }
  std::string ScreenUtf8() const { return GridUtf8(shown_); }
  // `len` CP866 characters of row r from column c.
  std::string TextAt(int r, int c, int len) const;
  uint8_t AttrAt(int r, int c) const { return shown_[r][c].attr; }
  uint8_t CharAt(int r, int c) const { return shown_[r][c].ch; }
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  int cursor_shape() const { return cursor_shape_; }
  int presents() const { return presents_; }
  int bells() const { return bells_; }
  bool shut_down() const { return shut_down_; }

  void set_color(bool c) { color_ = c; }
  void set_mouse(bool m) { mouse_ = m; }
  // The window's size from the start (a console made afterwards takes it).
  void set_size(int rows, int cols) { size_ = {rows, cols}; }

  // --- ScreenBackend --------------------------------------------------------
  void Present(const CellGrid& cells, int cursor_row, int cursor_col, int cursor_shape) override;
  std::optional<InputEvent> Poll(int timeout_ms) override;
  bool HasColor() const override { return color_; }
  bool HasMouse() const override { return mouse_; }
  std::pair<int, int> Size() const override { return size_; }
  void Bell() override { ++bells_; }
  void Shutdown() override { shut_down_ = true; }

 private:
  struct Entry {
    InputEvent event;
    std::function<void()> checkpoint;
    int rows = 0, cols = 0;  // a resize's new size
  };
  std::deque<Entry> script_;
  std::function<int()> on_exhausted_;
  int exhausted_ = 0;
  CellGrid shown_{};
  std::pair<int, int> size_{kScreenRows, kScreenCols};
  int cursor_row_ = 0, cursor_col_ = 0, cursor_shape_ = 1;
  int presents_ = 0, bells_ = 0;
  bool color_ = true, mouse_ = false, shut_down_ = false;
};

}  // namespace velt
