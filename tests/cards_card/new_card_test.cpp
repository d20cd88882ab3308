// A new card under the selection in force, and reading the stored condition.
#include <gtest/gtest.h>

#include "installed_fixture.h"
#include "runtime/console/key_codes.h"

namespace velt::cards_test {
namespace {

// Each test stores a selection, adds a card by queued keys and then checks which fields of the new
// record were filled from the stored condition. The order matters: field checks read the current
// record, and Visible moves away from it.
class NewCardTest : public ::testing::Test {
 protected:
  // Stores a selection as the selection dialog leaves it and applies it.
  void Select(std::string_view utf8_condition, std::string_view description) {
    Context& c = inst.ctx();
    const std::string condition = Cp(utf8_condition);
    WorkArea& cfg = c.areas().area(9);
    ASSERT_TRUE(cfg.Put(cfg.FieldIndex("L_FILTER"), Value::Char(condition)).ok());
    ASSERT_TRUE(cfg.Put(cfg.FieldIndex("N_FILTER"), Value::Char(Cp(description))).ok());
    // The condition is both stored in the settings record and set as the filter on the asset
    // table, so the tests can tell the two apart.
    inst.assets().SetFilter(c.eval().ConditionOf(condition, 1), condition);
  }
  // Ins in the journal, Да, the number typed on the card, Esc.
  void AddCard(std::string_view number) {
    // Starts at 1 so that a 0 found afterwards must have been set while the card was being added.
    inst.ctx().vars().Assign("RETR", Value::Int(1));
    // Keys are queued before the action starts, because JournalKey returns only when the action
    // has finished reading them.
    inst.screen().PushKeys({key::kEnter});
    inst.screen().PushText(number);
    inst.screen().PushKeys({key::kEnter, key::kEsc});
    inst.JournalKey(key::kIns);
  }
  // Whether the asset is among the records the journal shows.
  bool Visible(double number) {
    // Walks the table under its filter and leaves the record pointer on the match, or at the end
    // if there is none.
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
  // The condition does not mention the division, so that field stays 0 while the species is still
  // taken from it.
  EXPECT_EQ(inst.Num("DIVISION"), 0);
  EXPECT_EQ(inst.Num("SPECIES"), 4);
  EXPECT_TRUE(inst.Field("IN_SERVICE").log());
  EXPECT_TRUE(Visible(9002));
}

TEST_F(NewCardTest, EveryKindOfCriterion) {
  // The name is 6 letters plus 24 blanks, 30 characters in all, and is compared below with its
  // blanks. It goes back to UTF-8 for the condition because Select converts the whole condition to
  // CP866.
  const std::string name = Cp("Станок") + std::string(24, ' ');
  Select("DIVISION=3.and.(IN_SERVICE).and.DATE_IN=ctod('01.05.96').and.NAME=\"" +
             Cp866ToUtf8(name) + "\".and.YEAR_MADE=1999",
         "Подразделение \"Ремонтно-механ. цех\"  Состояние \"в эксплуатации\"  "
         "Дата ввода 01.05.96  Объект \"Станок\"  Год выпуска 1999");
  AddCard("9004");
  EXPECT_EQ(inst.Num("DIVISION"), 3);
  EXPECT_TRUE(inst.Field("IN_SERVICE").log());
  EXPECT_EQ(inst.Field("DATE_IN").date(), Date::FromYmd(1996, 5, 1));
  EXPECT_EQ(inst.Field("NAME").str(), name);
  EXPECT_EQ(inst.Num("YEAR_MADE"), 1999);
  EXPECT_TRUE(Visible(9004));
}

TEST_F(NewCardTest, WithoutADescriptionNoSelectionIsInForce) {
  Select("SPECIES=4", "");
  // Only the filter is dropped; the stored condition still says SPECIES=4. A species of 0 on the
  // new card therefore shows that the condition was not applied without its description.
  inst.assets().ClearFilter();
  AddCard("9003");
  EXPECT_EQ(inst.Num("NUMBER"), 9003);
  EXPECT_EQ(inst.Num("SPECIES"), 0);
}

TEST_F(NewCardTest, NoDeclinesAndAddsNothing) {
  const uint32_t before = inst.assets().RecCount();
  // The answer is queued first, since NEWVELT asks its question and reads the reply before
  // returning.
  inst.screen().PushText(Cp("Н"));
  EXPECT_FALSE(NEWVELT(inst.ctx()));
  EXPECT_EQ(inst.assets().RecCount(), before);
}

TEST(JournalEnter, OnAnEmptyJournalOpensNoCard) {
  Installed inst({}, /*samples=*/false);
  inst.assets().GoTop();
  ASSERT_TRUE(inst.assets().Eof());
  // These keys act as a probe: a card opened by mistake would consume them.
  inst.screen().PushText("12");
  inst.JournalKey(key::kEnter);
  EXPECT_EQ(inst.ctx().console().NextKey(), '1');  // no key was read
  // NextKey above left the '1' in the queue, so both keys are still read here, in order.
  for (int k : {'1', '2'}) EXPECT_EQ(inst.ctx().console().InKey(-1), k);
  EXPECT_EQ(inst.assets().RecCount(), 0u);
}

}  // namespace
}  // namespace velt::cards_test
