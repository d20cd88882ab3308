// Times the month switch of N assets (100,000 by default) with the standard
// installation's carry-over formulas, every asset with a depreciation entry
// and every tenth with a receipt, and DATEARH's reading of 240 month
// directories. Medians of several runs; each run checks what it did.
// The standard installation numbers assets in six digits: past 999,999
// assets the bench widens NUMBER in its own copy of the structures (asset
// and postings table alike) and creates both tables afresh from them.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/register_all.h"
#include "core/config.h"
#include "core/memvars.h"
#include "core/period.h"
#include "core/start_up.h"
#include "formula/formula_engine.h"
#include "periods/archive_list.h"
#include "periods/month_switch.h"
#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"
#include "tools/install/installer.h"

using namespace velt;
namespace stdfs = std::filesystem;

namespace {

// Ends the process through std::exit, which skips the removal at the end of main: after a failed
// check the temporary installation stays on disk.
void Must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench: %s\n", what);
    std::exit(1);
  }
}

// Sorts its own copy, so the caller's order is kept and the same vector can be passed again. v
// must not be empty, so main needs at least one run. With an even count it takes the upper of the
// two middle values: the third of four.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Fills both tables through the one work area a. The helpers hold a by reference and so write to
// whichever table is open in it at the time; the asset rows must be finished before oborot.dbf is
// opened.
void Fill(const std::string& period, int n) {
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  Must(a.Use(period + "/velt.dbf").ok(), "open velt.dbf");
  auto put = [&](const char* f, double x) {
    int i = a.FieldIndex(f);
    // Width and decimals come from the open table, so the same code fills NUMBER with six digits
    // or, after WidenNumber, with seven.
    const FieldDesc& d = a.Field(i);
    Must(a.Put(i, Value::Num(x, d.width, d.decimals)).ok(), f);
  };
  for (int i = 1; i <= n; ++i) {
    Must(a.AppendBlank().ok(), "append");
    put("NUMBER", i);
    put("SPECIES", 1 + i % 8);
    put("NORMA", 5 + i % 20);
    put("DEBET", 10000 + (i % 977) * 37.25);
    put("KREDIT", (i % 311) * 3.5);
    // Asset 1 starts with 1 month here; the check after the switch expects 2.
    put("MONTHS", i % 40);
  }
  Must(a.Use(period + "/oborot.dbf").ok(), "open oborot.dbf");
  auto entry = [&](int number, int d, int k, double s) {
    Must(a.AppendBlank().ok(), "append");
    put("NUMBER", number);
    put("DEBET", d);
    put("KREDIT", k);
    put("SUMMA", s);
  };
  for (int i = 1; i <= n; ++i) {
    // Odd assets are debited to 20, even ones to 26, with amounts from 10 to 59. Asset 1 gets 10 +
    // 1 = 11, the ASUMMA that main expects after the switch.
    entry(i, i % 2 ? 20 : 26, 2, 10 + i % 50);
    // The receipts come on top: 100,000 assets make 110,000 postings.
    if (i % 10 == 0) entry(i, 1, 8, 500);
  }
  a.Close();
}

// NUMBER of both structure files as `width` digits; the period's (empty)
// asset and postings tables created again from them.
void WidenNumber(const std::string& dir, const std::string& period, int width) {
  // Must run before Fill: the period's tables are deleted and created anew, so rows already in
  // them would be lost.
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  for (const char* str : {"velt.str", "oborot.str"}) {
    Must(a.Use(dir + "/" + str).ok(), str);
    const int name = a.FieldIndex("FIELD_NAME"), len = a.FieldIndex("FIELD_LEN");
    bool done = false;
    // A structure file is itself a table with one row per field. The name is compared by its
    // beginning, so blanks that pad it to the column's width do not matter.
    for (a.GoTop(); !a.Eof(); a.Skip(1))
      if (a.Get(name).str().rfind("NUMBER", 0) == 0) {
        Must(a.Put(len, Value::Int(width)).ok() && a.Commit().ok(), "widen NUMBER");
        done = true;
      }
    Must(done, "NUMBER in the structure");
    a.Close();
  }
  for (const char* t : {"velt", "oborot"}) {
    const std::string table = dir + "/" + period + "/" + t;
    // Removes the memo file along with the table. Where there is none, remove just returns false.
    for (const char* ext : {".dbf", ".dbt"}) stdfs::remove(table + ext);
    Must(areas.CreateFrom(table + ".dbf", dir + "/" + t + ".str").ok(), "create from the structure");
  }
  areas.CloseAll();
}

