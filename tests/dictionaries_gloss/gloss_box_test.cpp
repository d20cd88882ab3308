// The box of " Словарь ": a box that grows with the dictionaries and scrolls
// past the screen, and the journal keys that work while it waits.
#include "tests/dictionaries_gloss/gloss_fixture.h"

namespace velt::gloss_test {
namespace {

// diction.vlt with `n` dictionaries: the three of the accounts, divisions
// and species, then copies of the divisions under the prompts " Словарь 04 "
// ... .
void Dictionaries(const std::string& work, int n) {
  EditTable(work + "/diction.vlt", [n](WorkArea& a) {
    // Any count below three empties the list, so Dictionaries(work, 0) gives the table with no
    // records.
    if (n < 3) {
      ASSERT_TRUE(a.Zap().ok());
      return;
    }
    const int f_dbf = a.FieldIndex("DICT_DBF");
    // Delete only marks a record, so Skip still steps to its neighbour. The file names are
    // compared by prefix, which lets blanks that pad the field pass.
    for (a.GoTop(); !a.Eof(); a.Skip(1)) {
      const std::string dbf = a.Get(f_dbf).str();
      if (dbf.rfind("balans.dic", 0) != 0 && dbf.rfind("division.dic", 0) != 0 &&
          dbf.rfind("species.dic", 0) != 0)
        ASSERT_TRUE(a.Delete().ok());
    }
    ASSERT_TRUE(a.Pack().ok());
    // Numbering goes on from the three that stay: n = 25 appends 22 copies, 04 to 25, while n = 3
    // appends none.
    for (int i = 4; i <= n; ++i) {
      char prompt[32];
      std::snprintf(prompt, sizeof prompt, " Словарь %02d", i);
      AppendTexts(a, {{"DICT_PRM", prompt},
                      {"DICT_DBF", "division.dic"},
                      {"DICT_NTX", "division.ntx"},
                      {"DICT_KEY", "D1"},
                      {"DICT_STR", "division.str"}});
    }
  });
}

TEST(GlossBox, GrowsDownToHoldTheDictionaries) {
  struct Case {
    int dictionaries;
    int bottom;  // row of the box's bottom edge
  };
  // The first prompt stands on row 3, so the bottom edge is row 3 + count: 3 gives 6, and 20 gives
  // 23.
  for (const Case k : {Case{3, 6}, Case{4, 7}, Case{20, 23}}) {
    SCOPED_TRACE(k.dictionaries);
    Installed inst(
        [&](const std::string& work, const std::string&) { Dictionaries(work, k.dictionaries); });
    Scenario s(inst);
    s.Stage("the box", [&] {
      EXPECT_EQ(inst.At(k.bottom, 16, 22), "█▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█");
      // The last prompt is a numbered copy when there are any, otherwise the species dictionary,
      // whose prompt begins with " Ви".
      EXPECT_EQ(inst.At(k.bottom - 1, 17, 3), k.dictionaries > 3 ? " Сл" : " Ви");
      EXPECT_EQ(inst.At(k.bottom - 1, 37, 1), "█");  // all fit: no scrolling mark
    });
    // Keys and stages are only queued here; they run inside RunBox, as the box reads its keys.
    s.Keys({key::kEsc});
    s.RunBox();
  }
}

TEST(GlossBox, ScrollsWhenTheScreenIsFull) {
  // Rows 3 to 22 show twenty prompts, so 25 dictionaries leave five out of view.
  Installed inst([](const std::string& work, const std::string&) { Dictionaries(work, 25); });
  Scenario s(inst);
  Console& con = inst.ctx().console();
  s.Stage("the first twenty", [&] {
    EXPECT_EQ(inst.At(3, 17, 20), " План счетов        ");
    EXPECT_EQ(inst.At(22, 17, 20), " Словарь 20         ");
    EXPECT_EQ(inst.At(3, 37, 1), "█");
    EXPECT_EQ(con.At(22, 37).ch, 0x1F);  // ▼
  });
  s.Keys({key::kEnd});
  // With the last prompt on the bottom row, the top row holds number 25 - 20 + 1 = 6.
  s.Stage("scrolled to the last", [&] {
    EXPECT_EQ(inst.At(3, 17, 20), " Словарь 06         ");
    EXPECT_EQ(inst.At(22, 17, 20), " Словарь 25         ");
    EXPECT_EQ(con.At(22, 17).attr, con.color().enhanced);
    EXPECT_EQ(con.At(3, 37).ch, 0x1E);  // ▲
    EXPECT_EQ(inst.At(22, 37, 1), "█");
  });
  s.Keys({key::kDown});
  s.Stage("wrapped to the first", [&] {
    EXPECT_EQ(inst.At(3, 17, 20), " План счетов        ");
    EXPECT_EQ(con.At(3, 17).attr, con.color().enhanced);
  });
  // Up on the first prompt wraps to the last one, which Enter then opens.
  s.Keys({key::kUp, key::kEnter});
  s.Stage("the last dictionary's screen",
          [&] { EXPECT_EQ(inst.At(0, 25, 28), " С Л О В А Р Ь \"Словарь 25\" "); });
  s.Keys({key::kEsc});
  // The box has to restore its scrolling as well as the choice, or number 25 would not be in view.
  s.Stage("back on it", [&] {
    EXPECT_EQ(inst.At(22, 17, 20), " Словарь 25         ");
    EXPECT_EQ(con.At(22, 17).attr, con.color().enhanced);
  });
  s.Keys({key::kEsc});
  s.RunBox();
  // The remembered choice is the position in the whole list, 25, not the twentieth visible row it
  // stood on.
  EXPECT_EQ(inst.ctx().vars().Find("LEVEL2_2")->num(), 25);
}

TEST(GlossBox, NoDictionaryConfiguredIsSaid) {
  Installed inst([](const std::string& work, const std::string&) { Dictionaries(work, 0); });
  Scenario s(inst);
  s.Stage("the warning", [&] {
    EXPECT_NE(inst.Row(12).find("Словари не заданы (diction.vlt)"), std::string::npos);
  });
  // A single Esc is enough: if a box followed the warning, its read would go past the script and
  // fail the scenario.
  s.Keys({key::kEsc});
  EXPECT_EQ(s.RunBox(), " ");
}

TEST(GlossBox, JournalKeysCloseTheMenuForTheJournal) {
  struct Case {
    int key;
    std::vector<int> left;  // what stays in the keyboard buffer for the bar
  };
  for (const Case& k : {Case{key::kDel, {key::kEsc}}, Case{key::kF4, {key::kEsc}},
                       Case{key::kRight, {key::kRight, key::kEnter}}}) {
    SCOPED_TRACE(k.key);
    Installed inst;
    Scenario s(inst);
    Context& c = inst.ctx();
    // The journal's key function owns the command variables.
    ProcScope jourfunc(c, "JOURFUNC");
    // Both start with values other than those expected below, so the checks show that the box
    // assigned them.
    jourfunc.Private("LAST_USER", Value::Int(0));
    jourfunc.Private("RETR_USER", Value::Bool(false));
    s.Keys({k.key});
    EXPECT_EQ(s.RunBox(), " ");
    // Verify does its checks once, so the buffer reads that follow cannot affect them, nor does
    // the destructor repeat them.
    s.Verify();
    // NextKey looks before InKey(0) takes a key, so the loop ends on an empty buffer instead of
    // waiting.
    std::vector<int> left;
    while (c.console().NextKey() != 0) left.push_back(c.console().InKey(0));
    EXPECT_EQ(left, k.left);
    if (k.key != key::kRight) {
      EXPECT_EQ(c.vars().Find("LAST_USER")->num(), k.key);
      EXPECT_TRUE(c.vars().Find("RETR_USER")->log());
    }
    EXPECT_FALSE(c.console().HasKey(key::kDel));  // unbound again
  }
}

}  // namespace
}  // namespace velt::gloss_test
