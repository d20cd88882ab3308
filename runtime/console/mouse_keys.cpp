#include "runtime/console/mouse_keys.h"

#include "runtime/console/key_codes.h"

namespace velt {
namespace {

// One axis: the whole steps of (motion + remainder), floor division by 8.
int Steps(int mickeys, int16_t& rem) {
  // The counters and the remainder are 16-bit words.
  auto sum = static_cast<int16_t>(mickeys + rem);
  rem = static_cast<int16_t>(sum & 7);
  return sum >> 3;  // arithmetic shift: floor for negative sums
}

}  // namespace

std::vector<int> MouseEventKeys(const MouseEvent& e, MouseRemainders& rem) {
  if (e.left) return {key::kEnter};
  if (e.right) return {key::kEsc};
  if (e.middle) return {key::kF10};
  int h = Steps(e.dx_mickeys, rem.x);
  int v = Steps(e.dy_mickeys, rem.y);
  std::vector<int> keys;
  while (h != 0 || v != 0) {
    if (h > 0) {
      keys.push_back(key::kRight);
      --h;
    } else if (h < 0) {
      keys.push_back(key::kLeft);
      ++h;
    }
    if (v > 0) {
      keys.push_back(key::kDown);
      --v;
    } else if (v < 0) {
      keys.push_back(key::kUp);
      ++v;
    }
  }
  return keys;
}

}  // namespace velt
