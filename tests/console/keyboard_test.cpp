/*
 * Checks the order in which a console hands out keys, and what the headless backend does when its
 * script runs dry. Keys enter either through Stuff, into the console's own queue, or through
 * PushKey, into the backend's script. InKey, PollKey and NextKey read them raw, while WaitKey
 * first gives them to the actions bound with SetKey.
 */
#include <gtest/gtest.h>

#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "tests/console/console_fixture.h"

namespace velt {
namespace {

TEST(KeyboardTest, StuffedKeysComeFirstInOrder) {
  ConsoleFixture f;
  f.screen->PushKeys({'r', 'e'});
  f.console->Stuff({'a', 'b'});
  f.console->StuffText("cd");
  std::string got;
  for (int i = 0; i < 6; ++i) got += static_cast<char>(f.console->InKey(0));
  EXPECT_EQ(got, "abcdre");
  EXPECT_EQ(f.console->LastKey(), 'e');
}

TEST(KeyboardTest, TimeOutAndPollingLeaveTheLastKey) {
  ConsoleFixture f;
  f.console->Stuff({key::kF2});
  EXPECT_EQ(f.console->InKey(0), key::kF2);
  EXPECT_EQ(f.console->InKey(0.5), 0);  // nothing scripted: the wait times out
  EXPECT_EQ(f.console->PollKey(), 0);
  EXPECT_EQ(f.console->LastKey(), key::kF2);
  f.screen->PushKey(key::kEsc);
  // NextKey only peeks, so the PollKey after it still gets Esc, and the second NextKey finds
  // nothing.
  EXPECT_EQ(f.console->NextKey(), key::kEsc);  // looked at, not taken
  EXPECT_EQ(f.console->PollKey(), key::kEsc);
  EXPECT_EQ(f.console->NextKey(), 0);
}

TEST(KeyboardTest, WaitKeyRunsHotKeysAndGoesOn) {
  ConsoleFixture f;
  std::vector<int> ran;
  f.console->SetKey(key::kTab, [&](int k) {
    ran.push_back(k);
    // The action reads keys of its own (the calculator does).
    ran.push_back(f.console->InKey(0));
  });
  f.console->Stuff({key::kTab, 'x', key::kEnter});
  // Tab runs the action, whose InKey takes 'x' from the same queue, so WaitKey sees only Enter.
  EXPECT_EQ(f.console->WaitKey(), key::kEnter);
  EXPECT_EQ(ran, (std::vector<int>{key::kTab, 'x'}));
  f.console->ClearKey(key::kTab);
  f.console->Stuff({key::kTab});
  EXPECT_EQ(f.console->WaitKey(), key::kTab);
  EXPECT_FALSE(f.console->HasKey(key::kTab));
}

TEST(KeyboardTest, AnActionMayUnbindItsOwnKey) {
  ConsoleFixture f;
  int runs = 0;
  f.console->SetKey(key::kF1, [&](int k) {
    ++runs;
    f.console->ClearKey(k);
  });
  f.console->Stuff({key::kF1, key::kF1});
  // The first F1 runs the action, which removes the binding; the second is then an ordinary key
  // and ends the wait.
  EXPECT_EQ(f.console->WaitKey(), key::kF1);
  EXPECT_EQ(runs, 1);
}

TEST(KeyboardTest, EveryWaitShowsTheScreenFirst) {
  ConsoleFixture f;
  f.console->Write(0, 0, "shown");
  f.console->Stuff({'k'});
  f.console->InKey(0);
  // Read straight from the backend: the fixture's Row would refresh by itself and hide a missing
  // refresh in InKey.
  EXPECT_EQ(f.screen->RowText(0).substr(0, 5), "shown");
}

TEST(KeyboardTest, AltKeysByScanCode) {
  EXPECT_EQ(key::AltOf('i'), key::kAltI);
  EXPECT_EQ(key::AltOf('X'), key::kAltX);
  // 256 plus the scan code: 16 for Q gives 272.
  EXPECT_EQ(key::AltOf('q'), 272);
  EXPECT_EQ(key::AltOf('m'), 306);
  EXPECT_EQ(key::AltOf('1'), 376);
  EXPECT_EQ(key::AltOf('0'), 385);
  EXPECT_EQ(key::AltOf('-'), 0);
}

}  // namespace
}  // namespace velt

namespace velt {
namespace {

TEST(HeadlessTest, AnEmptyScriptEndsEndlessWaitsWithEsc) {
  ConsoleFixture f;
  f.screen->PushResize();  // no key: the wait goes on
  EXPECT_EQ(f.console->InKey(0), key::kEsc);
  EXPECT_EQ(f.screen->exhausted_count(), 1);
  struct ScriptOver {};
  f.screen->set_on_exhausted([]() -> int { throw ScriptOver{}; });
  EXPECT_THROW(f.console->WaitKey(), ScriptOver);
}

TEST(HeadlessTest, RowsReadBackAsCp866AndUtf8) {
  ConsoleFixture f;
  f.console->Write(1, 0, "\x10 Ёж"_cp);
  f.console->Refresh();
  EXPECT_EQ(f.screen->TextAt(1, 0, 4), "\x10 Ёж"_cp);
  // Eight bytes: three for the arrow, one blank, two for each Cyrillic letter.
  EXPECT_EQ(f.screen->RowUtf8(1).substr(0, 8), "► Ёж");
  EXPECT_EQ(GridUtf8(f.console->cells()).substr(0, 9), "\n► Ёж");
}

}  // namespace
}  // namespace velt
