// What a console backend must do: show a cell buffer of the window's size
// (25x80 unless the backend says otherwise) and deliver input.
// Two implementations: the ncursesw terminal (terminal_backend.h) and the
// headless one for tests (headless_backend.h). Nothing above the console knows
// which one runs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace velt {

// The screen of the machine the program was made for, and the size a
// headless screen has unless told otherwise.
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;
// The smallest window the program works in.
inline constexpr int kMinScreenRows = 24;
inline constexpr int kMinScreenCols = 80;

// One screen cell: a CP866 character and a PC attribute byte
// (bits 0-3 foreground 0..15, bits 4-6 background 0..7, bit 7 blink).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(Cell, Cell) = default;
};

// The screen's cells, row by row: grid[row][col].
class CellGrid {
 public:
  CellGrid() : CellGrid(kScreenRows, kScreenCols) {}
  CellGrid(int rows, int cols)
      : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols)) {}
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  std::span<Cell> operator[](int r) {
    return {cells_.data() + static_cast<std::size_t>(r * cols_), static_cast<std::size_t>(cols_)};
  }
  std::span<const Cell> operator[](int r) const {
    return {cells_.data() + static_cast<std::size_t>(r * cols_), static_cast<std::size_t>(cols_)};
  }
  // A new size: what fits stays where it was, the rest is `fill`.
  void Resize(int rows, int cols, Cell fill) {
    CellGrid g(rows, cols);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) g[r][c] = r < rows_ && c < cols_ ? (*this)[r][c] : fill;
    *this = std::move(g);
  }
  friend bool operator==(const CellGrid&, const CellGrid&) = default;

 private:
  int rows_, cols_;
  std::vector<Cell> cells_;
};

struct MouseEvent {
  bool left = false, right = false, middle = false;  // buttons pressed in this event
  int dx_mickeys = 0, dy_mickeys = 0;                // motion since the last event
};

// One input event: a key code of key_codes.h, or a mouse event.
struct InputEvent {
  enum class Kind { kKey, kMouse, kResize } kind = Kind::kKey;
  int key = 0;
  MouseEvent mouse;
};

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  // Shows the buffer (only what changed needs drawing) and the cursor.
  // cursor_shape 0 hides it. Never throws.
  virtual void Present(const CellGrid& cells, int cursor_row, int cursor_col,
                       int cursor_shape) = 0;
  // Waits up to timeout_ms (negative: for ever, 0: poll) for input.
  virtual std::optional<InputEvent> Poll(int timeout_ms) = 0;
  virtual bool HasColor() const = 0;
  virtual bool HasMouse() const = 0;
  // The window's rows and columns (never below the smallest the program
  // works in: a smaller window waits until it is enlarged).
  virtual std::pair<int, int> Size() const { return {kScreenRows, kScreenCols}; }
  virtual void Bell() = 0;
  // Restores the terminal (end of program); idempotent.
  virtual void Shutdown() = 0;
};

}  // namespace velt
