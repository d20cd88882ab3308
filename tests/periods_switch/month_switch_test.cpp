// F8 on the standard installation: the date box, the question, the switch
// with the installation's carry-over formulas, and the edge cases of the
// carry-over (account pairs, order, errors, keys that change).
#include <fstream>
#include <set>

#include "formula/formula_error_sink.h"
#include "month_fixture.h"
#include "periods/carry_over.h"
#include "periods/period_files.h"
#include "runtime/platform/headless_backend.h"
#include "tests/reports/dbf_reader.h"

namespace velt::month_test {
namespace {

constexpr std::string_view kQuestion = "Будем переводить на новый месяц?"_cp;

class SwitchTest : public MonthTest {
 protected:
  // F8, the box, the month chosen, then `answer` to the question.
  void ToMonth(Copy& c, int month, int year, Keys answer) {
    c.ThenKeys({key::kF8});
    c.Then([&c, month, year] {
      EXPECT_EQ(c.Text(0, 55, 25).find(" ТЕКУЩАЯ ДАТА "_cp), 5u) << c.Text(0, 55, 25);
      EXPECT_TRUE(RowHas(c, 1, "ДЕКАБРЬ  2026 г."_cp)) << c.Text(1, 55, 25);
      return KeysToMonth(month, year);
    });
    c.Then([&c, answer] {
      EXPECT_TRUE(ScreenHas(c, kQuestion));
      return answer;
    });
    if (answer == Keys{key::kEnter}) ThenPastTheCheck(c);
  }
  std::vector<std::string> Scratch() {
    std::vector<std::string> out;
    for (const auto& e : stdfs::directory_iterator(dir))
      if (e.path().filename().string()[0] == '.' ||
          e.path().filename().string().rfind("replaced", 0) == 0)
        out.push_back(e.path().filename().string());
    return out;
  }
};

TEST_F(SwitchTest, NoAfterAChangedMonthStoresOnlyTheDate) {
  const Table assets = ReadWhole(Month("2026.12/velt.dbf"));
  Copy c;
  ToMonth(c, 1, 2027, {key::kRight, key::kEnter});
  c.Then([&] {
    // Said at once, and the date is in the file before the program ends.
    EXPECT_TRUE(ScreenHas(c, "Дата записана. Данные остаются в месяце ДЕКАБРЬ 2026 до перевода"_cp));
    const std::vector<reports_test::DbfRecord> config =
        reports_test::ReadDbf((dir / "config.vlt").string());
    EXPECT_EQ(config.at(0).Text("T_DATE"), "20270101");
    return Keys{' '};
  });
  c.Then([&] {
    EXPECT_TRUE(RowHas(c, 0, "ЯHВАРЬ 2027г."_cp)) << c.Text(0, 0, 80);
    EXPECT_EQ(c.ctx->vars().Find("BAL_PATH")->str(), Month("2026.12"));
    EXPECT_TRUE(ScreenHas(c, "Здание механического цеха"_cp));
    return kLeave;
  });
  Run(c);
  EXPECT_EQ(StoredDate(), Date::FromYmd(2027, 1, 1));
  EXPECT_FALSE(stdfs::exists(dir / "2027.01"));
  EXPECT_EQ(ReadWhole(Month("2026.12/velt.dbf")), assets);
}

// The month-end of the standard installation: the balances absorb the
// month's turnover, ASUMMA holds the depreciation charged, MONTHS one more.
TEST_F(SwitchTest, StandardCarryOverAbsorbsTheMonthsTurnover) {
  Append(Month("2026.12/oborot.dbf"),
         {{{"NUMBER", Value::Int(1001)}, {"DEBET", Value::Int(20)}, {"KREDIT", Value::Int(2)}, {"SUMMA", Value::Num(18450, 2)}},
          // Two entries of one pair add up.
          {{"NUMBER", Value::Int(1001)}, {"DEBET", Value::Int(20)}, {"KREDIT", Value::Int(2)}, {"SUMMA", Value::Num(50, 2)}},
          {{"NUMBER", Value::Int(4011)}, {"DEBET", Value::Int(1)}, {"KREDIT", Value::Int(8)}, {"SUMMA", Value::Num(1000, 2)}},
          {{"NUMBER", Value::Int(8002)}, {"DEBET", Value::Int(47)}, {"KREDIT", Value::Int(1)}, {"SUMMA", Value::Num(58600, 2)}},
          {{"NUMBER", Value::Int(8002)}, {"DEBET", Value::Int(2)}, {"KREDIT", Value::Int(47)}, {"SUMMA", Value::Num(58600, 2)}}});
  const Table old_assets = ReadWhole(Month("2026.12/velt.dbf"));
  const Table old_turnover = ReadWhole(Month("2026.12/oborot.dbf"));
  Copy c;
  ToMonth(c, 1, 2027, {key::kEnter});
  c.Then([&] {
    EXPECT_TRUE(RowHas(c, 0, "ЯHВАРЬ 2027г."_cp));
    EXPECT_EQ(c.ctx->vars().Find("BAL_PATH")->str(), Month("2027.01"));
    EXPECT_TRUE(ScreenHas(c, "Здание механического цеха"_cp));
    return kLeave;
  });
  Run(c);

  EXPECT_EQ(StoredDate(), Date::FromYmd(2027, 1, 1));
  EXPECT_EQ(ReadWhole(Month("2026.12/velt.dbf")), old_assets);
  EXPECT_EQ(ReadWhole(Month("2026.12/oborot.dbf")), old_turnover);
  EXPECT_TRUE(ReadWhole(Month("2027.01/oborot.dbf")).rows.empty());
  const Table now = ReadWhole(Month("2027.01/velt.dbf"));
  ASSERT_EQ(now.rows.size(), old_assets.rows.size());
  for (std::size_t r = 0; r < now.rows.size(); ++r) {
    const double number = old_assets.Num(r, "NUMBER");
    SCOPED_TRACE(number);
    double debet = old_assets.Num(r, "DEBET"), kredit = old_assets.Num(r, "KREDIT"), asumma = 0;
    if (number == 1001) kredit += 18500, asumma = 18500;
    if (number == 4011) debet += 1000;
    if (number == 8002) debet -= 58600, kredit -= 58600;
    EXPECT_EQ(now.Num(r, "NUMBER"), number);
    EXPECT_NEAR(now.Num(r, "DEBET"), debet, 0.001);
    EXPECT_NEAR(now.Num(r, "KREDIT"), kredit, 0.001);
    EXPECT_NEAR(now.Num(r, "ASUMMA"), asumma, 0.001);
    EXPECT_NEAR(now.Num(r, "SALDO"), debet - kredit, 0.001);
    EXPECT_EQ(now.Num(r, "MONTHS"), old_assets.Num(r, "MONTHS") + 1);
  }
  EXPECT_TRUE(Scratch().empty());
  for (const char* ntx : {"oborot.ntx", "balans.ntx", "veltnum.ntx", "veltkind.ntx"})
    EXPECT_TRUE(stdfs::exists(dir / "2027.01" / ntx)) << ntx;
}

// Carry-over cases on a small register: an account pair applies only where
// the old month had turnover on it, an entry with account 0 applies to every
// asset with SUMMA 0, two entries on one field apply in table order, names
// that are not numeric fields are skipped, a changed index key visits each
// record once.
TEST_F(SwitchTest, CarryOverEntriesApplyInOrderAndOnlyWithTheirTurnover) {
  SetConfig("REGIM_SORT", Value::Num(1, 1, 0));  // the journal in NUMBER order
  SetFormulas({{"ASUMMA", 20, 2, "summa*2"},
               {"SALDO", 0, 0, "summa+7"},
               {"NORMA", 0, 0, "norma+1"},
               {"NORMA", 0, 0, "norma*2"},
               {"NAME", 0, 0, "1"},
               {"NOSUCH", 0, 0, "1"},
               {"KREDIT", 0, 0, ""},
               {"KREDIT", 26, 2, "kredit+1000"},
               {"NUMBER", 0, 0, "number+5000"}});
  Append(Month("2026.12/oborot.dbf"),
         {{{"NUMBER", Value::Int(1002)}, {"DEBET", Value::Int(20)}, {"KREDIT", Value::Int(2)}, {"SUMMA", Value::Num(10, 2)}},
          {{"NUMBER", Value::Int(1003)}, {"DEBET", Value::Int(26)}, {"KREDIT", Value::Int(2)}, {"SUMMA", Value::Num(10, 2)}}});
  const Table old_assets = ReadWhole(Month("2026.12/velt.dbf"));
  Copy c;
  ToMonth(c, 1, 2027, {key::kEnter});
  c.Then([&] { return kLeave; });
  Run(c);
  const Table now = ReadWhole(Month("2027.01/velt.dbf"));
  ASSERT_EQ(now.rows.size(), old_assets.rows.size());
  std::set<double> numbers;
  for (std::size_t r = 0; r < now.rows.size(); ++r) {
    const double number = old_assets.Num(r, "NUMBER");
    SCOPED_TRACE(number);
    EXPECT_EQ(now.Num(r, "NUMBER"), number + 5000);
    numbers.insert(now.Num(r, "NUMBER"));
    EXPECT_NEAR(now.Num(r, "ASUMMA"), number == 1002 ? 20 : 0, 0.001);
    EXPECT_NEAR(now.Num(r, "SALDO"), 7, 0.001);
    EXPECT_NEAR(now.Num(r, "NORMA"), (old_assets.Num(r, "NORMA") + 1) * 2, 0.001);
    EXPECT_EQ(now.rows[r][now.Col("NAME")], old_assets.rows[r][old_assets.Col("NAME")]);
    EXPECT_NEAR(now.Num(r, "KREDIT"), old_assets.Num(r, "KREDIT") + (number == 1003 ? 1000 : 0), 0.001);
  }
  EXPECT_EQ(numbers.size(), now.rows.size());
}

// A wrong carry-over formula: its window once per asset and entry, the field
// 0, the switch goes on.
class SmallRegisterTest : public SwitchTest {
 protected:
  void SetUp() override { Install(/*samples=*/false); }
};

TEST_F(SmallRegisterTest, AFormulaErrorIsShownPerAssetAndTheFieldGetsZero) {
  Append(Month("2026.12/velt.dbf"),
         {{{"NUMBER", Value::Int(1)}, {"DEBET", Value::Num(100, 2)}, {"KREDIT", Value::Num(40, 2)}},
          {{"NUMBER", Value::Int(2)}, {"DEBET", Value::Num(300, 2)}, {"KREDIT", Value::Num(50, 2)}}});
  SetFormulas({{"KREDIT", 0, 0, "kredit+("}, {"SALDO", 0, 0, "debet-kredit"}});
  Copy c;
  ToMonth(c, 1, 2027, {key::kEnter});
  int windows = 0;
  for (int i = 0; i < 2; ++i)
    c.Then([&] {
      EXPECT_TRUE(ScreenHas(c, FormulaErrorTitle()));
      ++windows;
      return Keys{key::kEnter};
    });
  c.Then([&] {
    EXPECT_EQ(c.ctx->vars().Find("BAL_PATH")->str(), Month("2027.01"));
    return kLeave;
  });
  Run(c);
  EXPECT_EQ(windows, 2);
  const Table now = ReadWhole(Month("2027.01/velt.dbf"));
  ASSERT_EQ(now.rows.size(), 2u);
  EXPECT_EQ(now.Num(0, "KREDIT"), 0);
  EXPECT_EQ(now.Num(1, "KREDIT"), 0);
  EXPECT_EQ(now.Num(0, "SALDO"), 100);
  EXPECT_EQ(now.Num(1, "SALDO"), 300);
}

// A carried value too wide for its field goes to the error handler (once,
// with the field named), and the switch stops rather than carry a wrong
// figure: the refused write is the handler's, not skipped.
TEST_F(SmallRegisterTest, ACarriedValueTooWideForItsFieldGoesToTheHandler) {
  Append(Month("2026.12/velt.dbf"),
         {{{"NUMBER", Value::Int(1)}, {"DEBET", Value::Num(99999999999.99, 2)}, {"KREDIT", Value::Num(40, 2)}}});
  SetFormulas({{"DEBET", 0, 0, "debet*10"}});
  Copy c;
  std::vector<ErrorInfo> raised;
  c.ctx->set_error_handler([&raised](Context&, const ErrorInfo& e) {
    raised.push_back(e);
    return ErrorResult{};
  });
  ToMonth(c, 1, 2027, {key::kEnter});
  c.Then([&] {
    // The refused figure is not carried: the asset keeps its amount.
    EXPECT_TRUE(ScreenHas(c, "99999999999.99"_cp));
    return Keys{key::kEsc, key::kEsc, key::kEnter};
  });
  Run(c);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].gen_code, gen::kDataWidth);
  EXPECT_NE(raised[0].description.find("DEBET"), std::string::npos);
}

