// velt_export: the register of a working directory as a spreadsheet.
//
//   velt_export DIR [--period YYYY.MM] --xlsx FILE
//   velt_export DIR [--period YYYY.MM] --csv OUTDIR
//
// Sheets: the assets, the month's postings and the month's totals (see
// tools/export/register_export.h). Reads a copy of the tables, so it works
// while the program runs and changes nothing in DIR.
// Exit status: 0 written, 1 failed (the reason on stderr, nothing left under
// the target name), 2 wrong command line.
#include <cstdio>
#include <string>

#include "tools/export/register_export.h"

namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: velt_export DIR [--period YYYY.MM] (--xlsx FILE | --csv OUTDIR)\n"
               "  Writes the asset register of the working directory DIR: the assets, the\n"
               "  month's postings and the month's totals, one sheet (or CSV file) each.\n"
               "  --period YYYY.MM  the month to export (default: the working month)\n"
               "  --xlsx FILE       a workbook\n"
               "  --csv OUTDIR      assets.csv, postings.csv and totals.csv (UTF-8)\n");
}

}  // namespace

int main(int argc, char** argv) {
  velt::exporter::ExportOptions opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= argc || !into->empty()) return false;
      *into = argv[++i];
      return !into->empty();
    };
    bool ok = true;
    if (a == "--period") {
      ok = value(&opt.period);
    } else if (a == "--xlsx") {
      ok = value(&opt.xlsx);
    } else if (a == "--csv") {
      ok = value(&opt.csv);
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "velt_export: unknown option %s\n", a.c_str());
      ok = false;
    } else if (opt.work.empty()) {
      opt.work = a;
    } else {
      std::fprintf(stderr, "velt_export: one working directory only\n");
      ok = false;
    }
    if (!ok) {
      Usage(stderr);
      return 2;
    }
  }
  if (opt.work.empty() || opt.xlsx.empty() == opt.csv.empty()) {
    Usage(stderr);
    return 2;
  }
  velt::exporter::ExportResult result;
  std::string error;
  const bool ok = velt::exporter::ExportRegister(opt, &result, &error);
  for (const std::string& w : result.warnings) std::fprintf(stderr, "velt_export: warning: %s\n", w.c_str());
  if (!ok) {
    std::fprintf(stderr, "velt_export: %s\n", error.c_str());
    return 1;
  }
  std::printf("Period %s: %zu assets, %zu postings written to %s.\n", result.period.c_str(),
              result.assets, result.postings, opt.xlsx.empty() ? opt.csv.c_str() : opt.xlsx.c_str());
  return 0;
}
