// Times each printed report over the standard installation grown to N assets
// (the installation's own templates, dictionaries and computation table; the
// month's postings made by the monthly calculation first), printed to a file
// as VELT_LPT1 set to a path does. Medians of three runs, reported against
// the time of the month's calculation over the same register.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_program.h"
#include "periods/raschet.h"
#include "reports/grouped_reports.h"
#include "reports/journal_orders.h"
#include "reports/print_menu.h"
#include "runtime/console/key_codes.h"
#include "runtime/console/printer.h"
#include "runtime/expr/context.h"

using namespace velt;
using bench_support::Installation;
using bench_support::Must;
using bench_support::Program;

namespace {

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}


}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  Installation inst("velt_reports_bench");
  const std::string& period = inst.period;
  {
    WorkAreas areas;
    WorkArea& a = areas.area(1);
    Must(a.Use(period + "/velt.dbf"));
    for (int i = 1; i <= n; ++i) {
      Must(a.AppendBlank());
      Must(a.Put(a.FieldIndex("NUMBER"), Value::Num(i, 6, 0)));
      Must(a.Put(a.FieldIndex("NAME"), Value::Char("Объект " + std::to_string(i))));
      Must(a.Put(a.FieldIndex("DIVISION"), Value::Num(1 + i % 6, 3, 0)));
      Must(a.Put(a.FieldIndex("SPECIES"), Value::Num(1 + i % 8, 3, 0)));
      double cost = 10000 + (i % 977) * 1137.25;
      double wear = cost * (i % 10) / 20;
      Must(a.Put(a.FieldIndex("NORMA"), Value::Num(5 + i % 20, 5, 2)));
      Must(a.Put(a.FieldIndex("DEBET"), Value::Num(cost, 14, 2)));
      Must(a.Put(a.FieldIndex("KREDIT"), Value::Num(wear, 14, 2)));
      Must(a.Put(a.FieldIndex("SALDO"), Value::Num(cost - wear, 14, 2)));
      // In service for a while: the computation table charges nothing in
      // the month an asset is put into service.
      if (a.FieldIndex("MONTHS") >= 0) Must(a.Put(a.FieldIndex("MONTHS"), Value::Num(12 + i % 100, 4, 0)));
      // In service and charged by the norm, where the table has these fields.
      if (a.FieldIndex("IN_SERVICE") >= 0) Must(a.Put(a.FieldIndex("IN_SERVICE"), Value::Bool(true)));
      if (a.FieldIndex("METHOD") >= 0) Must(a.Put(a.FieldIndex("METHOD"), Value::Num(1, 1, 0)));
      Must(a.Delete());  // marked for the calculation
    }
    a.Close();
  }

  const std::string out = inst.root + "/printer.prn";
  Program program(inst, [&](Program& p) {
    p.screen->set_on_exhausted([] { return key::kEnter; });  // by division, Да
    p.ctx->console().printer().SetPort(std::make_unique<PrinterPort>(out));
  });
  Context& ctx = *program.ctx;
  ctx.areas().Select(1);
  ctx.vars().Assign("MARK", Value::Int(n));

  auto t0 = std::chrono::steady_clock::now();
  RunCalculation(ctx);
  const double calc = Seconds(t0);
  uint32_t postings = 0;
  {
    WorkArea& t = ctx.areas().area(8);
    Must(t.Use("oborot.dbf"));
    postings = t.RecCount();
    t.Close();
  }
  if (postings == 0) {
    std::fprintf(stderr, "the calculation posted nothing\n");
    return 1;
  }
  ctx.areas().Select(1);
  ctx.vars().Assign("MARK", Value::Int(0));  // the card print: one card

  struct Report {
    const char* name;
    // Returns the length of a text built for the editor (0: it printed).
    std::function<std::size_t(Context&)> run;
  };
  auto printing = [](void (*fn)(Context&)) {
    return [fn](Context& c) -> std::size_t {
      fn(c);
      return 0;
    };
  };
  const Report reports[] = {
      {"VELTLPT1  asset register", printing(VELTLPT1)},
      {"OBORBLPT1 book value turnover", printing(OBORBLPT1)},
      {"OBORALPT1 depreciation turnover", printing(OBORALPT1)},
      {"OPISJLPT1 inventory list", printing(OPISJLPT1)},
      {"ORDER1LPT1 journal order 01", [](Context& c) { return BuildJournalOrder(c, false).size(); }},
      {"ORDER2LPT1 journal order 02", [](Context& c) { return BuildJournalOrder(c, true).size(); }},
  };
  std::printf("assets: %d, postings: %u; monthly calculation (RASCHET): %.3f s\n", n, postings, calc);
  for (const Report& r : reports) {
    std::vector<double> times, cpu;
    std::uintmax_t bytes = 0;
    for (int run = 0; run < 3; ++run) {
      std::filesystem::remove(out);
      t0 = std::chrono::steady_clock::now();
      const std::clock_t c0 = std::clock();
      const std::size_t built = r.run(ctx);
      times.push_back(Seconds(t0));
      cpu.push_back(static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC);
      ctx.console().printer().EndJob();
      bytes = std::filesystem::exists(out) ? std::filesystem::file_size(out) : built;
    }
    if (bytes == 0) {
      std::fprintf(stderr, "%s produced nothing\n", r.name);
      return 1;
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-34s %.3f s (goal < 2 s; CPU %.3f s), %.2f x the calculation, %ju bytes\n",
                r.name, times[1], cpu[1], times[1] / calc, bytes);
  }
  return 0;
}
