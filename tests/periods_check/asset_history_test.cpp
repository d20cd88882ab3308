// The history of an asset over fourteen months made by real month switches
// (F4 on every card, then the switch), read month by month against the
// tables read on their own; on screen from the card; printed.
#include <fstream>
#include <iterator>

#include "cards/card_history.h"
#include "check_fixture.h"
#include "core/period.h"
#include "periods/asset_history.h"
#include "periods/month_switch.h"
#include "runtime/console/key_codes.h"
#include "runtime/console/printer.h"
#include "runtime/platform/printer_port.h"

namespace velt::check_test {
namespace {

// One month of an asset as its own tables hold it.
struct Read {
  std::string period;
  double debet, kredit, saldo, division, charge;
  std::vector<HistoryPosting> postings;
};

// Every month directory, newest first, in which `number` has a card.
std::vector<Read> ReadOnTheirOwn(const std::string& work, double number) {
  std::vector<std::string> periods;
  for (const auto& e : stdfs::directory_iterator(work)) {
    const std::string n = e.path().filename().string();
    if (e.is_directory() && n.size() == 7 && n[4] == '.' && std::isdigit(n[0])) periods.push_back(n);
  }
  std::sort(periods.rbegin(), periods.rend());
  std::vector<Read> out;
  for (const std::string& p : periods) {
    WorkAreas areas;
    WorkArea& a = areas.area(1);
    EXPECT_TRUE(a.Use(work + "/" + p + "/velt.dbf").ok());
    std::optional<Read> r;
    for (a.GoTop(); !a.Eof() && !r; a.Skip(1))
      if (a.GetNum(a.FieldIndex("NUMBER")) == number)
        r = Read{p, a.GetNum(a.FieldIndex("DEBET")), a.GetNum(a.FieldIndex("KREDIT")),
                 a.GetNum(a.FieldIndex("SALDO")), a.GetNum(a.FieldIndex("DIVISION")), 0, {}};
    a.Close();
    if (!r) continue;
    EXPECT_TRUE(a.Use(work + "/" + p + "/oborot.dbf").ok());
    for (a.GoTop(); !a.Eof(); a.Skip(1)) {
      if (a.GetNum(0) != number) continue;
      HistoryPosting e{a.GetNum(1), a.GetNum(2), a.GetNum(3)};
      if (e.kredit == 2) r->charge += e.summa;
      r->postings.push_back(e);
    }
    a.Close();
    out.push_back(*r);
  }
  return out;
}

class HistoryTest : public ::testing::Test {
 protected:
  // Fourteen months from December 2026: each calculated, then switched; a
  // receipt of 1000.00 on 4011 in February, and a card 9100 that comes in
  // April.
  void SetUp() override {
    Date month = Date::FromYmd(2026, 12, 1);
    for (int i = 0; i < 14; ++i) {
      p.CalculateAllBut({});
      if (month.month() == 2) test_support::AppendPostings(p.CurrentPeriod(), {{4011, 1, 8, 1000}});
      if (month.month() == 4 && month.year() == 2027) AddCard9100();
      const Date next = NextMonth(month);
      ASSERT_TRUE(SwitchMonth(p.ctx(), month, next).ok) << PeriodName(next);
      OpenCurrentMonth(p.ctx());
      month = next;
    }
    p.CalculateAllBut({});
    ASSERT_TRUE(p.ctx().areas().CommitAll().ok());
  }
  static Date NextMonth(const Date& d) {
    return d.month() == 12 ? Date::FromYmd(d.year() + 1, 1, 1)
                           : Date::FromYmd(d.year(), d.month() + 1, 1);
  }
  void AddCard9100() {
    WorkArea& a = p.assets();
    ASSERT_TRUE(a.AppendBlank().ok());
    auto put = [&](const char* f, double v) {
      const int i = a.FieldIndex(f);
      ASSERT_TRUE(a.Put(i, Value::Num(v, a.Field(i).width, a.Field(i).decimals)).ok());
    };
    put("NUMBER", 9100);
    put("SPECIES", 4);
    put("DIVISION", 2);
    put("NORMA", 12);
    put("DEBET", 60000);
    put("SALDO", 60000);
    put("MONTHS", 1);
    a.Put(a.FieldIndex("IN_SERVICE"), Value::Bool(true));
  }

