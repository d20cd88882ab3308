// Times the month check over N assets with three postings each (100,000 and
// 300,000 by default), and the history of one asset over M month
// directories (240 by default) of 1,000 assets and 3,000 postings each.
// Prints the medians of five runs; bench/check/run.sh reports them.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/period.h"
#include "formula/formula_engine.h"
#include "formula/formula_functions.h"
#include "periods/asset_history.h"
#include "periods/month_check.h"
#include "periods/raschet.h"
#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"
#include "ui/format/value_format.h"

using namespace velt;
namespace stdfs = std::filesystem;

namespace {

// Ends the process at the first failed table operation, so no figure is taken from half-written
// tables.
void Must(const Status& s) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s %s\n", s.info().description.c_str(), s.info().filename.c_str());
    std::exit(1);
  }
}

// Shorthands for numeric and character fields. The order of the fields in a Create call gives the
// numbers that Put uses below, so a field inserted in a list shifts the Put calls after it.
FieldDesc N(std::string n, int w, int d = 0) { return {std::move(n), FieldType::kNumeric, w, d}; }
FieldDesc C(std::string n, int w) { return {std::move(n), FieldType::kChar, w, 0}; }

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy, so the caller's order of runs is kept. `v` must not be empty. Of five runs it
// returns the third smallest; of an even number, the upper of the two in the middle.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

const std::vector<FieldDesc> kAssetFields = {
    N("NUMBER", 7),     C("NAME", 40),      N("DIVISION", 3),  N("SPECIES", 3),
    {"DATE_IN", FieldType::kDate, 8, 0}, {"IN_SERVICE", FieldType::kLogical, 1, 0},
    N("DEBET", 14, 2),  N("KREDIT", 14, 2), N("SALDO", 14, 2), N("NORMA", 6, 2),
    N("MONTHS", 4)};

// The asset table of `n` cards in `path`, each in service since a month
// that agrees with its MONTHS in December 2026.
void WriteAssets(WorkAreas& areas, const std::string& path, int n) {
  Must(areas.Create(path, kAssetFields));
  WorkArea& a = areas.area(8);
  Must(a.Use(path));
  for (int i = 1; i <= n; ++i) {
    const int months = 1 + i % 100;
    // Counts months from year 0 so that the subtraction crosses years by itself. For i = 1, months
    // is 2 and ym is 24321, which is year 2026 and month 10: October 2026. For i = 99, months is
    // 100 and the result is August 2018.
    const int ym = 2026 * 12 + 11 - months;  // December 2026, 0-based month
    Must(a.AppendBlank());
    Must(a.Put(0, Value::Num(i, 7, 0)));
    Must(a.Put(1, Value::Char("ASSET " + std::to_string(i))));
    Must(a.Put(2, Value::Num(1 + i % 7, 3, 0)));
    Must(a.Put(3, Value::Num(1 + i % 5, 3, 0)));
    // The day runs from 1 to 28, so it exists in every month, February included.
    Must(a.Put(4, Value::DateV(Date::FromYmd(ym / 12, ym % 12 + 1, 1 + i % 28))));
    Must(a.Put(5, Value::Bool(true)));
    const double debet = 100000 + (i % 977) * 37.25;
    Must(a.Put(6, Value::Num(debet, 14, 2)));
    // KREDIT, field 7, is left blank, so the balance equals DEBET.
    Must(a.Put(8, Value::Num(debet, 14, 2)));
    Must(a.Put(9, Value::Num(5 + i % 20, 6, 2)));
    Must(a.Put(10, Value::Num(months, 4, 0)));
  }
  a.Close();
}

void SetUpContext(Context& ctx, const std::string& dir) {
  // Relative table names used later, such as "velt.dbf", are meant to resolve inside `dir`, the
  // directory that is removed at the end.
  ctx.areas().set_working_dir(dir);
  RegisterFormatFunctions(ctx.functions());
  Variables& v = ctx.vars();
  v.SetPublic("RASHETDIC", Value::Char("species.dic"));
  v.SetPublic("RASHETNTX", Value::Char("species.ntx"));
  v.SetPublic("OBORDBF", Value::Char("oborot.dbf"));
  v.SetPublic("OBORNTX", Value::Char("oborot.ntx"));
  v.SetPublic("MAINDBF", Value::Char("velt.dbf"));
  v.SetPublic("CUR_PATH", Value::Char(dir));
  v.SetPublic("BAL_PATH", Value::Char(dir + "/2026.12"));
}

