// The month check over the standard installation: one planted fault of every
// kind gives exactly its line, in the journal's order; the sample after F4
// gives none; the check writes nothing and leaves the journal where it was.
#include <fstream>
#include <iterator>
#include <sstream>

#include "check_fixture.h"
#include "periods/month_check.h"
#include "periods/month_check_screen.h"

namespace velt::check_test {
namespace {

struct Expected {
  std::string number, problem, figure;
  bool warning = false;
};

std::string Utf8(const std::string& cp) { return Cp866ToUtf8(cp); }

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void ExpectLines(const std::vector<CheckLine>& got, const std::vector<Expected>& want,
                 WorkArea& assets) {
  ASSERT_EQ(got.size(), want.size()) << [&] {
    std::ostringstream s;
    for (const CheckLine& l : got)
      s << Utf8(l.number) << " | " << Utf8(l.problem) << " | " << Utf8(l.figure) << "\n";
    return s.str();
  }();
  const int f_number = assets.FieldIndex("NUMBER");
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Utf8(got[i].number), want[i].number);
    EXPECT_EQ(Utf8(got[i].problem), want[i].problem);
    // A formula's error names the position the evaluator reached.
    if (want[i].figure == "позиция *")
      EXPECT_EQ(Utf8(got[i].figure).rfind("позиция ", 0), 0u) << Utf8(got[i].figure);
    else
      EXPECT_EQ(Utf8(got[i].figure), want[i].figure);
    EXPECT_EQ(got[i].warning, want[i].warning);
    // A card's line leads to that card.
    if (got[i].recno != 0) {
      ASSERT_TRUE(assets.Goto(got[i].recno).ok());
      EXPECT_EQ(std::to_string(static_cast<int>(assets.GetNum(f_number))), want[i].number);
    } else {
      EXPECT_TRUE(want[i].problem == "проводки без карточки" || want[i].number.empty());
    }
  }
}

TEST(MonthCheck, EveryPlantedFaultGivesExactlyItsLine) {
  CheckProgram p([](const std::string&, const std::string& period) {
    AddFields(period, MethodAndTaxFields());
    WriteTaxGroups(period);
    // A second card with the number of 5001.
    WorkAreas areas;
    WorkArea& a = areas.area(1);
    ASSERT_TRUE(a.Use(period + "/velt.dbf").ok());
    ASSERT_TRUE(a.AppendBlank().ok());
    auto put = [&](const char* f, Value v) {
      const int i = a.FieldIndex(f);
      if (v.is_num()) v = Value::Num(v.num(), a.Field(i).width, a.Field(i).decimals);
      ASSERT_TRUE(a.Put(i, v).ok()) << f;
    };
    put("NUMBER", Value::Int(5001));
    put("NAME", Value::Char(Cp("Дубль")));
    put("DIVISION", Value::Int(4));
    put("SPECIES", Value::Int(5));
    put("DATE_IN", Value::DateV(Date::FromYmd(2021, 3, 16)));
    put("IN_SERVICE", Value::Bool(true));
    put("DEBET", Value::Num(1000, 2));
    put("SALDO", Value::Num(1000, 2));
    put("MONTHS", Value::Int(69));
    a.Close();
  });
  // Faults of the cards, planted before F4 so that its postings agree.
  p.Set(2001, "KREDIT", Value::Num(p.Num(2001, "DEBET") + 100, 2));
  p.Set(2001, "SALDO", Value::Num(-100, 2));
  p.Set(2002, "LIQVALUE", Value::Num(400000, 2));
  p.Set(3001, "DEBET", Value::Num(0, 2));
  p.Set(3001, "KREDIT", Value::Num(0, 2));
  p.Set(3001, "SALDO", Value::Num(0, 2));
  p.Set(3002, "MONTHS", Value::Int(200));
  p.Set(4002, "DATE_IN", Value::DateV(Date()));
  p.Set(4004, "DATE_IN", Value::DateV(Date::FromYmd(2027, 3, 10)));
  p.Set(4005, "METHOD", Value::Int(2));
  p.Set(4005, "LIFE", Value::Int(0));
  p.Set(4006, "METHOD", Value::Int(5));
  p.Set(4006, "OUTPUTALL", Value::Num(0, 3));
  p.Set(4007, "DIVISION", Value::Int(77));
  p.Set(5002, "TAXGROUP", Value::Int(11));
  p.Set(5003, "TAXGROUP", Value::Int(3));
  p.Set(5003, "TAXLIFE", Value::Int(100));
  p.Set(6001, "TAXGROUP", Value::Int(8));
  p.Set(6001, "TAXLIFE", Value::Int(250));
  p.Set(6001, "TAXMETHOD", Value::Int(2));
  // F4 on every card but 1003; then 1004 changed after it.
  p.CalculateAllBut({1003});
  p.Set(1004, "DEBET", Value::Num(4300000, 2));
  test_support::AppendPostings(p.period(), {{4008, 99, 1, 100}, {9999, 1, 8, 500}});
  // A posting formula that fails on 1002 alone, the last record of the table.
  std::string failing_record;
  {
    WorkAreas areas;
    WorkArea& come = areas.area(1);
    ASSERT_TRUE(come.Use(p.period() + "/come.vlt").ok());
    ASSERT_TRUE(come.AppendBlank().ok());
    come.Put(come.FieldIndex("DEBET"), Value::Num(91, 6, 2));
    come.Put(come.FieldIndex("KREDIT"), Value::Num(2, 6, 2));
    come.Put(come.FieldIndex("SUMMA"), Value::Char("iif(abs(number-1002), sqrt(0-1), 0)"));
    failing_record = std::to_string(come.RecCount());
    come.Close();
  }

  const std::vector<Expected> want = {
      {"1002", "ошибка в формуле расчета " + failing_record, "позиция *"},
      {"1003", "нет начисления (F4 не выполнен)", "8225.00"},
      {"1004", "начислено 8875.00, по формуле", "8958.33"},
      {"2001", "износ больше стоимости", "-100.00"},
      {"2002", "остаток ниже ликвидационной", "369294.32"},
      {"3001", "стоимость не больше нуля", "0.00"},
      {"3002", "месяцев в эксплуатации 200, по дате", "218"},
      {"4002", "не указана дата ввода", ""},
      {"4004", "дата ввода позже месяца", "10.03.2027"},
      {"4005", "способ без срока (LIFE 0)", "2"},
      {"4006", "способ без выработки (OUTPUTALL 0)", "5"},
      {"4007", "нет в справочнике: Подразделение", "77"},
      {"4008", "счета нет в плане счетов", "Дт 99 Кт 1"},
      {"5001", "номер повторяется на карточках", "5001"},
      {"5002", "налоговой группы нет в справочнике", "11"},
      {"5003", "налоговый срок вне группы 3 (37-60)", "100"},
      {"6001", "нелинейный метод в группе 8-10?", "8", true},
      {"5001", "номер повторяется на карточках", "5001"},
      {"9999", "проводки без карточки", "500.00"},
  };
  ASSERT_TRUE(p.ctx().areas().CommitAll().ok());
  const std::string assets_before = Bytes(p.period() + "/velt.dbf");
  const std::string postings_before = Bytes(p.period() + "/oborot.dbf");
  p.GoToAsset(4010);
  const uint32_t recno = p.assets().RecNo();
  p.ctx().areas().Select(3);
  const std::vector<CheckLine> got = CheckMonth(p.ctx());
  EXPECT_EQ(p.ctx().areas().current_number(), 3);
  EXPECT_EQ(p.assets().RecNo(), recno);
  ExpectLines(got, want, p.assets());
  EXPECT_TRUE(p.errors.empty()) << p.errors.front().description;
  p.ctx().areas().CloseAll();
  EXPECT_EQ(Bytes(p.period() + "/velt.dbf"), assets_before);
  EXPECT_EQ(Bytes(p.period() + "/oborot.dbf"), postings_before);
}

