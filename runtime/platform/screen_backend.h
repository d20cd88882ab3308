// What a console backend must do: show a 25x80 cell buffer and deliver input.
// Two implementations: the ncursesw terminal (terminal_backend.h) and the
// headless one for tests (headless_backend.h). Nothing above the console knows
// which one runs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace velt {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// One screen cell: a CP866 character and a PC attribute byte
// (bits 0-3 foreground 0..15, bits 4-6 background 0..7, bit 7 blink).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(Cell, Cell) = default;
};

using CellGrid = std::array<std::array<Cell, kScreenCols>, kScreenRows>;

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
  virtual void Bell() = 0;
  // Restores the terminal (end of program); idempotent.
  virtual void Shutdown() = 0;
};

}  // namespace velt
