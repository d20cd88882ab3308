// Dictionary look-up on the standard installation's divisions: MDICT, the
// pick window's keys, its forward search and its live record count.
#include <gtest/gtest.h>

#include "runtime/console/key_codes.h"
#include "tests/cards_card/installed_fixture.h"

namespace velt::cards_test {
namespace {

// Tests queue their keys, text and checkpoints first and only then call the look-up, which works
// through them in that order. A step queued after the call would come too late.
class DictLookupTest : public ::testing::Test {
 protected:
  Value Find(const Value& old) {
    return DICTFIND(inst.ctx(), old, "D1", "D2", Cp("Подразделение"), "division.dic",
                    "division.ntx");
  }
  Value Code(int n) { return Value::Num(n, 3, 0); }
  // The cast matters because Cyrillic letters lie above 127 in code page 866: "з" is 0xA7, so it
  // must arrive as key 167 and not as -89 from a signed char.
  static int Letter(std::string_view utf8) { return static_cast<unsigned char>(Cp(utf8)[0]); }
  void Keys(const std::vector<int>& keys) { inst.screen().PushKeys(keys); }
  void Text(std::string_view utf8) { inst.screen().PushText(Cp(utf8)); }
  Installed inst;
};

TEST_F(DictLookupTest, MdictGivesTheTextOfACodeOrBlanks) {
  Context& c = inst.ctx();
  struct Case {
    const char* what;
    Value code;
    const char* index;
    std::string want;
  };
  // An absent code still gives text, blanks as wide as the field (20), so callers can print it
  // without a check.
  const Case cases[] = {
      {"through the index", Code(3), "division.ntx", "Ремонтно-механ. цех "},
      {"record by record", Code(6), "", "Фирменный магазин   "},
      {"absent code", Code(99), "division.ntx", std::string(20, ' ')},
  };
  for (const Case& k : cases) {
    Value v = MDICT(c, "D2", k.code, "D1", "division.dic", k.index);
    ASSERT_TRUE(v.is_char()) << k.what;
    EXPECT_EQ(Cp866ToUtf8(v.str()), k.want) << k.what;
  }
  EXPECT_TRUE(inst.errors.empty());
  // No look-up may change the selected area or leave area 8 open.
  EXPECT_EQ(c.areas().current_number(), 1);
  EXPECT_FALSE(c.areas().area(8).used());
}

TEST_F(DictLookupTest, MdictOnAnOpenAreaLeavesItsRecord) {
  Context& c = inst.ctx();
  WorkArea& area3 = c.areas().area(3);
  ASSERT_TRUE(area3.Use("division.dic").ok());
  area3.Goto(2);
  // "C->" names the table already open in area 3 instead of a file. Code 5 has to be found from
  // record 2, and the record pointer put back on 2 afterwards.
  Value v = MDICT(c, "D2", Code(5), "D1", "C->", "");
  EXPECT_EQ(Cp866ToUtf8(v.str()), "Заводоуправление    ");
  EXPECT_EQ(area3.RecNo(), 2u);
  EXPECT_TRUE(area3.used());
  EXPECT_EQ(c.areas().current_number(), 1);
}

TEST_F(DictLookupTest, MdictOfAMissingFileIsReported) {
  // Nil sets a failed open apart from a code that is merely absent, which gives blanks.
  EXPECT_TRUE(MDICT(inst.ctx(), "D2", Code(1), "D1", "nosuch.dic", "").is_nil());
  ASSERT_EQ(inst.errors.size(), 1u);
  EXPECT_EQ(inst.errors[0].gen_code, gen::kOpen);
}

TEST_F(DictLookupTest, PickWindowKeys) {
  Context& c = inst.ctx();
  struct Case {
    const char* what;
    std::vector<int> keys;
    Value want;
  };
  // The old code is 4 in each case, yet Down and Enter give 2: the highlight starts on the first
  // entry, not on the old code. Only Esc returns the 4.
  const Case cases[] = {
      {"Enter picks", {key::kDown, key::kEnter}, Code(2)},
      {"Esc keeps", {key::kDown, key::kEsc}, Code(4)},
      {"Del empties", {key::kDel}, Value::Num(0, 3, 0)},
      {"the last one", {key::kCtrlPgDn, key::kEnter}, Code(6)},
      // A letter goes to the next name that begins with it, round to the first.
      {"a Cyrillic letter", {Letter("з"), key::kEnter}, Code(5)},
      {"round to the first", {Letter("з"), Letter("м"), key::kEnter}, Code(1)},
      {"Latin p for Р", {'p', key::kEnter}, Code(3)},
      {"no such name: it stays", {key::kDown, Letter("ю"), key::kEnter}, Code(2)},
  };
  for (const Case& k : cases) {
    // The last key decides how the look-up starts, and a character would skip the window, so it is
    // set again before each case.
    c.console().SetLastKey(key::kEnter);
    Keys(k.keys);
    Value got = Find(Code(4));
    EXPECT_TRUE(ExactlyEqual(got, k.want)) << k.what;
    EXPECT_EQ(got.width(), 3) << k.what;
  }
  EXPECT_EQ(c.areas().current_number(), 1);
  EXPECT_FALSE(c.areas().area(8).used());
}

TEST_F(DictLookupTest, DelGivesZeroWithTheDecimalsOfTheOldCode) {
  inst.ctx().console().SetLastKey(key::kEnter);
  Keys({key::kDel});
  // The text argument may be an expression over the fields, not just a field name.
  Value got = DICTFIND(inst.ctx(), Value::Num(20, 6, 2), "D1", "strroun(D1)+' '+D2", "x",
                       "balans.dic", "balans.ntx");
  ASSERT_TRUE(got.is_num());
  EXPECT_EQ(got.num(), 0);
  EXPECT_EQ(got.decimals(), 2);
}

TEST_F(DictLookupTest, ACharacterKeyTypesTheCodeWithoutTheWindow) {
  Console& con = inst.ctx().console();
  // The last key selects direct typing, while the stuffed "5" is the character that the input
  // itself reads at the position set below.
  con.SetLastKey('5');
  con.Stuff({'5'});
  con.SetPos(10, 30);
  inst.screen().PushCheckpoint([&] { EXPECT_EQ(inst.At(10, 30, 3), "5  "); });
  Keys({key::kEnter, key::kEsc});  // would leave a pick window; here it is not read
  EXPECT_TRUE(ExactlyEqual(Find(Code(1)), Code(5)));
  // Enter ended the input and Esc is still queued, which proves that no window was opened to read
  // it.
  EXPECT_EQ(con.NextKey(), key::kEsc);
}

TEST_F(DictLookupTest, SearchRunsForwardFromBelowTheHighlight) {
  HeadlessBackend& s = inst.screen();
  inst.ctx().console().SetLastKey(key::kEnter);
  // On 1 "Механический цех": "цех" is found from record 2 on.
  Keys({key::kF6});
  Text("цех");
  Keys({key::kEnter});
  // "Механический" occurs only above now: the bell, the warning, no move.
  Keys({key::kF6});
  Text("Механический");
  Keys({key::kEnter});
  // Queued between the search and the key that closes the warning, so it sees the screen while the
  // warning is still up.
  s.PushCheckpoint([&] {
    EXPECT_NE(inst.Row(12).find("П О И С К  Н Е У Д А Ч Е Н ..."), std::string::npos);
    EXPECT_EQ(s.bells(), 1);
  });
  Keys({key::kEsc /* the warning's key */, key::kEnter});
  // A search that went round to the top would give 1, and an Esc that reached the window would
  // give back 9.
  EXPECT_TRUE(ExactlyEqual(Find(Code(9)), Code(2)));
}

TEST_F(DictLookupTest, SearchIsAContainmentTestThatKeepsCase) {
  inst.ctx().console().SetLastKey(key::kEnter);
  Keys({key::kF6});
  Text("механ");  // in "Ремонтно-механ. цех", not in "Механический цех"
  // The first Enter ends the search text, the second picks the entry found.
  Keys({key::kEnter, key::kEnter});
  EXPECT_TRUE(ExactlyEqual(Find(Code(9)), Code(3)));
}

TEST_F(DictLookupTest, EntriesAddedByAnotherStationAppear) {
  inst.ctx().console().SetLastKey(key::kEnter);
  // This runs while the pick window is open. A separate set of work areas plays the other station
  // and opens the table shared, since the window is using it too.
  inst.screen().PushCheckpoint([&] {
    WorkAreas other;
    WorkArea& a = other.area(1);
    OpenOptions shared;
    shared.shared = true;
    ASSERT_TRUE(a.Use(inst.period() + "/division.dic", shared).ok());
    ASSERT_TRUE(a.AppendBlank().ok());
    ASSERT_TRUE(a.Put(0, Value::Num(7, 3, 0)).ok());
    ASSERT_TRUE(a.Put(1, Value::Char(Cp("Склад"))).ok());
    a.Close();
  });
  // Ctrl-PgDn must land on the new seventh record; a window that kept the count of six from its
  // opening would stop at code 6.
  Keys({'x', key::kCtrlPgDn});
  inst.screen().PushCheckpoint([&] { EXPECT_NE(inst.Row(12).find("Склад"), std::string::npos); });
  Keys({key::kEnter});
  // In record order: the other station keeps no index of ours up to date.
  Value got = DICTFIND(inst.ctx(), Code(1), "D1", "D2", "x", "division.dic", "");
  EXPECT_TRUE(ExactlyEqual(got, Code(7)));
  // The look-up never asked for a key beyond those queued.
  EXPECT_EQ(inst.screen().exhausted_count(), 0);
}

}  // namespace
}  // namespace velt::cards_test