// Builds a small installation of `n` assets in a temporary directory, lets the program's own
// calculation write the postings, then times CheckMonth alone. Returns the median in seconds.
double TimeCheck(int n) {
  char tmpl[] = "/tmp/velt_check_bench_XXXXXX";
  const stdfs::path dir = mkdtemp(tmpl);
  Context ctx(std::make_unique<HeadlessBackend>());
  SetUpContext(ctx, dir.string());
  FormulaEngine formula(ctx);
  RecordingFormulaErrorSink sink;
  formula.set_error_sink(&sink);
  RegisterFormulaFunctions(ctx, formula);
  formula.INITFORMUL();

  WorkAreas& a = ctx.areas();
  Must(a.Create("config.vlt", {N("DEBET", 3), N("KREDIT", 3), N("FORMAT", 14, 2)}));
  Must(a.Create("come.vlt", {C("NAME", 10), N("DEBET", 3), N("KREDIT", 3), C("SUMMA", 200)}));
  Must(a.Create("oborot.dbf", {N("NUMBER", 7), N("DEBET", 3), N("KREDIT", 3), N("SUMMA", 14, 2)}));
  Must(a.Create("species.dic", {N("D1", 3), C("D2", 30), N("DEBET", 3), N("KREDIT", 3)}));
  Must(a.Create("balans.dic", {N("D1", 3), C("D2", 40)}));
  WriteAssets(a, "velt.dbf", n);
  WorkArea& w = a.area(8);
  Must(w.Use("species.dic"));
  // Codes 1 to 5 cover what WriteAssets puts in SPECIES. Species 1 carries debit account 21,
  // species 5 account 25, and each has credit account 2.
  for (int s = 1; s <= 5; ++s) {
    Must(w.AppendBlank());
    Must(w.Put(0, Value::Num(s, 3, 0)));
    Must(w.Put(2, Value::Num(20 + s, 3, 0)));
    Must(w.Put(3, Value::Num(2, 3, 0)));
  }
  Must(w.CreateIndex("species.ntx", "D1", [&w] { return w.Get(0); }));
  Must(w.Use("balans.dic"));
  // The list includes every account named in this setup: 21 to 25 from the species, 44 and 83 from
  // the formulas, and the credits 1 and 2. An account added to either place belongs here too.
  for (int acc : {1, 2, 8, 20, 21, 22, 23, 24, 25, 26, 44, 47, 83, 88}) {
    Must(w.AppendBlank());
    Must(w.Put(0, Value::Num(acc, 3, 0)));
  }
  // The card looks DIVISION and SPECIES up, as the standard card does.
  Must(a.Create("division.dic", {N("D1", 3), C("D2", 30)}));
  Must(w.Use("division.dic"));
  // Seven entries match the 1 + i % 7 that WriteAssets puts in DIVISION.
  for (int d = 1; d <= 7; ++d) {
    Must(w.AppendBlank());
    Must(w.Put(0, Value::Num(d, 3, 0)));
  }
  // Publishes a list of strings as an array variable. The four arrays below are parallel: the same
  // position in each gives the field, its title, its dictionary and the code column, so they must
  // keep equal lengths.
  auto array = [&](const char* name, std::vector<std::string> items) {
    Value v = Value::NewArray(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) v.array()->items[i] = Value::Char(items[i]);
    ctx.vars().SetPublic(name, v);
  };
  array("ACCO_FLD", {"DIVISION", "SPECIES"});
  array("ACCO_NAM", {"Division", "Species"});
  array("ACCO_DBF", {"division.dic", "species.dic"});
  array("ACCO_COD", {"D1", "D1"});
  Must(w.Use("come.vlt"));
  // Each row is debit, credit and formula text, stored in fields 1 to 3 of come.vlt; NAME stays
  // blank. The count of 3 * n postings printed below rests on there being three rows.
  const char* formulas[][3] = {{"0", "0", "a = inr(debet * norma / 12); iif(a, 0, a / 100)"},
                               {"44", "2", "inr(debet * 0.1) / 100"},
                               {"83", "1", "norma * 2 + species"}};
  for (auto& f : formulas) {
    Must(w.AppendBlank());
    Must(w.Put(1, Value::Num(std::atoi(f[0]), 3, 0)));
    Must(w.Put(2, Value::Num(std::atoi(f[1]), 3, 0)));
    Must(w.Put(3, Value::Char(f[2])));
  }
  Must(w.Use("oborot.dbf"));
  // The index is made while the table is still empty. The 8 passed to KeyOf is the number of the
  // area behind `w`, where oborot.dbf is open and the fields of the key are found.
  Must(w.CreateIndex("oborot.ntx", "str(NUMBER)+str(DEBET)+str(KREDIT)",
                     ctx.eval().KeyOf("str(NUMBER)+str(DEBET)+str(KREDIT)", 8)));
  w.Close();
  // The configuration stays open in area 9 and the assets in area 1 for the calculation and the
  // check; area 8 served only for the setup and is closed by now.
  a.Select(9);
  Must(a.current().Use("config.vlt"));
  Must(a.current().AppendBlank());
  Must(a.current().Put(0, Value::Num(1, 3, 0)));
  Must(a.current().Put(1, Value::Num(2, 3, 0)));

  // The journal: by inventory number, every card calculated (marked, F4,
  // the marks taken off again).
  a.Select(1);
  WorkArea& assets = a.current();
  Must(assets.Use("velt.dbf"));
  // A mark is the deletion flag of the record, and MARK holds how many are set. The two are
  // changed together: n while every card is marked, 0 once all are recalled.
  for (Must(assets.GoTop()); !assets.Eof(); Must(assets.Skip(1))) Must(assets.Delete());
  ctx.vars().SetPublic("MARK", Value::Int(n));
  RunCalculation(ctx);
  for (Must(assets.GoTop()); !assets.Eof(); Must(assets.Skip(1))) Must(assets.Recall());
  ctx.vars().SetPublic("MARK", Value::Int(0));
  // Created after the calculation, so that the loops above walk the table in record order.
  Must(assets.CreateIndex("veltnum.ntx", "NUMBER", [&assets] { return assets.Get(0); }));
  Must(assets.GoTop());

  std::vector<double> runs;
  std::size_t lines = 0;
  // All five runs read the same tables, and the setup stays outside the clock. `lines` keeps the
  // count of the last run.
  for (int r = 0; r < 5; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    lines = CheckMonth(ctx).size();
    runs.push_back(Seconds(t0));
  }
  std::printf("month check of %d assets, %d postings: %.3f s, %zu lines (goal < 0.3 s)\n", n, 3 * n,
              Median(runs), lines);
  // The tables are closed before their directory is removed. With the error code passed, a failed
  // removal does not throw and the figure is still returned.
  a.CloseAll();
  std::error_code ec;
  stdfs::remove_all(dir, ec);
  return Median(runs);
}