  struct Program : CheckProgram {
    std::string CurrentPeriod() { return ctx().vars().Find("BAL_PATH")->str(); }
  } p;
};

TEST_F(HistoryTest, AgreesMonthByMonthWithTheTables) {
  const std::vector<double> numbers = {4011, 9100, 1001};
  std::vector<AssetHistory> histories;
  for (double number : numbers) {
    p.GoToAsset(number);
    const uint32_t recno = p.assets().RecNo();
    histories.push_back(LoadAssetHistory(p.ctx()));
    EXPECT_EQ(p.assets().RecNo(), recno);
  }
  // The open month's table is the program's own while it runs.
  p.ctx().areas().CloseAll();
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const double number = numbers[k];
    SCOPED_TRACE(number);
    const AssetHistory& h = histories[k];
    const std::vector<Read> want = ReadOnTheirOwn(p.work(), number);
    ASSERT_EQ(h.months.size(), want.size());
    EXPECT_EQ(want.size(), number == 9100 ? 11u : 15u);
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(want[i].period);
      const HistoryMonth& m = h.months[i];
      EXPECT_EQ(PeriodName(m.month), want[i].period);
      EXPECT_EQ(m.debet, want[i].debet);
      EXPECT_EQ(m.kredit, want[i].kredit);
      EXPECT_EQ(m.saldo, want[i].saldo);
      EXPECT_EQ(m.division, want[i].division);
      EXPECT_NEAR(m.charge, want[i].charge, 0.001);
      EXPECT_EQ(m.postings, want[i].postings);
      EXPECT_EQ(m.first, i + 1 == want.size());
    }
  }
  // The receipt is the only posting of 4011 that is not a charge.
  const AssetHistory& h = histories[0];
  std::vector<std::string> with_others;
  for (const HistoryMonth& m : h.months)
    if (!m.Others(h.depreciation_account).empty()) with_others.push_back(PeriodName(m.month));
  EXPECT_EQ(with_others, std::vector<std::string>({"2027.02"}));
  // Its cost grew by it at the switch into March.
  auto debet = [&](const std::string& period) {
    for (const HistoryMonth& m : h.months)
      if (PeriodName(m.month) == period) return m.debet;
    ADD_FAILURE() << period;
    return 0.0;
  };
  EXPECT_EQ(debet("2027.02") + 1000, debet("2027.03"));
}

// F5 on the card of 9100: its months newest first, the first one marked, the
// posting box of a month; F5 prints the history through history.prn.
TEST_F(HistoryTest, OnScreenFromTheCardAndPrinted) {
  p.GoToAsset(9100);
  const std::string printer = p.root() + "/printer.prn";
  p.ctx().console().printer().SetPort(std::make_unique<PrinterPort>(printer));
  HeadlessBackend& s = p.screen();
  auto row = [&](int r) { return Cp866ToUtf8(s.RowText(r).substr(1, 14)); };
  s.PushCheckpoint([&] {
    EXPECT_NE(s.RowUtf8(0).find("И С Т О Р И Я"), std::string::npos);
    EXPECT_NE(s.RowUtf8(1).find("Инв. N 9100"), std::string::npos);
    EXPECT_EQ(row(3), " ФЕВРАЛЬ  2028");
    EXPECT_EQ(row(13), "* АПРЕЛЬ  2027");
    EXPECT_EQ(row(14), std::string(14, ' '));
  });
  s.PushKeys({key::kDown, key::kEnter});
  s.PushCheckpoint([&] {
    bool box = false;
    for (int r = 0; r < 25; ++r) box = box || s.RowUtf8(r).find("П Р О В О Д К И ЯHВАРЬ 2028 ") != std::string::npos;
    EXPECT_TRUE(box);
  });
  // The print looks for Esc while it prints: the Esc that leaves comes when
  // the script is used up (the screen's answer to a wait on an empty one).
  s.PushKeys({key::kEsc, key::kF5, key::kEnter});
  HISTVELT(p.ctx());
  p.ctx().console().printer().EndJob();
  std::ifstream in(printer, std::ios::binary);
  const std::string printed = Cp866ToUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_NE(printed.find("ИНВЕНТАРНАЯ КАРТОЧКА N 9100"), std::string::npos) << printed;
  EXPECT_NE(printed.find("* АПРЕЛЬ  2027"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Месяцев: 11"), std::string::npos) << printed;
}

}  // namespace
}  // namespace velt::check_test

namespace velt::check_test {
namespace {

// A month whose asset table cannot be read is named, the others still shown;
// a directory that only looks like a month is no month.
TEST(History, AnUnreadableMonthIsNamedAndTheOthersShown) {
  CheckProgram p([](const std::string& work, const std::string& period) {
    stdfs::copy(period, work + "/2026.10");
    stdfs::create_directory(work + "/2026.11");
    std::ofstream(work + "/2026.11/velt.dbf") << "not a table";
    stdfs::create_directory(work + "/2026.13");
    stdfs::copy(period, work + "/replaced.2026.09");
  });
  p.GoToAsset(1001);
  const AssetHistory h = LoadAssetHistory(p.ctx());
  ASSERT_EQ(h.months.size(), 2u);
  EXPECT_EQ(PeriodName(h.months[0].month), "2026.12");
  EXPECT_EQ(PeriodName(h.months[1].month), "2026.10");
  EXPECT_TRUE(h.months[1].first);
  EXPECT_EQ(h.unread, std::vector<std::string>{"2026.11"});
}

}  // namespace
}  // namespace velt::check_test
