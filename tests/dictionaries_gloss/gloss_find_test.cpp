// FINDGLOSS: the search by the value of the current column, always from the
// top of the dictionary's order.
#include "tests/dictionaries_gloss/gloss_fixture.h"

namespace velt::gloss_test {
namespace {

// The whole key script is queued before RunBox plays it, so the stage lambdas run later, while k,
// s and inst of the same round still exist. Every case gets a fresh installation, which keeps
// bells and highlight from carrying over.
TEST(GlossFind, FindsTheFirstEqualValueFromTheTop) {
  struct Case {
    const char* what;
    std::vector<int> to_cell;  // from the first cell of the divisions
    const char* value;         // typed into the search field
    double want;               // code of the entry highlighted afterwards
    bool found;
  };
  const int kD = key::kDown, kR = key::kRight;
  const Case cases[] = {
      {"a code through the index", {}, "5", 5, true},
      {"a number of another column, in code order", {kR, kR}, "23", 3, true},
      {"from the top, not from the highlight", {kD, kD, kD, kR, kR}, "20", 1, true},
      {"a whole name", {kR}, "Сборочный цех", 2, true},
      {"a shorter text matches no name", {kD, kD, kD, kR}, "Сборочный", 4, false},
      {"a text at the start of a name only", {kR}, "цех", 1, false},
      {"a code that is not there", {kD}, "99", 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Installed inst;
    Scenario s(inst);
    // Down and Enter open the second dictionary, the divisions, with the first cell highlighted.
    // From there {kD, kD, kD, kR, kR} leads to code 4 in the third column, and "20" still finds
    // code 1 above it.
    s.Keys({key::kDown, key::kEnter});
    s.Keys(k.to_cell);
    s.Keys({key::kF6});
    s.Text(k.value);
    s.Keys({key::kEnter});
    // A failed search leaves the highlight where it was: "99" typed on code 2 ends on code 2. Its
    // message needs one more Esc, which must come before the next stage.
    if (!k.found) {
      s.Stage("the failure said", [&] {
        EXPECT_NE(inst.Row(12).find("Поиск не удачен..."), std::string::npos);
        EXPECT_EQ(inst.screen().bells(), 1);
      });
      s.Keys({key::kEsc});
    }
    s.Stage("the entry highlighted", [&] {
      EXPECT_EQ(inst.ctx().area().GetNum(0), k.want);
      EXPECT_EQ(inst.Row(12).find("И С К А Т Ь"), std::string::npos);
    });
    // The first Esc leaves the glossary, the second the box.
    s.Keys({key::kEsc, key::kEsc});
    s.RunBox();
    s.Verify();
    EXPECT_EQ(inst.screen().bells(), k.found ? 0 : 1);
    EXPECT_TRUE(inst.errors.empty());
  }
}

TEST(GlossFind, TheSearchBoxAndEsc) {
  Installed inst;
  Scenario s(inst);
  Context& c = inst.ctx();
  s.Keys({key::kDown, key::kEnter, key::kDown, key::kRight, key::kF6});
  s.Stage("the box: the column's heading and its empty value", [&] {
    EXPECT_EQ(inst.At(10, 32, 13), " И С К А Т Ь ");
    EXPECT_EQ(inst.At(12, 11, 13), "Подразделение");
    EXPECT_EQ(inst.At(12, 26, 20), std::string(20, ' '));
    EXPECT_EQ(c.console().At(12, 26).attr, c.console().color().enhanced);
    EXPECT_EQ(c.console().cursor(), 1);
  });
  s.Text("Склад");
  s.Keys({key::kEsc});
  // Esc drops the typed text without searching, so the highlight stays on code 2 and no bell
  // sounds.
  s.Stage("nothing moved, the screen back", [&] {
    EXPECT_EQ(c.area().GetNum(0), 2);
    EXPECT_EQ(inst.At(12, 26, 5), "     ");
    EXPECT_EQ(inst.screen().bells(), 0);
  });
  s.Keys({key::kEsc, key::kEsc});
  s.RunBox();
}

}  // namespace
}  // namespace velt::gloss_test
