// Times the monthly calculation over N marked assets with three posting
// formulas each (into an empty postings table, then again into the full one)
// and the summary totals over the same register.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formula/formula_engine.h"
#include "formula/formula_functions.h"
#include "periods/raschet.h"
#include "periods/summavelt.h"
#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"
#include "ui/format/value_format.h"

using namespace velt;

namespace {

// Ends the process with status 1 at the first failed Status, so the set-up steps below can follow
// one another without checks of their own.
void Must(const Status& s) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s %s\n", s.info().description.c_str(), s.info().filename.c_str());
    std::exit(1);
  }
}

FieldDesc N(std::string n, int w, int d = 0) { return {std::move(n), FieldType::kNumeric, w, d}; }
FieldDesc C(std::string n, int w) { return {std::move(n), FieldType::kChar, w, 0}; }

// CPU time of the whole process, every thread's.
double CpuSeconds() {
  // User and system time are added, so time the kernel spends on file reads counts too; the
  // microsecond parts are summed before the division.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A steady clock never goes back, so an adjustment of the system time during a run cannot distort
// an interval.
double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/velt_periods_bench_XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);

  Context ctx(std::make_unique<HeadlessBackend>());
  ctx.areas().set_working_dir(dir.string());
  RegisterFormatFunctions(ctx.functions());
  FormulaEngine formula(ctx);
  RecordingFormulaErrorSink sink;
  formula.set_error_sink(&sink);
  RegisterFormulaFunctions(ctx, formula);
  formula.INITFORMUL();
  Variables& v = ctx.vars();
  // These four names must match the tables and indexes created below in the working directory.
  v.SetPublic("RASHETDIC", Value::Char("species.dic"));
  v.SetPublic("RASHETNTX", Value::Char("species.ntx"));
  v.SetPublic("OBORDBF", Value::Char("oborot.dbf"));
  v.SetPublic("OBORNTX", Value::Char("oborot.ntx"));

  WorkAreas& a = ctx.areas();
  // The Put calls further down address fields by zero-based position in these lists, so moving a
  // field here means renumbering them.
  Must(a.Create("config.vlt", {N("DEBET", 3), N("KREDIT", 3), N("FORMAT", 14, 2)}));
  Must(a.Create("velt.dbf", {N("NUMBER", 7), N("DIVISION", 3), N("SPECIES", 3), C("NAME", 40),
                             N("DEBET", 14, 2), N("KREDIT", 14, 2), N("NORMA", 6, 2)}));
  Must(a.Create("come.vlt", {C("NAME", 10), N("DEBET", 3), N("KREDIT", 3), C("SUMMA", 200)}));
  Must(a.Create("oborot.dbf", {N("NUMBER", 7), N("DEBET", 3), N("KREDIT", 3), N("SUMMA", 14, 2)}));
  Must(a.Create("species.dic", {N("D1", 3), C("D2", 30), N("DEBET", 3), N("KREDIT", 3)}));
  Must(a.Create("balans.dic", {N("D1", 3), C("D2", 40)}));

  // Area 8 serves one table after another while the dictionaries are filled; w stays bound to it
  // throughout.
  a.Select(8);
  WorkArea& w = a.current();
  Must(w.Use("species.dic"));
  // Species s gets debit account 20 + s and credit account 2: species 3 has 23 and 2.
  for (int s = 1; s <= 5; ++s) {
    Must(w.AppendBlank());
    Must(w.Put(0, Value::Num(s, 3, 0)));
    Must(w.Put(2, Value::Num(20 + s, 3, 0)));
    Must(w.Put(3, Value::Num(2, 3, 0)));
  }
  Must(w.CreateIndex("species.ntx", "D1", [&w] { return w.Get(0); }));
  Must(w.Use("balans.dic"));
  // Contains every account used by the species, the formulas and the config record, such as 21 to
  // 25, 44 and 83.
  for (int acc : {1, 2, 8, 20, 21, 22, 23, 24, 25, 26, 44, 47, 83, 88}) {
    Must(w.AppendBlank());
    Must(w.Put(0, Value::Num(acc, 3, 0)));
  }
  Must(w.CreateIndex("balans.ntx", "D1", [&w] { return w.Get(0); }));
  Must(w.Use("come.vlt"));
  // Each row is debit account, credit account and formula text. For asset 1 the last formula gives
  // 6 * 2 + 2 = 14; its smallest result is 5 * 2 + 1 = 11, so it is never 0.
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
  // The index is built while the table is still empty. The 8 passed to KeyOf is the area where
  // oborot.dbf is open, and both copies of the key text must stay the same.
  Must(w.CreateIndex("oborot.ntx", "str(NUMBER)+str(DEBET)+str(KREDIT)",
                     ctx.eval().KeyOf("str(NUMBER)+str(DEBET)+str(KREDIT)", 8)));
  w.Close();

  a.Select(9);
  Must(a.current().Use("config.vlt"));
  Must(a.current().AppendBlank());
  Must(a.current().Put(0, Value::Num(1, 3, 0)));
  Must(a.current().Put(1, Value::Num(2, 3, 0)));

  a.Select(1);
  WorkArea& assets = a.current();
  Must(assets.Use("velt.dbf"));
  // Values are derived from i, so every run sees the same data: asset 1 gets species 2, cost
  // 1037.25 and norm 6. Species stays within 1 to 5, the codes put in species.dic.
  for (int i = 1; i <= n; ++i) {
    Must(assets.AppendBlank());
    Must(assets.Put(0, Value::Num(i, 6, 0)));
    Must(assets.Put(2, Value::Num(1 + i % 5, 3, 0)));
    Must(assets.Put(4, Value::Num(1000 + (i % 977) * 37.25, 14, 2)));
    Must(assets.Put(6, Value::Num(5 + i % 20, 6, 2)));
    Must(assets.Delete());  // the selection mark
  }
  // Equals the number of records marked in the loop above.
  v.SetPublic("MARK", Value::Int(n));
  // The appends leave the last record current, so the area goes back to the first before the
  // calculation.
  Must(assets.GoTop());

  auto t0 = std::chrono::steady_clock::now();
  RunCalculation(ctx);
  double first = Seconds(t0);
  // Nothing is reset in between: this run meets the postings made by the first one.
  t0 = std::chrono::steady_clock::now();
  RunCalculation(ctx);
  double again = Seconds(t0);

  // F3 side by side with cat reading the same two tables, alternating, so
  // that both see the page cache alike; medians of five.
  RegisterTotals totals;
  const std::string cat = "cat '" + (dir / "velt.dbf").string() + "' '" +
                          (dir / "oborot.dbf").string() + "' > /dev/null";
  std::vector<double> sums, cats, cpus;
  for (int round = 0; round < 5; ++round) {
    // A fresh struct each round keeps the figures printed at the end those of the last round
    // alone.
    totals = RegisterTotals{};
    const double cpu0 = CpuSeconds();
    t0 = std::chrono::steady_clock::now();
    ComputeTotals(ctx, &totals);
    sums.push_back(Seconds(t0));
    cpus.push_back(CpuSeconds() - cpu0);  // the helper threads' too
    t0 = std::chrono::steady_clock::now();
    // The time includes starting a shell and cat, which weighs more when n is small.
    if (std::system(cat.c_str()) != 0) {
      std::fprintf(stderr, "bench: %s failed\n", cat.c_str());
      return 1;
    }
    cats.push_back(Seconds(t0));
  }
  std::sort(sums.begin(), sums.end());
  std::sort(cats.begin(), cats.end());
  std::sort(cpus.begin(), cpus.end());
  // Index 2 is the middle of five sorted values. The lists are sorted separately, so the wall and
  // CPU medians may come from different rounds.
  const double sum = sums[2], cat_time = cats[2], sum_cpu = cpus[2];

  a.Select(8);
  Must(a.current().Use("oborot.dbf"));
  unsigned postings = a.current().RecCount();
  a.current().Close();

  // Every asset gets its three postings (no formula gives 0 on this data).
  if (postings != static_cast<unsigned>(3 * n)) {
    std::fprintf(stderr, "bench: %u postings for %d assets, expected %d\n", postings, n, 3 * n);
    return 1;
  }
  std::printf("assets: %d, postings: %u\n", n, postings);
  // Goals: no slower than sqlite3 posting the same rows (bench/periods/run.sh
  // runs it side by side), and <= 2.5 s into the empty table at 1,000,000.
  std::printf("RASCHET into an empty postings table: %.3f s (goal: <= sqlite3; 1M <= 2.5 s)\n",
              first);
  std::printf("RASCHET again into the full table:    %.3f s (goal: <= sqlite3)\n", again);
  std::printf("SUMMAVELT totals:                     %.3f s (goal < 1 s)\n", sum);
  std::printf("SUMMAVELT CPU time:                   %.3f s\n", sum_cpu);
  std::printf("cat of the two tables:                %.3f s\n", cat_time);
  std::printf("charged %.2f, receipts %.2f\n", totals.charged, totals.receipts);
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing, and the result is ignored
  // because the measurements are already printed.
  std::filesystem::remove_all(dir, ec);
  return 0;
}
