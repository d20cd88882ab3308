// A new card under the selection in force, and reading the stored condition.
#include <gtest/gtest.h>

#include "cards/card_prefill.h"
#include "installed_fixture.h"
#include "runtime/console/key_codes.h"

namespace velt::cards_test {
namespace {

TEST(SplitSelection, TermsAtAndOutsideQuotes) {
  EXPECT_TRUE(SplitSelection("").empty());
  EXPECT_EQ(SplitSelection("DIVISION=3.and.(.not.IN_SERVICE)"),
            (std::vector<std::string>{"DIVISION=3", "(.not.IN_SERVICE)"}));
  EXPECT_EQ(SplitSelection("NAME=\"a.and.b \".and.(X)"),
            (std::vector<std::string>{"NAME=\"a.and.b \"", "(X)"}));
}

TEST(ValueFromTerms, EachTypeOfTerm) {
  const DateSettings dates;
  const std::vector<std::string> terms = SplitSelection(
      Cp("NAME=\"Станок  \".and.DIVISION=3.and.NORMA=6.70.and.DATE_IN=ctod('01.05.96')"
         ".and.(.not.IN_SERVICE).and.(flag)"));
  struct Case {
    FieldDesc field;
    std::optional<Value> want;
  };
  const Case cases[] = {
      {{"NAME", FieldType::kChar, 10}, Value::Char(Cp("Станок    "))},
      {{"DIVISION", FieldType::kNumeric, 3}, Value::Num(3, 3, 0)},
      {{"NORMA", FieldType::kNumeric, 5, 2}, Value::Num(6.7, 5, 2)},
      {{"DATE_IN", FieldType::kDate, 8}, Value::DateV(Date::FromYmd(1996, 5, 1))},
      {{"IN_SERVICE", FieldType::kLogical, 1}, Value::Bool(false)},
      {{"FLAG", FieldType::kLogical, 1}, Value::Bool(true)},  // names compare without case
      {{"SPECIES", FieldType::kNumeric, 3}, std::nullopt},    // no term
      {{"DIV", FieldType::kNumeric, 3}, std::nullopt},        // a prefix is no name
  };
  for (const Case& c : cases) {
    std::optional<Value> got = ValueFromTerms(terms, c.field, dates);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.field.name;
    if (got) {
      EXPECT_TRUE(ExactlyEqual(*got, *c.want)) << c.field.name;
      if (got->is_num()) EXPECT_EQ(got->decimals(), c.field.decimals) << c.field.name;
    }
  }
}

class NewCardTest : public ::testing::Test {
 protected:
  void Select(std::string_view condition, std::string_view description) {
    Context& c = inst.ctx();
    WorkArea& cfg = c.areas().area(9);
    cfg.Put(cfg.FieldIndex("L_FILTER"), Value::Char(condition));
    cfg.Put(cfg.FieldIndex("N_FILTER"), Value::Char(Cp(description)));
    inst.assets().SetFilter(c.eval().ConditionOf(condition, 1), std::string(condition));
  }
  // Ins in the journal, Да, the number typed on the card, Esc.
  void AddCard(std::string_view number) {
    inst.ctx().vars().Assign("RETR", Value::Int(1));
    inst.screen().PushKeys({key::kEnter});
    inst.screen().PushText(number);
    inst.screen().PushKeys({key::kEnter, key::kEsc});
    inst.JournalKey(key::kIns);
  }
  // Whether the asset is among the records the journal shows.
  bool Visible(double number) {
    WorkArea& a = inst.assets();
    for (a.GoTop(); !a.Eof(); a.Skip(1))
      if (a.GetNum(a.FieldIndex("NUMBER")) == number) return true;
    return false;
  }
  Installed inst;
};

TEST_F(NewCardTest, TheNewCardPassesTheSelection) {
  Select("DIVISION=3.and.(.not.IN_SERVICE)",
         "Подразделение \"Ремонтно-механ. цех\"  Состояние \"на консервации\"");
  const uint32_t before = inst.assets().RecCount();
  AddCard("9001");
  EXPECT_EQ(inst.assets().RecCount(), before + 1);
  EXPECT_EQ(inst.Num("NUMBER"), 9001);
  EXPECT_EQ(inst.Num("DIVISION"), 3);
  EXPECT_FALSE(inst.Field("IN_SERVICE").log());
  EXPECT_EQ(inst.ctx().vars().Find("RETR")->num(), 0);
  EXPECT_TRUE(Visible(9001));
}

TEST_F(NewCardTest, AnEmptyFirstCriterionStillGivesTheSecond) {
  Select("SPECIES=4.and.(IN_SERVICE)", "Вид ОС \"Машины\"  Состояние \"в эксплуатации\"");
  AddCard("9002");
  EXPECT_EQ(inst.Num("DIVISION"), 0);
  EXPECT_EQ(inst.Num("SPECIES"), 4);
  EXPECT_TRUE(inst.Field("IN_SERVICE").log());
  EXPECT_TRUE(Visible(9002));
}

TEST_F(NewCardTest, WithoutADescriptionNoSelectionIsInForce) {
  Select("SPECIES=4", "");
  inst.assets().ClearFilter();
  AddCard("9003");
  EXPECT_EQ(inst.Num("NUMBER"), 9003);
  EXPECT_EQ(inst.Num("SPECIES"), 0);
}

TEST_F(NewCardTest, NoDeclinesAndAddsNothing) {
  const uint32_t before = inst.assets().RecCount();
  inst.screen().PushText(Cp("Н"));
  EXPECT_FALSE(NEWVELT(inst.ctx()));
  EXPECT_EQ(inst.assets().RecCount(), before);
}

TEST(JournalEnter, OnAnEmptyJournalOpensNoCard) {
  Installed inst({}, /*samples=*/false);
  inst.assets().GoTop();
  ASSERT_TRUE(inst.assets().Eof());
  inst.screen().PushText("12");
  inst.JournalKey(key::kEnter);
  EXPECT_EQ(inst.ctx().console().NextKey(), '1');  // no key was read
  EXPECT_EQ(inst.assets().RecCount(), 0u);
}

}  // namespace
}  // namespace velt::cards_test
