// The figures the standard card keeps in step: months in service from the
// date put into service, the residual value, the residual at entry and the
// tax cost of a new card, and numbers instead of blanks in a new record.
#include <gtest/gtest.h>

#include "core/memvars.h"
#include "installed_fixture.h"
#include "runtime/console/key_codes.h"
#include "runtime/value/trim.h"

namespace velt::cards_test {
namespace {

// One typed value: the card field and the keys typed on it.
struct Typed {
  const char* field;
  const char* text;
};

// A date typed in full leaves its field by itself: no Enter after it.
bool FillsTheField(const Typed& t) { return std::string_view(t.field) == "DATE_IN"; }

class CardDerivedTest : public ::testing::Test {
 protected:
  // The position of `field` in the card's cursor order (1 = first).
  int Place(std::string_view field) {
    const int n = core::IntVar(inst.ctx(), "SIZE_ACCO");
    for (int i = 1; i <= n; ++i)
      if (AllTrim(core::ArrayText(inst.ctx(), "ACCO_FLD", i)) == field) return i;
    ADD_FAILURE() << "no card field " << field;
    return 1;
  }
  // From the first field: down to each field in turn, its value typed and
  // Enter (which moves on by one), then Esc.
  void Script(const std::vector<Typed>& typed) {
    int at = 1;
    for (const Typed& t : typed) {
      const int to = Place(t.field);
      const int n = core::IntVar(inst.ctx(), "SIZE_ACCO");
      for (int i = 0; i < (to - at + n) % n; ++i) inst.screen().PushKeys({key::kDown});
      inst.screen().PushText(t.text);
      if (!FillsTheField(t)) inst.screen().PushKeys({key::kEnter});
      at = to % n + 1;
    }
    inst.screen().PushKeys({key::kEsc});
  }
  void NewCard(const std::vector<Typed>& typed) {
    inst.screen().PushKeys({key::kEnter});  // Да: a new card
    Script(typed);
    inst.JournalKey(key::kIns);
  }
  void Card(double number, const std::vector<Typed>& typed) {
    inst.GoToAsset(number);
    Script(typed);
    INPVELT(inst.ctx());
  }
  Installed inst;
};

TEST_F(CardDerivedTest, FiguresThatFollowWhatIsTyped) {
  struct Case {
    const char* what;
    double number;  // 0: a new card
    std::vector<Typed> typed;
    double months, saldo, yearsaldo, taxcost;
  };
  // The open month is December 2026. Asset 1001: 18 450 000.00 less
  // 8 966 700.00, 487 months, 9 686 250.00 at the start of the year, tax
  // cost 18 450 000.00.
  const Case cases[] = {
      {"a new card put into service in June",
       0,
       {{"NUMBER", "9101"}, {"DATE_IN", "150626"}, {"DEBET", "120000"}, {"KREDIT", "20000"}},
       6, 100000, 100000, 120000},
      {"accepted in November: charged in December",
       0,
       {{"NUMBER", "9102"}, {"DATE_IN", "301126"}, {"DEBET", "5000"}},
       1, 5000, 5000, 5000},
      {"accepted this month: first charged next month",
       0,
       {{"NUMBER", "9103"}, {"DATE_IN", "011226"}},
       0, 0, 0, 0},
      {"months typed win over the date",
       0,
       {{"NUMBER", "9104"}, {"MONTHS", "3"}, {"DATE_IN", "150626"}},
       3, 0, 0, 0},
      {"an existing card: the date changes the months, the cost the residual",
       1001,
       {{"DATE_IN", "011026"}, {"DEBET", "18500000"}},
       2, 18500000 - 8966700, 9686250, 18450000},  // the year's residual and the tax cost stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.number == 0)
      NewCard(c.typed);
    else
      Card(c.number, c.typed);
    EXPECT_EQ(inst.Num("MONTHS"), c.months);
    EXPECT_NEAR(inst.Num("SALDO"), c.saldo, 0.001);
    EXPECT_NEAR(inst.Num("YEARSALDO"), c.yearsaldo, 0.001);
    EXPECT_NEAR(inst.Num("TAXCOST"), c.taxcost, 0.001);
    EXPECT_EQ(core::IntVar(inst.ctx(), "RETR"), 0);
  }
}

// The names of the methods and the groups are wider than the room beside
// the posting window: they are cut where it begins, and it stays whole.
TEST_F(CardDerivedTest, ADictionarysNameStopsAtThePostingWindow) {
  inst.screen().PushCheckpoint([&] {
    EXPECT_EQ(inst.At(7, 24, 21), "Линейный по норме    ");
    EXPECT_EQ(inst.At(20, 25, 20), "Десятая (свыше 30)  ");
    for (int row = 3; row <= 21; ++row) EXPECT_EQ(inst.At(row, 45, 1), "║") << row;
  });
  Card(1001, {});
}

// F4 on the card computes the month's tax charge into the card's field, and
// the card shows it at once: 18 450 000.00 over 1 000 months.
TEST_F(CardDerivedTest, F4ShowsTheMonthsTaxCharge) {
  inst.GoToAsset(1001);
  inst.screen().PushKeys({key::kF4, key::kEnter, key::kEsc});  // Да; out of the posting window
  inst.screen().PushCheckpoint([&] { EXPECT_EQ(inst.At(22, 2, 22), "За мес.       18450.00"); });
  inst.screen().PushKeys({key::kEsc});
  INPVELT(inst.ctx());
  EXPECT_EQ(inst.Num("TAXSUMMA"), 18450);
}

TEST_F(CardDerivedTest, ANewRecordHoldsNumbersNotBlanks) {
  NewCard({{"NUMBER", "9201"}});
  WorkArea& a = inst.assets();
  for (std::size_t i = 0; i < a.Fields().size(); ++i) {
    const FieldDesc& f = a.Fields()[i];
    if (f.type != FieldType::kNumeric) continue;
    SCOPED_TRACE(f.name);
    const std::string_view raw = a.GetRaw(static_cast<int>(i));
    EXPECT_NE(raw.find_first_not_of(' '), std::string_view::npos) << "blank";
    const double want = f.name == "NUMBER" ? 9201 : f.name == "METHOD" || f.name == "TAXMETHOD" ? 1 : 0;
    EXPECT_EQ(a.GetNum(static_cast<int>(i)), want);
  }
}

}  // namespace
}  // namespace velt::cards_test
