// Mouse buttons and motion as keystrokes: left button Enter, right Esc,
// middle F10 (only the first of these that holds); otherwise motion, counted
// in mickeys (8 to a screen cell), becomes arrow keys through a remainder
// kept per axis: sum = motion + remainder, remainder = sum & 7, steps =
// floor(sum / 8). Horizontal and vertical keys alternate.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/platform/screen_backend.h"

namespace velt {

struct MouseRemainders {
  int16_t x = 0, y = 0;  // 0..7 after every event
};

// The keys of one mouse event; updates the remainders. Pure.
std::vector<int> MouseEventKeys(const MouseEvent& e, MouseRemainders& rem);

}  // namespace velt