// A month that exists is replaced only after a second question naming it;
// its files are kept under a name the archive does not list.
TEST_F(SwitchTest, SwitchingOntoAnExistingMonthAsksAndKeepsItsFiles) {
  stdfs::create_directory(dir / "2026.11");
  stdfs::copy(period, dir / "2026.11");
  { std::ofstream(dir / "2026.11" / "mine.txt") << "kept"; }
  const Table nov = ReadWhole(Month("2026.11/velt.dbf"));
  struct Case {
    Keys answer;  // to " З А М Е Н А "
    bool replaced;
  };
  for (const Case& k : {Case{{key::kEnter}, false}, Case{{key::kLeft, key::kEnter}, true}}) {
    SCOPED_TRACE(k.replaced);
    SetConfig("T_DATE", Value::DateV(Date::FromYmd(2026, 12, 1)));
    Copy c;
    ToMonth(c, 11, 2026, {key::kEnter});
    c.Then([&] {
      EXPECT_TRUE(ScreenHas(c, " З А М Е Н А "_cp));
      EXPECT_TRUE(ScreenHas(c, "Данные месяца HОЯБРЬ 2026 будут заменены. Заменить?"_cp));
      return k.answer;
    });
    if (k.replaced)
      c.Then([&] {
        EXPECT_TRUE(ScreenHas(c, "Прежние данные месяца сохранены в replaced.2026.11"_cp));
        return Keys{key::kEnter};
      });
    c.Then([&] {
      EXPECT_EQ(c.ctx->vars().Find("BAL_PATH")->str(), Month(k.replaced ? "2026.11" : "2026.12"));
      return kLeave;
    });
    Run(c);
    EXPECT_EQ(StoredDate(), Date::FromYmd(2026, 11, 1));
    EXPECT_EQ(stdfs::exists(dir / "2026.11" / "mine.txt"), !k.replaced);
  }
  EXPECT_TRUE(stdfs::exists(dir / "replaced.2026.11" / "mine.txt"));
  EXPECT_EQ(ReadWhole(Month("replaced.2026.11/velt.dbf")), nov);
}

