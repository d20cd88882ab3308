// F1 on each screen shows that screen's keys, and the legends on the bottom
// edges come from the same tables.
#include <gtest/gtest.h>

#include <functional>

#include "core/start_up.h"
#include "dictionaries/glossary.h"
#include "installed_fixture.h"
#include "periods/come_table.h"
#include "periods/month_check_screen.h"
#include "runtime/console/key_codes.h"
#include "ui/dialogs/screen_keys.h"
#include "ui/menu/main_menu.h"

namespace velt::cards_test {
namespace {

std::string U(std::string_view cp866) { return Cp866ToUtf8(cp866); }

// The screen's text, row by row.
std::vector<std::string> Rows(Installed& inst) {
  std::vector<std::string> rows;
  for (int r = 0; r <= inst.ctx().console().MaxRow(); ++r) rows.push_back(inst.Row(r));
  return rows;
}

// The help window of `screen` is up: its title, and each key with what it
// does on one row, F1 last.
void ExpectHelpOf(Installed& inst, KeyScreen screen, const std::string& where) {
  const std::vector<std::string> rows = Rows(inst);
  const ScreenKeys& keys = KeysOf(screen);
  int title_row = -1;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    if (rows[r].find(U(keys.title)) != std::string::npos) title_row = r;
  ASSERT_GE(title_row, 0) << where << ": no help titled" << U(keys.title);
  std::vector<ScreenKey> lines(keys.keys.begin(), keys.keys.end());
  lines.push_back(HelpKey());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& row = rows[static_cast<std::size_t>(title_row) + 1 + i];
    EXPECT_NE(row.find(U(lines[i].key)), std::string::npos) << where << ": " << row;
    EXPECT_NE(row.find(U(lines[i].help)), std::string::npos) << where << ": " << row;
  }
  EXPECT_NE(rows[static_cast<std::size_t>(title_row) + 1 + lines.size()].find("Любая клавиша - возврат"),
            std::string::npos)
      << where;
}

struct Case {
  const char* where;
  KeyScreen screen;
  std::vector<int> reach;  // the keys that lead from the start to the screen
  std::function<void(Installed&)> run;
  std::vector<int> leave;  // after the help: the keys that end the run
};

void Card(Installed& inst) {
  inst.GoToAsset(1001);
  INPVELT(inst.ctx());
}

const Case kCases[] = {
    {"journal", KeyScreen::kJournal, {},
     [](Installed& inst) {
       inst.ctx().vars().Assign("REDRAW", Value::Bool(true));
       inst.ctx().vars().Assign("PRGEXIT", Value::Bool(true));
       MainLoop(inst.ctx());
     },
     {key::kEsc, key::kEnter}},
    {"card", KeyScreen::kCard, {}, Card, {}},
    {"card field in edit", KeyScreen::kCard, {key::kEnter}, Card, {key::kEsc}},
    {"posting window", KeyScreen::kPostings, {key::kF2}, Card, {key::kEsc}},
    {"calculator", KeyScreen::kCalculator, {key::kTab}, Card, {key::kEsc}},
    {"editor", KeyScreen::kEditor, {key::kF3}, Card, {key::kEsc}},
    {"history", KeyScreen::kHistory, {key::kF5}, Card, {key::kEsc}},
    {"month check", KeyScreen::kMonthCheck, {}, [](Installed& inst) { CHECKMONTH(inst.ctx()); }, {}},
    {"main menu", KeyScreen::kMenu, {}, [](Installed& inst) { MENUMAIN(inst.ctx()); }, {key::kEsc}},
    {"menu box", KeyScreen::kMenu, {key::kEnter}, [](Installed& inst) { MENUMAIN(inst.ctx()); },
     {key::kEsc, key::kEsc}},
    {"computation table", KeyScreen::kComeTable, {}, [](Installed& inst) { COMETABLE(inst.ctx()); }, {}},
    {"glossary", KeyScreen::kGlossary, {}, [](Installed& inst) { GlossaryScreen(inst.ctx(), 1); }, {}},
};

TEST(KeyHelp, F1ShowsTheKeysOfTheScreenItIsPressedOnAndPutsTheScreenBack) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.where);
    Installed inst;
    HeadlessBackend& s = inst.screen();
    std::vector<std::string> before;
    s.PushKeys(c.reach);
    s.PushCheckpoint([&] { before = Rows(inst); });
    s.PushKey(key::kF1);
    s.PushCheckpoint([&] { ExpectHelpOf(inst, c.screen, c.where); });
    s.PushKey('x');  // any key closes the help; it is not typed anywhere
    s.PushCheckpoint([&] { EXPECT_EQ(Rows(inst), before); });
    s.PushKeys(c.leave);
    c.run(inst);
  }
}