void StartUp(Context& ctx, FormulaEngine& engine) {
  INITSETS(ctx);
  INITVARS(ctx);
  INITCOLOR(ctx, Value::Char(""));
  INITPMSG(ctx);
  engine.INITFORMUL();
  INITMENU(ctx);
  INITCONFIG(ctx);
  ctx.vars().SetPublic("CUR_PATH", Value::Char(GETDIR(ctx)));
  SetUpPeriodDirectory(ctx, true);
  CREATEDBF(ctx);
  OPENDBF(ctx);
  CREATENTX(ctx, false);
  OPENNTX(ctx);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  char tmpl[] = "/tmp/velt_month_bench_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  install::InstallOptions opt;
  opt.sources = VELT_INSTALL_SOURCES;
  opt.target = dir;
  opt.samples = false;
  install::InstallResult res;
  Must(install::Install(opt, &res).ok(), "install");
  if (n > 999999) WidenNumber(dir, res.period, 7);
  Fill(dir + "/" + res.period, n);
  Must(::chdir(dir.c_str()) == 0, "chdir");

  std::vector<double> switches;
  {
    Context ctx(std::make_unique<HeadlessBackend>());
    FormulaEngine engine(ctx);
    RegisterAll(ctx, engine);
    StartUp(ctx, engine);
    const Date dec = Date::FromYmd(2026, 12, 1), jan = Date::FromYmd(2027, 1, 1);
    for (int r = 0; r < runs; ++r) {
      auto t0 = std::chrono::steady_clock::now();
      SwitchOutcome out = SwitchMonth(ctx, dec, jan);
      switches.push_back(Since(t0));
      Must(out.ok, "the switch failed");
      // What it did: every asset carried, the new turnover empty.
      WorkAreas check;
      Must(check.area(1).Use(dir + "/2027.01/velt.dbf").ok(), "open the new month");
      Must(check.area(1).RecCount() == static_cast<uint32_t>(n), "assets carried");
      check.area(1).GoTop();
      const double months = check.area(1).GetNum(check.area(1).FieldIndex("MONTHS"));
      const double asumma = check.area(1).GetNum(check.area(1).FieldIndex("ASUMMA"));
      Must(months == 2 && asumma == 11, "carry-over of asset 1");
      Must(check.area(2).Use(dir + "/2027.01/oborot.dbf").ok() && check.area(2).RecCount() == 0,
           "the new turnover is empty");
      check.CloseAll();
      // Back to December for the next run.
      Must(StoreWorkingDate(ctx, dec), "date");
      stdfs::remove_all(dir + "/2027.01");
      for (const auto& e : stdfs::directory_iterator(dir))
        if (e.path().filename().string().rfind("replaced.", 0) == 0) stdfs::remove_all(e.path());
      OpenCurrentMonth(ctx);
    }
    ctx.areas().CloseAll();
  }

  // 240 month directories (twenty years) beside other entries.
  const std::string arch = dir + "/archive";
  stdfs::create_directory(arch);
  for (int y = 2000; y < 2020; ++y)
    for (int m = 1; m <= 12; ++m) {
      char name[16];
      std::snprintf(name, sizeof name, "%04d.%02d", y, m);
      stdfs::create_directory(arch + "/" + name);
    }
  for (const char* other : {"1TEST", "replaced.2001.01", ".new.2001.02"}) stdfs::create_directory(arch + "/" + other);
  std::vector<double> lists;
  for (int r = 0; r < 21; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    std::vector<Date> months = ArchiveMonths(arch);
    lists.push_back(Since(t0));
    Must(months.size() == 240 && months.front() == Date::FromYmd(2000, 1, 1), "240 months");
  }

  std::printf("month switch of %d assets (standard carry-over, %d runs): median %.3f s (goal at 1,000,000: <= 0.6 s, <= the sqlite3 peer)\n",
              n, runs, Median(switches));
  std::printf("DATEARH list of 240 month directories: median %.3f ms (goal < 50 ms)\n",
              Median(lists) * 1000);
  // run.sh puts the switch beside its sqlite3 peer in the closing table.
  stdfs::remove_all(dir);
  return 0;
}
