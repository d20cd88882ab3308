/*
 * Turns mouse events into key codes and then reads such keys through a console. Motion is added to
 * a remainder kept per axis, and each full 8 mickeys give one arrow key. A pressed button gives a
 * single key instead and leaves the remainders alone.
 */
#include <gtest/gtest.h>

#include "runtime/console/key_codes.h"
#include "runtime/console/mouse_keys.h"
#include "tests/console/console_fixture.h"

namespace velt {
namespace {

// Positive dx means right and positive dy means down.
MouseEvent Motion(int dx, int dy) {
  MouseEvent e;
  e.dx_mickeys = dx;
  e.dy_mickeys = dy;
  return e;
}

// The sum is divided by 8 rounding down, so the remainder stays within 0 to 7 even for motion to
// the left: 5 - 6 = -1 gives one Left and leaves 7.
TEST(MouseKeysTest, MotionThroughTheRemainder) {
  using namespace key;
  struct Case {
    int16_t rem_x, rem_y;
    int dx, dy;
    std::vector<int> keys;
    int16_t new_x, new_y;
  } cases[] = {
      {0, 0, 20, 0, {kRight, kRight}, 4, 0},
      {0, 0, -3, 0, {kLeft}, 5, 0},  // floor: one step at once
      {5, 0, -5, 0, {}, 0, 0},       // 6 more to the left are needed ...
      {5, 0, -6, 0, {kLeft}, 7, 0},  // ... for the next Left
      {0, 0, 7, 0, {}, 7, 0},
      {7, 0, 1, 0, {kRight}, 0, 0},
      {0, 0, 16, -16, {kRight, kUp, kRight, kUp}, 0, 0},  // the axes alternate
      {0, 0, 24, 8, {kRight, kDown, kRight, kRight}, 0, 0},
      {0, 3, 0, 13, {kDown, kDown}, 0, 0},
      {0, 0, -8, 0, {kLeft}, 0, 0},
  };
  for (const Case& c : cases) {
    MouseRemainders rem{c.rem_x, c.rem_y};
    // This call updates rem, so it has to come before the two checks of it.
    EXPECT_EQ(MouseEventKeys(Motion(c.dx, c.dy), rem), c.keys) << c.dx << "," << c.dy;
    EXPECT_EQ(rem.x, c.new_x) << c.dx;
    EXPECT_EQ(rem.y, c.new_y) << c.dy;
  }
}

TEST(MouseKeysTest, ButtonsTakeTheFirstThatHolds) {
  MouseRemainders rem{3, 2};
  MouseEvent e = Motion(100, 100);
  e.left = e.right = true;
  EXPECT_EQ(MouseEventKeys(e, rem), std::vector<int>{key::kEnter});
  e.left = false;
  EXPECT_EQ(MouseEventKeys(e, rem), std::vector<int>{key::kEsc});
  e.right = false;
  e.middle = true;
  EXPECT_EQ(MouseEventKeys(e, rem), std::vector<int>{key::kF10});
  EXPECT_EQ(rem.x, 3);  // a button event reads no motion
  EXPECT_EQ(rem.y, 2);
}

TEST(MouseKeysTest, TheConsoleReadsMouseKeysBehindStuffedOnes) {
  ConsoleFixture f;
  f.screen->PushMouse(Motion(-3, 0));
  f.screen->PushMouse(Motion(-6, 0));
  f.screen->PushMouse(Motion(200, 0));  // 25 keys: the buffer keeps 15
  f.console->Stuff({'s'});
  EXPECT_EQ(f.console->InKey(0), 's');
  EXPECT_EQ(f.console->InKey(0), key::kLeft);
  EXPECT_EQ(f.console->InKey(0), key::kLeft);
  // Counting ends at the first read that is not Right. InKey(0) would be an endless wait here and
  // draw Esc from the empty script.
  int rights = 0;
  while (f.console->InKey(-1) == key::kRight) ++rights;
  EXPECT_EQ(rights, 15);
}

}  // namespace
}  // namespace velt