// Each legend drawn on a bottom edge is the legend words of its screen's
// table, in the table's order, and every key it shows is in the help.
TEST(KeyHelp, TheLegendsOfTheScreensAreTheirTablesLegends) {
  struct Legend {
    KeyScreen screen;
    int row;
    std::function<void(Installed&)> run;
    std::vector<int> reach, leave;
  };
  const Legend legends[] = {
      {KeyScreen::kCard, 24, Card, {}, {key::kEsc}},
      {KeyScreen::kPostings, 24, Card, {key::kF2}, {key::kEsc, key::kEsc}},
      {KeyScreen::kComeTable, 24, [](Installed& inst) { COMETABLE(inst.ctx()); }, {}, {key::kEsc}},
      {KeyScreen::kGlossary, 24, [](Installed& inst) { GlossaryScreen(inst.ctx(), 1); }, {},
       {key::kEsc}},
      {KeyScreen::kHistory, 24, Card, {key::kF5}, {key::kEsc, key::kEsc}},
      {KeyScreen::kMonthCheck, 24, [](Installed& inst) { CHECKMONTH(inst.ctx()); }, {}, {key::kEsc}},
  };
  for (const Legend& l : legends) {
    Installed inst;
    std::string expected;
    for (const ScreenKey& k : KeysOf(l.screen).keys)
      if (!k.legend.empty()) expected += (expected.empty() ? "" : " ") + U(k.key) + U(k.legend);
    inst.screen().PushKeys(l.reach);
    inst.screen().PushCheckpoint([&] {
      EXPECT_NE(inst.Row(l.row).find(expected), std::string::npos) << inst.Row(l.row);
    });
    inst.screen().PushKeys(l.leave);
    l.run(inst);
  }
}

// A key that does nothing on a screen rings the bell instead of passing
// without a word.
TEST(KeyHelp, AKeyThatDoesNothingRingsTheBell) {
  struct Bell {
    const char* where;
    std::vector<int> reach, useless, leave;
    std::function<void(Installed&)> run;
  };
  const Bell bells[] = {
      {"card", {}, {key::kPgDn, key::kF9}, {}, Card},
      {"posting window", {key::kF2}, {key::kF5, key::kF9}, {key::kEsc}, Card},
      {"computation table", {}, {key::kF6, key::kF9}, {},
       [](Installed& inst) { COMETABLE(inst.ctx()); }},
      {"glossary", {}, {key::kF4, key::kF9}, {},
       [](Installed& inst) { GlossaryScreen(inst.ctx(), 1); }},
      {"main menu", {}, {key::kShiftF1 - 5, 'q'}, {key::kEsc},
       [](Installed& inst) { MENUMAIN(inst.ctx()); }},
      {"journal", {}, {key::kF1 + 100, key::kShiftF1 - 5}, {key::kEsc, key::kEnter},
       [](Installed& inst) {
         inst.ctx().vars().Assign("REDRAW", Value::Bool(true));
         inst.ctx().vars().Assign("PRGEXIT", Value::Bool(true));
         MainLoop(inst.ctx());
       }},
  };
  for (const Bell& b : bells) {
    SCOPED_TRACE(b.where);
    Installed inst;
    int before = 0;
    inst.screen().PushKeys(b.reach);
    inst.screen().PushCheckpoint([&] { before = inst.screen().bells(); });
    inst.screen().PushKeys(b.useless);
    inst.screen().PushCheckpoint([&] { EXPECT_EQ(inst.screen().bells() - before, 2); });
    inst.screen().PushKeys(b.leave);
    b.run(inst);
  }
}

}  // namespace
}  // namespace velt::cards_test
