// The month check as the user meets it: Alt-P lists the problems, Enter opens
// the line's card and comes back to the list checked again, an empty list
// says so; the month switch stops at the check's question, goes on after Да,
// and after Нет shows the list and keeps the open month and its date.
#include <fstream>
#include <iterator>

#include "month_fixture.h"
#include "runtime/console/printer.h"
#include "runtime/platform/printer_port.h"
#include "periods/month_check_screen.h"

namespace velt::month_test {
namespace {

constexpr std::string_view kCardTitle = " И H В Е H Т А Р H А Я   К А Р Т О Ч К А "_cp;
constexpr std::string_view kListTitle = " П Р О В Е Р К А   М Е С Я Ц А "_cp;
constexpr std::string_view kAsk = "Замечаний проверки: "_cp;

class CheckScreenTest : public MonthTest {
 protected:
  // A register of two cards, both calculated, with MONTHS wrong on the
  // second: the check has one line to say.
  void SetUp() override {
    Install(/*samples=*/false);
    Append(Month("2026.12/velt.dbf"),
           {{{"NUMBER", Value::Int(11)}, {"NAME", Value::Char("ONE")}, {"SPECIES", Value::Int(4)},
             {"DIVISION", Value::Int(1)}, {"DATE_IN", Value::DateV(Date::FromYmd(2026, 10, 5))},
             {"IN_SERVICE", Value::Bool(true)}, {"NORMA", Value::Num(12, 2)},
             {"DEBET", Value::Num(1200, 2)}, {"SALDO", Value::Num(1200, 2)}, {"MONTHS", Value::Int(2)}},
            {{"NUMBER", Value::Int(22)}, {"NAME", Value::Char("TWO")}, {"SPECIES", Value::Int(4)},
             {"DIVISION", Value::Int(1)}, {"DATE_IN", Value::DateV(Date::FromYmd(2026, 10, 5))},
             {"IN_SERVICE", Value::Bool(true)}, {"NORMA", Value::Num(12, 2)},
             {"DEBET", Value::Num(2400, 2)}, {"SALDO", Value::Num(2400, 2)}, {"MONTHS", Value::Int(5)}}});
    Append(Month("2026.12/oborot.dbf"),
           {{{"NUMBER", Value::Int(11)}, {"DEBET", Value::Int(20)}, {"KREDIT", Value::Int(2)}, {"SUMMA", Value::Num(12, 2)}},
            {{"NUMBER", Value::Int(22)}, {"DEBET", Value::Int(20)}, {"KREDIT", Value::Int(2)}, {"SUMMA", Value::Num(24, 2)}}});
  }
  static bool Listed(Copy& c, std::string_view number) {
    return ScreenHas(c, kListTitle) && ScreenHas(c, "месяцев в эксплуатации 5, по дате"_cp) &&
           RowHas(c, 2, number);
  }
};

// Alt-P, Enter on the line: the card of asset 22; its MONTHS mended there
// (the field typed over), Esc: the list checked again is empty.
TEST_F(CheckScreenTest, EnterOpensTheLinesCardAndTheListIsCheckedAgain) {
  Copy c;
  c.ThenKeys({key::AltOf('P')});
  c.Then([&] {
    EXPECT_TRUE(Listed(c, "    22 TWO"));
    EXPECT_FALSE(ScreenHas(c, "ONE"));
    return Keys{key::kEnter};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, kCardTitle));
    EXPECT_EQ(c.ctx->areas().area(1).GetNum(0), 22);
    // Esc back to the list: nothing changed, the line is still there.
    return Keys{key::kEsc};
  });
  c.Then([&] {
    EXPECT_TRUE(Listed(c, "    22 TWO"));
    return Keys{key::kEnter};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, kCardTitle));
    WorkArea& a = c.ctx->areas().area(1);
    EXPECT_TRUE(a.Put(a.FieldIndex("MONTHS"), Value::Num(2, 4, 0)).ok());
    return Keys{key::kEsc};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Замечаний нет"_cp));
    return Keys{key::kEnter};
  });
  c.Then([&] {
    EXPECT_FALSE(ScreenHas(c, kListTitle));
    EXPECT_TRUE(ScreenHas(c, "ONE"));  // the journal
    return kLeave;
  });
  Run(c);
}

// Alt-H in the journal: the history of the asset under the cursor.
TEST_F(CheckScreenTest, AltHShowsTheHistoryOfTheAssetUnderTheCursor) {
  Copy c;
  c.ThenKeys({key::kDown, key::AltOf('H')});
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, " И С Т О Р И Я   К А Р Т О Ч К И "_cp));
    EXPECT_TRUE(RowHas(c, 1, "Инв. N 22  TWO"_cp));
    EXPECT_TRUE(RowHas(c, 3, "*ДЕКАБРЬ  2026        2400.00           0.00        24.00"_cp));
    return Keys{key::kEsc};
  });
  c.Then([&] {
    EXPECT_FALSE(ScreenHas(c, " И С Т О Р И Я "_cp));
    return kLeave;
  });
  Run(c);
}

