// The asset number on the card: a number of another asset is refused, and
// a new number takes the asset's postings along after a question.
#include <gtest/gtest.h>

#include "installed_fixture.h"
#include "runtime/console/key_codes.h"

namespace velt::cards_test {
namespace {

// Whether a row of the screen shows `text`.
bool Shown(Installed& inst, const std::string& text) {
  for (int r = 0; r <= inst.ctx().console().MaxRow(); ++r)
    if (inst.Row(r).find(text) != std::string::npos) return true;
  return false;
}

// Postings of 1001 and of 1002, written before the start.
void TwoAssetsPostings(const std::string&, const std::string& period) {
  WriteEntries(period, {{1001, 20, 2, 100}, {1002, 20, 2, 200}, {1001, 1, 8, 300}});
}

// Opens asset `number`'s card with the script pushed so far.
void OpenCard(Installed& inst, double number) {
  inst.GoToAsset(number);
  inst.ctx().vars().Assign("RETR", Value::Int(1));
  INPVELT(inst.ctx());
}

std::vector<int> NumbersOf(const std::vector<Entry>& entries) {
  std::vector<int> out;
  for (const Entry& e : entries) out.push_back(e.number);
  return out;
}

TEST(CardNumber, ANumberOfAnotherAssetIsRefusedNamingThatAsset) {
  struct Case {
    const char* why;
    bool mark_other;  // the other asset carries the selection mark
  };
  for (const Case c : {Case{"a plain asset", false}, Case{"a marked asset", true}}) {
    SCOPED_TRACE(c.why);
    Installed inst(TwoAssetsPostings);
    if (c.mark_other) {
      inst.GoToAsset(1002);
      ASSERT_TRUE(inst.assets().Delete().ok());
    }
    inst.screen().PushText("1002");
    inst.screen().PushKey(key::kEnter);
    inst.screen().PushCheckpoint([&] {
      EXPECT_TRUE(Shown(inst, "Номер 1002 уже у карточки \"Здание сборочного цеха\""));
    });
    inst.screen().PushKey(' ');  // the message goes
    // The same field stays current, with the old number shown.
    inst.screen().PushCheckpoint([&] { EXPECT_EQ(inst.At(2, 24, 6), "  1001"); });
    inst.screen().PushKey(key::kEsc);
    OpenCard(inst, 1001);
    EXPECT_EQ(inst.Num("NUMBER"), 1001);
    EXPECT_EQ(inst.ctx().vars().Find("RETR")->num(), 1) << "nothing changed";
    EXPECT_EQ(NumbersOf(ReadEntries(inst.ctx())), (std::vector<int>{1001, 1002, 1001}));
  }
}

TEST(CardNumber, ANewNumberCarriesThePostingsAfterTheQuestion) {
  struct Case {
    const char* answer;
    std::vector<int> keys;  // at the question
    int number;
    std::vector<int> postings;
  };
  const Case cases[] = {
      {"Да", {key::kEnter}, 9901, {9901, 1002, 9901}},
      {"Нет", {key::kRight, key::kEnter}, 1001, {1001, 1002, 1001}},
      {"Esc", {key::kEsc}, 1001, {1001, 1002, 1001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Installed inst(TwoAssetsPostings);
    inst.screen().PushText("9901");
    inst.screen().PushKey(key::kEnter);
    inst.screen().PushCheckpoint([&] {
      EXPECT_TRUE(Shown(inst, "Номер 1001 -> 9901: перенести проводки (2)?"));
    });
    inst.screen().PushKeys(c.keys);
    inst.screen().PushKey(key::kEsc);
    OpenCard(inst, 1001);
    EXPECT_EQ(inst.Num("NUMBER"), c.number);
    EXPECT_EQ(NumbersOf(ReadEntries(inst.ctx())), c.postings);
  }
}

TEST(CardNumber, AnAssetWithoutPostingsTakesANewNumberAtOnce) {
  Installed inst(TwoAssetsPostings);
  inst.screen().PushText("9903");
  inst.screen().PushKeys({key::kEnter, key::kEsc});
  OpenCard(inst, 1003);
  EXPECT_EQ(inst.Num("NUMBER"), 9903);
  EXPECT_EQ(inst.ctx().vars().Find("RETR")->num(), 0);
  EXPECT_EQ(NumbersOf(ReadEntries(inst.ctx())), (std::vector<int>{1001, 1002, 1001}));
}

}  // namespace
}  // namespace velt::cards_test