// Nothing is switched when the month stays: a blanked year keeps the date, and
// the open month chosen again (a stored date not on the 1st) copies nothing.
TEST_F(SwitchTest, TheSameMonthOrABlankYearSwitchesNothing) {
  SetConfig("T_DATE", Value::DateV(Date::FromYmd(2026, 12, 15)));
  const Table assets = ReadWhole(Month("2026.12/velt.dbf"));
  Copy c;
  c.ThenKeys({key::kF8});
  c.Then([&] { return Keys{key::kRight, key::kEnter, ' ', ' ', ' ', ' ', key::kEsc}; });
  c.Then([&] {
    EXPECT_FALSE(ScreenHas(c, kQuestion));
    return Keys{key::kF8};
  });
  c.Then([&] { return KeysToMonth(12, 2026); });
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, kQuestion));
    return Keys{key::kEnter};
  });
  c.Then([&] {
    EXPECT_EQ(c.ctx->vars().Find("BAL_PATH")->str(), Month("2026.12"));
    return kLeave;
  });
  Run(c);
  EXPECT_EQ(StoredDate(), Date::FromYmd(2026, 12, 1));
  EXPECT_EQ(ReadWhole(Month("2026.12/velt.dbf")), assets);
  EXPECT_TRUE(Scratch().empty());
}

