// Times velt_export's work over the standard installation grown to N assets,
// each with a posting, to a workbook and to CSV files; and a 100-page report
// printed through the print engine (MPRINTS in a print job) to a PDF
// printer. Medians of three runs; each run checks what it wrote.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_program.h"
#include "reports/print_engine.h"
#include "runtime/console/printer.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "tools/export/register_export.h"

using namespace velt;
using bench_support::Installation;
using bench_support::Must;

namespace {

// Reads the steady clock, so a change of the system time during a run cannot distort the figure.
double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}


void Fail(const std::string& what) {
  std::fprintf(stderr, "export_bench: %s\n", what.c_str());
  std::exit(1);
}

// Times three whole calls of run and takes the middle one: 2.0, 1.4 and 1.6 s give 1.6. Whatever
// the callable does besides the work itself, such as removing old output or checking the result,
// is inside the measured time.
template <typename F>
double Median(F run) {
  std::vector<double> t;
  for (int i = 0; i < 3; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    run();
    t.push_back(Seconds(t0));
  }
  std::sort(t.begin(), t.end());
  return t[1];
}

// Writes the figure twice: in words to stdout and as a row with | between its columns to results.
// The goal is only printed beside it; a slower run does not fail the bench. %.0f shows whole
// seconds, so a fractional goal would be rounded.
void Report(FILE* results, const char* measure, double seconds, double goal) {
  std::printf("%-40s %.3f s (goal < %.0f s)\n", measure, seconds, goal);
  std::fprintf(results, "%s|%.3f s|-|-|< %.0f s\n", measure, seconds, goal);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  // Opened for appending, so rows already in the file stay. Without a second argument the rows go
  // to /dev/null.
  FILE* results = std::fopen(argc > 2 ? argv[2] : "/dev/null", "a");
  Installation inst("velt_export_bench");
  const std::string &root = inst.root, &work = inst.work, &period = inst.period;
  {
    // The tables are filled in a block of their own and closed at its end, before the export reads
    // the same files.
    WorkAreas areas;
    WorkArea& a = areas.area(1);
    Must(a.Use(period + "/velt.dbf"));
    WorkArea& p = areas.area(2);
    Must(p.Use(period + "/oborot.dbf"));
    for (int i = 1; i <= n; ++i) {
      Must(a.AppendBlank());
      // The same i goes into the posting's first field below, which gives each asset exactly one
      // posting.
      Must(a.Put(a.FieldIndex("NUMBER"), Value::Num(i, 6, 0)));
      Must(a.Put(a.FieldIndex("NAME"), Value::Char(Utf8ToCp866("Объект ") + std::to_string(i))));
      Must(a.Put(a.FieldIndex("DIVISION"), Value::Num(1 + i % 6, 3, 0)));
      Must(a.Put(a.FieldIndex("SPECIES"), Value::Num(1 + i % 8, 3, 0)));
      // The day is at most 28, so the date exists in whichever month it falls.
      Must(a.Put(a.FieldIndex("DATE_IN"), Value::DateV(Date::FromYmd(2000 + i % 25, 1 + i % 12, 1 + i % 28))));
      Must(a.Put(a.FieldIndex("IN_SERVICE"), Value::Bool(i % 7 != 0)));
      // Cost runs from 10000 to 1119956, and wear is 0 to 45 % of it, so SALDO stays positive.
      // Asset 1: cost 11137.25, wear 556.8625, SALDO 10580.3875 before rounding to two decimals.
      double cost = 10000 + (i % 977) * 1137.25;
      double wear = cost * (i % 10) / 20;
      Must(a.Put(a.FieldIndex("NORMA"), Value::Num(5 + i % 20, 5, 2)));
      Must(a.Put(a.FieldIndex("DEBET"), Value::Num(cost, 14, 2)));
      Must(a.Put(a.FieldIndex("KREDIT"), Value::Num(wear, 14, 2)));
      Must(a.Put(a.FieldIndex("SALDO"), Value::Num(cost - wear, 14, 2)));
      Must(p.AppendBlank());
      // Posting fields are addressed by position, not by name: these four lines depend on the
      // column order of oborot.dbf.
      Must(p.Put(0, Value::Num(i, 6, 0)));
      Must(p.Put(1, Value::Num(20, 6, 2)));
      Must(p.Put(2, Value::Num(2, 6, 2)));
      Must(p.Put(3, Value::Num(cost * 0.01, 14, 2)));
    }
    a.Close();
    p.Close();
  }
  std::printf("assets: %d, postings: %d\n", n, n);

  const std::string xlsx = root + "/register.xlsx", csv = root + "/csv";
  auto export_to = [&](bool workbook) {
    exporter::ExportOptions eo;
    eo.work = work;
    (workbook ? eo.xlsx : eo.csv) = workbook ? xlsx : csv;
    exporter::ExportResult r;
    std::string error;
    // Clears the previous run's output, so the checks below cannot pass on an old file. remove_all
    // takes the single workbook and the CSV directory alike, and a path that does not exist yet is
    // no error.
    std::filesystem::remove_all(workbook ? xlsx : csv);
    if (!exporter::ExportRegister(eo, &r, &error)) Fail(error);
    // Rows were appended, so equality with n also requires that both tables were empty after the
    // installation.
    if (r.assets != static_cast<std::size_t>(n) || r.postings != static_cast<std::size_t>(n))
      Fail("exported " + std::to_string(r.assets) + " assets, " + std::to_string(r.postings) + " postings");
    // A floor of 20 bytes an asset: 2,000,000 bytes for 100,000 assets.
    if (workbook && std::filesystem::file_size(xlsx) < static_cast<std::uintmax_t>(n) * 20)
      Fail("the workbook is too small to hold the register");
  };
  Report(results, "export 100,000 assets to .xlsx", Median([&] { export_to(true); }), 3);
  Report(results, "export 100,000 assets to CSV", Median([&] { export_to(false); }), 3);

  // A report of 100 pages: 60 lines of 79 columns with frames, then a form feed.
  std::string page;
  for (int line = 0; line < 60; ++line)
    page += Utf8ToCp866("│ " + std::to_string(1000 + line) + " Станок токарно-винторезный  ║ 1460000.00 ║ 968300.00 ║ 491700.00 │") + "\r\n";
  // The form feed ends the page, so printing this one string 100 times gives 100 pages.
  page += "\f";
  auto backend = std::make_unique<HeadlessBackend>();
  Context ctx(std::move(backend));
  const std::string pdf = root + "/pdf/report.pdf";
  std::filesystem::create_directories(root + "/pdf");
  ctx.console().printer().SetPort(std::make_unique<PrinterPort>(pdf));
  int job = 0;
  Report(results, "print a 100-page report to PDF", Median([&] {
           {
             PrintJob pj(ctx);
             for (int k = 0; k < 100; ++k)
               if (!MPRINTS(ctx, page)) Fail("MPRINTS gave up");
           }
           // The print job's scope has closed by now, so the work of its destructor is done and
           // timed before the document is looked for. Each run expects a file of its own:
           // report-001.pdf, then 002 and 003.
           char name[64];
           std::snprintf(name, sizeof name, "/pdf/report-%03d.pdf", ++job);
           if (!std::filesystem::exists(root + name)) Fail(std::string("no document ") + name);
         }), 1);
  const std::string info = root + "/pdf/report-001.pdf";
  // The first command fails both when pdfinfo is absent and when the count is not 100; the second
  // tells the two apart, so a machine without pdfinfo skips the check.
  if (std::system(("command -v pdfinfo >/dev/null && pdfinfo '" + info +
                   "' 2>/dev/null | grep -q '^Pages: *100$'").c_str()) != 0 &&
      std::system("command -v pdfinfo >/dev/null") == 0)
    Fail("the document has not 100 pages");
  // Any value of the variable counts, even an empty one.
  if (getenv("VELT_BENCH_KEEP")) {
    inst.keep = true;
    std::printf("kept %s\n", root.c_str());
  }
  std::fclose(results);
  return 0;
}