// The sample after F4 on every card: nothing to say, whether or not the
// table has the fields of the methods and the tax book. Before F4 one line
// tells the month is not calculated.
TEST(MonthCheck, SampleAfterF4HasNoLines) {
  for (bool newer : {false, true}) {
    SCOPED_TRACE(newer);
    CheckProgram p([newer](const std::string&, const std::string& period) {
      if (!newer) return;
      AddFields(period, MethodAndTaxFields());
      WriteTaxGroups(period);
    });
    ExpectLines(CheckMonth(p.ctx()), {{"", "расчет F4 не выполнен, карточек", "25"}}, p.assets());
    p.CalculateAllBut({});
    ExpectLines(CheckMonth(p.ctx()), {}, p.assets());
  }
}

// The selection in force is set aside for the check and put back.
TEST(MonthCheck, SeesCardsOutsideTheSelection) {
  CheckProgram p;
  p.CalculateAllBut({});
  p.Set(1001, "MONTHS", Value::Int(1));
  WorkArea& a = p.assets();
  const int f = a.FieldIndex("NUMBER");
  a.SetFilter([&a, f] { return a.GetNum(f) != 1001; }, "NUMBER<>1001");
  ASSERT_TRUE(a.GoTop().ok());
  ExpectLines(CheckMonth(p.ctx()), {{"1001", "месяцев в эксплуатации 1, по дате", "487"}}, a);
  EXPECT_EQ(a.FilterText(), "NUMBER<>1001");
}

// A line is 78 columns; a figure wider than its column is never cut, the
// problem gives way; a long name is cut.
TEST(MonthCheck, ALineKeepsItsFigureWhole) {
  struct Case {
    std::string figure;
    std::size_t problem_shown;
  };
  for (const Case& k : {Case{"12.00", 39}, Case{"123456789012345.67", 33}}) {
    CheckLine l{1, "4001", std::string(30, 'N'), std::string(45, 'P'), k.figure, true};
    const std::string text = CheckLineText(l);
    EXPECT_EQ(text.size(), 78u) << text;
    EXPECT_EQ(text.substr(0, 8), "?  4001 ");
    EXPECT_EQ(text.substr(8, 19), std::string(18, 'N') + " ");
    EXPECT_EQ(text.find_last_of('P') - 27 + 1, k.problem_shown);
    EXPECT_EQ(text.substr(78 - k.figure.size()), k.figure);
  }
}

}  // namespace
}  // namespace velt::check_test