// The installation's rule: an asset put into service this month (MONTHS 0)
// is first depreciated next month.
TEST_F(SmallRegisterTest, AnAssetPutIntoServiceIsFirstDepreciatedNextMonth) {
  Append(Month("2026.12/velt.dbf"), {{{"NUMBER", Value::Int(1)},
                                      {"SPECIES", Value::Int(4)},
                                      {"IN_SERVICE", Value::Bool(true)},
                                      {"NORMA", Value::Num(12, 2)},
                                      {"DEBET", Value::Num(120000, 2)}}});
  Copy c;
  c.ThenKeys({key::kF4});
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Сделать pачет?"_cp));
    return Keys{key::kEnter};
  });
  c.Then([&] {
    // Nothing charged in the month of putting into service.
    EXPECT_TRUE(ScreenHas(c, "Расчет выполнен: 1 карточек, 0 проводок"_cp)) << c.screen->ScreenUtf8();
    return Keys{key::kSpace};
  });
  ToMonth(c, 1, 2027, {key::kEnter});
  c.ThenKeys({key::kF4});
  c.ThenKeys({key::kEnter});
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Расчет выполнен: 1 карточек, 1 проводок"_cp)) << c.screen->ScreenUtf8();
    return Keys{key::kSpace};
  });
  c.Then([&] { return kLeave; });
  Run(c);
  EXPECT_TRUE(ReadWhole(Month("2026.12/oborot.dbf")).rows.empty()) << "nothing in the first month";
  EXPECT_EQ(ReadWhole(Month("2026.12/velt.dbf")).Num(0, "MONTHS"), 0);
  EXPECT_EQ(ReadWhole(Month("2027.01/velt.dbf")).Num(0, "MONTHS"), 1);
  const Table jan = ReadWhole(Month("2027.01/oborot.dbf"));
  ASSERT_EQ(jan.rows.size(), 1u);
  EXPECT_NEAR(jan.Num(0, "SUMMA"), 1200, 0.001);  // 120 000.00 x 12% / 12
}

}  // namespace
}  // namespace velt::month_test