// F5 prints the list: a heading with the month, the lines, the count.
TEST_F(CheckScreenTest, F5PrintsTheList) {
  Copy c;
  const std::string printer = (dir / "printer.prn").string();
  c.ctx->console().printer().SetPort(std::make_unique<PrinterPort>(printer));
  c.ThenKeys({key::AltOf('P')});
  c.Then([&] {
    EXPECT_TRUE(Listed(c, "    22 TWO"));
    return Keys{key::kF5};
  });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Печатать?"_cp));
    return Keys{key::kEnter};
  });
  c.Then([&] {
    EXPECT_TRUE(Listed(c, "    22 TWO"));
    return Keys{key::kEsc};
  });
  c.Then([&] { return kLeave; });
  Run(c);
  c.ctx->console().printer().EndJob();
  std::ifstream in(printer, std::ios::binary);
  const std::string printed = Cp866ToUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_EQ(printed.rfind("ПРОВЕРКА МЕСЯЦА ДЕКАБРЬ 2026\r\n", 0), 0u) << printed;
  // The card's line as the screen shows it, 78 columns.
  const std::size_t at = printed.find("     22 TWO ");
  ASSERT_NE(at, std::string::npos) << printed;
  const std::string line = Utf8ToCp866(printed.substr(at, printed.find("\r\n", at) - at));
  EXPECT_EQ(line.size(), 78u);
  EXPECT_EQ(line.substr(27), Utf8ToCp866("месяцев в эксплуатации 5, по дате") + std::string(17, ' ') + "2");
  EXPECT_NE(printed.find("Замечаний: 1\r\n"), std::string::npos) << printed;
}

// F8 to January, Да: the check's question ("Нет" first). Да switches; Нет
// (Enter on the first answer) shows the list, and after Esc the open month
// and the stored date are December's.
TEST_F(CheckScreenTest, TheSwitchStopsAtTheChecksQuestion) {
  for (bool go_on : {true, false}) {
    SCOPED_TRACE(go_on);
    SetConfig("T_DATE", Value::DateV(Date::FromYmd(2026, 12, 1)));
    stdfs::remove_all(dir / "2027.01");
    Copy c;
    c.ThenKeys({key::kF8});
    c.Then([] { return KeysToMonth(1, 2027); });
    c.Then([&] {
      EXPECT_TRUE(ScreenHas(c, "Будем переводить на новый месяц?"_cp));
      return Keys{key::kEnter};
    });
    c.Then([&, go_on] {
      EXPECT_TRUE(ScreenHas(c, "Замечаний проверки: 1. Переводить на новый месяц?"_cp));
      EXPECT_FALSE(stdfs::exists(dir / "2027.01"));
      return go_on ? Keys{key::kLeft, key::kEnter} : Keys{key::kEnter};
    });
    if (!go_on)
      c.Then([&] {
        EXPECT_TRUE(Listed(c, "    22 TWO"));
        return Keys{key::kEsc};
      });
    c.Then([&, go_on] {
      EXPECT_EQ(c.ctx->vars().Find("BAL_PATH")->str(), Month(go_on ? "2027.01" : "2026.12"));
      EXPECT_TRUE(RowHas(c, 0, go_on ? "ЯHВАРЬ 2027г."_cp : "ДЕКАБРЬ 2026г."_cp)) << c.Text(0, 0, 80);
      return kLeave;
    });
    Run(c);
    EXPECT_EQ(StoredDate(), go_on ? Date::FromYmd(2027, 1, 1) : Date::FromYmd(2026, 12, 1));
    EXPECT_EQ(stdfs::exists(dir / "2027.01"), go_on);
  }
}

// A month with nothing to say switches without the question.
TEST_F(CheckScreenTest, ACleanMonthSwitchesWithoutTheQuestion) {
  WithTable(Month("2026.12/velt.dbf"), [](WorkArea& a) {
    ASSERT_TRUE(a.Goto(2).ok());
    ASSERT_TRUE(a.Put(a.FieldIndex("MONTHS"), Value::Num(2, 4, 0)).ok());
  });
  Copy c;
  c.ThenKeys({key::kF8});
  c.Then([] { return KeysToMonth(1, 2027); });
  c.ThenKeys({key::kEnter});
  c.Then([&] {
    EXPECT_FALSE(ScreenHas(c, kAsk));
    EXPECT_EQ(c.ctx->vars().Find("BAL_PATH")->str(), Month("2027.01"));
    return kLeave;
  });
  Run(c);
}

}  // namespace
}  // namespace velt::month_test
