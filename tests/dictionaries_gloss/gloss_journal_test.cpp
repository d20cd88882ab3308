// The glossary and the card together: a division added in the glossary is
// picked on a new card from the look-up at once.
#include "tests/dictionaries_gloss/gloss_fixture.h"

namespace velt::gloss_test {
namespace {

constexpr int kDivisionRow = 8, kValueCol = 24;

TEST(GlossJournal, ANewDivisionIsPickedOnANewCard) {
  Installed inst;
  Scenario s(inst);
  Context& c = inst.ctx();
  s.Keys({key::kDown, key::kEnter, key::kIns, key::kEnter});
  s.Text("7");
  s.Keys({key::kEnter, key::kRight});
  s.Text("Склад гот. продукции");  // fills the field; the edit goes on until Enter
  s.Keys({key::kEnter});
  s.Stage("the new division on the glossary screen",
          [&] { EXPECT_EQ(inst.At(9, 1, 26), "  7 │ Склад гот. продукции"); });
  s.Keys({key::kEsc, key::kEsc});
  s.RunBox();
  s.Verify();

  // Ins in the journal: Да, then the card's division field and its look-up.
  Scenario card(inst);
  card.Keys(
      {key::kEnter, key::kDown, key::kDown, key::kDown, key::kDown, key::kEnter, key::kCtrlPgDn});
  card.Stage("the new division last in the pick list",
             [&] { EXPECT_NE(inst.Row(12).find("Склад гот. продукции"), std::string::npos); });
  card.Keys({key::kEnter});
  card.Stage("the card shows it",
             [&] { EXPECT_EQ(inst.At(kDivisionRow, kValueCol, 20), "Склад гот. продукции"); });
  card.Keys({key::kEsc});
  c.vars().Assign("RETR", Value::Int(1));
  inst.JournalKey(key::kIns);
  card.Verify();
  EXPECT_EQ(inst.Num("DIVISION"), 7);
  EXPECT_TRUE(inst.errors.empty());
}

}  // namespace
}  // namespace velt::gloss_test