namespace velt::month_test {
namespace {

// A month named by the date but never made (F8, another month, "Нет"): the
// next start offers the latest month made before it. Да opens it, with the
// date set back to it, and F4 there calculates; Нет makes the bare month, in
// which F4 says that there is no computation table.
TEST_F(SwitchTest, TheNextStartAfterNoOffersTheMonthThatHasTheData) {
  struct Case {
    const char* what;
    bool empty_directory;  // left by an earlier start that made it bare
  };
  for (const Case k : {Case{"no directory", false}, Case{"an empty directory", true}}) {
    SCOPED_TRACE(k.what);
    {
      Copy c;
      ToMonth(c, 1, 2027, {key::kRight, key::kEnter});
      c.ThenKeys({key::kSpace});
      c.Then([&] { return kLeave; });
      Run(c);
    }
    ASSERT_EQ(StoredDate(), Date::FromYmd(2027, 1, 1));
    if (k.empty_directory) stdfs::create_directory(dir / "2027.01");
    Copy c;
    c.Then([&] {
      EXPECT_TRUE(ScreenHas(c, "Месяц ЯHВАРЬ 2027 не создан. Открыть ДЕКАБРЬ 2026?"_cp))
          << c.screen->ScreenUtf8();
      return Keys{key::kEnter};
    });
    c.Then([&] {
      EXPECT_TRUE(RowHas(c, 0, "ДЕКАБРЬ 2026г."_cp)) << c.Text(0, 0, 80);
      EXPECT_EQ(c.ctx->vars().Find("BAL_PATH")->str(), Month("2026.12"));
      EXPECT_TRUE(ScreenHas(c, "Здание механического цеха"_cp));
      return Keys{key::kF4, key::kEnter};
    });
    c.Then([&] {
      EXPECT_TRUE(ScreenHas(c, "Расчет выполнен: 1 карточек"_cp)) << c.screen->ScreenUtf8();
      return Keys{key::kSpace};
    });
    c.Then([&] { return kLeave; });
    Run(c);
    EXPECT_EQ(StoredDate(), Date::FromYmd(2026, 12, 1));
  }
  SetConfig("T_DATE", Value::DateV(Date::FromYmd(2027, 1, 1)));
  Copy c;
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "Месяц ЯHВАРЬ 2027 не создан. Открыть ДЕКАБРЬ 2026?"_cp));
    return Keys{key::kRight, key::kEnter};  // Нет
  });
  c.ThenKeys({key::kF4, key::kEnter});
  c.Then([&] {
    EXPECT_EQ(c.ctx->vars().Find("BAL_PATH")->str(), Month("2027.01"));
    EXPECT_TRUE(ScreenHas(c, "В месяце нет таблицы расчетов (come.vlt)"_cp)) << c.screen->ScreenUtf8();
    return Keys{key::kSpace};
  });
  c.Then([&] { return kLeave; });
  Run(c);
  EXPECT_EQ(StoredDate(), Date::FromYmd(2027, 1, 1));
}