// Writes one model month, copies it under the name of each month, and times LoadAssetHistory for
// one asset. `months` must be at least 1, as the journal is opened from 2026.12, the first copy
// made.
double TimeHistory(int months) {
  char tmpl[] = "/tmp/velt_history_bench_XXXXXX";
  const stdfs::path dir = mkdtemp(tmpl);
  {
    // These work areas live only in this block, so they are gone before the Context below opens
    // the copies.
    WorkAreas areas;
    const std::string first = (dir / "model").string();
    stdfs::create_directory(first);
    WriteAssets(areas, first + "/velt.dbf", 1000);
    Must(areas.Create(first + "/oborot.dbf",
                      {N("NUMBER", 7), N("DEBET", 3), N("KREDIT", 3), N("SUMMA", 14, 2)}));
    WorkArea& o = areas.area(8);
    Must(o.Use(first + "/oborot.dbf"));
    for (int i = 1; i <= 1000; ++i)
      for (int acc : {20, 44, 83}) {
        Must(o.AppendBlank());
        Must(o.Put(0, Value::Num(i, 7, 0)));
        Must(o.Put(1, Value::Num(acc, 3, 0)));
        // The account pairs 44/2 and 83/1 are those of the formulas in TimeCheck; 20 is posted
        // against 2.
        Must(o.Put(2, Value::Num(acc == 83 ? 1 : 2, 3, 0)));
        Must(o.Put(3, Value::Num(i * 0.5, 14, 2)));
      }
    o.Close();
    int y = 2026, m = 12;
    // Goes back from December 2026: 12 months reach January 2026, 240 reach January 2007. Month 0
    // turns into December of the year before.
    for (int k = 0; k < months; ++k) {
      stdfs::copy(first, dir / PeriodName(Date::FromYmd(y, m, 1)));
      if (--m == 0) m = 12, --y;
    }
    // Leaves only month directories under `dir` before the history is read.
    stdfs::remove_all(first);
  }
  Context ctx(std::make_unique<HeadlessBackend>());
  SetUpContext(ctx, dir.string());
  WorkAreas& a = ctx.areas();
  Must(a.Create("config.vlt", {N("DEBET", 3), N("KREDIT", 3)}));
  a.Select(9);
  Must(a.current().Use("config.vlt"));
  Must(a.current().AppendBlank());
  Must(a.current().Put(1, Value::Num(2, 3, 0)));
  a.Select(1);
  Must(a.current().Use((dir / "2026.12" / "velt.dbf").string()));
  // Record 500 is asset 500, in the middle of the 1000. The history is loaded for the card the
  // journal stands on.
  Must(a.current().Goto(500));
  std::vector<double> runs;
  std::size_t found = 0;
  for (int r = 0; r < 5; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    found = LoadAssetHistory(ctx).months.size();
    runs.push_back(Seconds(t0));
  }
  // The number of months found is printed beside the number written, so a history that missed some
  // directories shows in the output.
  std::printf("history of one asset over %d months (1000 assets, 3000 postings each): %.4f s, "
              "%zu months (goal < 0.05 s)\n",
              months, Median(runs), found);
  a.CloseAll();
  std::error_code ec;
  stdfs::remove_all(dir, ec);
  return Median(runs);
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments go by position: to set the months, the number of assets has to be given first.
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int months = argc > 2 ? std::atoi(argv[2]) : 240;
  // The check finishes and removes its directory before the history starts, so the two do not
  // share tables.
  const double check = TimeCheck(n);
  const double history = TimeHistory(months);
  // For run.sh: the two figures on one line.
  std::printf("figures: %.4f %.4f\n", check, history);
  // The goals are only printed: a slow run still ends with 0, and a failed table operation ends
  // with 1 through Must.
  return 0;
}