// The same date asked again later: F8 and Esc on a date whose month is not
// the open one offers the switch again.
TEST_F(SwitchTest, F8OnADateLeftOnAnotherMonthOffersTheSwitchAgain) {
  Copy c;
  ToMonth(c, 1, 2027, {key::kRight, key::kEnter});
  c.ThenKeys({key::kSpace});
  c.ThenKeys({key::kF8});
  c.ThenKeys({key::kEsc});  // the box left with the date as it is
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, kQuestion));
    return Keys{key::kEnter};  // Да
  });
  ThenPastTheCheck(c);
  c.Then([&] {
    EXPECT_EQ(c.ctx->vars().Find("BAL_PATH")->str(), Month("2027.01"));
    return kLeave;
  });
  Run(c);
  EXPECT_TRUE(stdfs::exists(dir / "2027.01" / "come.vlt"));
}

// The journal's indexes after a switch: those whose keys no carry-over
// formula writes come along kept up to date, the others are built again;
// every one agrees with the new month's table at its next open (nothing
// rebuilt there) and walks every record in key order.
TEST_F(SwitchTest, TheJournalIndexesMatchTheNewMonthKeptOrBuiltAgain) {
  struct Case {
    const char* what;
    std::vector<std::tuple<std::string, double, double, std::string>> formulas;  // empty: standard
    std::set<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"standard", {}, {"veltnum.ntx", "veltname.ntx", "veltdiv.ntx", "veltkind.ntx"}},
      {"division and species written",
       {{"DIVISION", 0, 0, "division+1"}, {"SPECIES", 0, 0, "10-species"}, {"KREDIT", 20, 2, "kredit+summa"}},
       {"veltnum.ntx", "veltname.ntx"}},
      {"number written", {{"NUMBER", 0, 0, "10000-number"}}, {"veltname.ntx"}},
  };
  const stdfs::path start = dir.string() + ".start";
  stdfs::remove_all(start);
  stdfs::copy(dir, start, stdfs::copy_options::recursive);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (const auto& e : stdfs::directory_iterator(dir)) stdfs::remove_all(e.path());
    for (const auto& e : stdfs::directory_iterator(start))
      stdfs::copy(e.path(), dir / e.path().filename(), stdfs::copy_options::recursive);
    if (!k.formulas.empty()) SetFormulas(k.formulas);
    Append(Month("2026.12/oborot.dbf"),
           {{{"NUMBER", Value::Int(1001)}, {"DEBET", Value::Int(20)}, {"KREDIT", Value::Int(2)}, {"SUMMA", Value::Num(100, 2)}}});
    std::set<std::string> kept;
    {
      Copy c;
      ToMonth(c, 1, 2027, {key::kEnter});
      c.Then([&] { return kLeave; });
      Run(c);
      for (const std::string& n : c.ctx->State<CarryOverPaths>().kept_indexes) kept.insert(n);
    }
    EXPECT_EQ(kept, k.kept);

    Context ctx(std::make_unique<HeadlessBackend>());
    std::vector<std::string> rebuilt;
    ExpressionHooks hooks = ctx.areas().hooks();
    hooks.index_rebuild = [&](const std::string& path, bool done) {
      if (!done) rebuilt.push_back(path);
    };
    ctx.areas().set_hooks(hooks);
    WorkArea& a = ctx.areas().area(1);
    ASSERT_TRUE(a.Use(Month("2027.01/velt.dbf")).ok());
    const std::vector<std::pair<std::string, std::string>> orders = {
        {"veltnum.ntx", "NUMBER"}, {"veltname.ntx", "NAME"},
        {"veltdiv.ntx", "str(DIVISION)+str(NUMBER)"}, {"veltkind.ntx", "str(SPECIES)+str(NUMBER)"}};
    for (const auto& [ntx, key] : orders)
      ASSERT_TRUE(a.OpenIndex(Month("2027.01/" + ntx), key).ok()) << ntx;
    EXPECT_TRUE(rebuilt.empty()) << rebuilt.front();
    for (std::size_t i = 0; i < orders.size(); ++i) {
      SCOPED_TRACE(orders[i].first);
      ASSERT_TRUE(a.SetOrder(static_cast<int>(i) + 1).ok());
      KeyFn key = ctx.eval().KeyOf(orders[i].second, 1);
      std::set<uint32_t> seen;
      Value last;
      bool first = true;
      ASSERT_TRUE(a.GoTop().ok());
      for (; !a.Eof(); a.Skip(1)) {
        const Value v = key();
        if (!first) {
          EXPECT_TRUE(v.is_num() ? last.num() <= v.num() : last.str() <= v.str())
              << "record " << a.RecNo() << " out of order";
        }
        last = v;
        first = false;
        seen.insert(a.RecNo());
      }
      EXPECT_EQ(seen.size(), a.RecCount());
    }
  }
  stdfs::remove_all(start);
}

// F4 in a month that has assets but no computation table says so.
TEST_F(SwitchTest, F4WithoutAComputationTableSaysSo) {
  stdfs::remove(dir / "2026.12" / "come.vlt");
  Copy c;
  c.ThenKeys({key::kF4, key::kEnter});
  c.Then([&] {
    EXPECT_TRUE(ScreenHas(c, "В месяце нет таблицы расчетов (come.vlt)"_cp)) << c.screen->ScreenUtf8();
    return Keys{key::kSpace};
  });
  c.Then([&] { return kLeave; });
  Run(c);
  EXPECT_TRUE(ReadWhole(Month("2026.12/oborot.dbf")).rows.empty());
}

}  // namespace
}  // namespace velt::month_test
