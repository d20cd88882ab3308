// velt_export: the register of a working directory as a spreadsheet.
//
//   velt_export DIR [--period YYYY.MM] --xlsx FILE
//   velt_export DIR [--period YYYY.MM] --csv OUTDIR [--csv-comma]
//
// Sheets: the assets, the month's postings, the month's totals, and the tax
// register and the differences between the books where the asset table has
// the tax fields (see tools/export/register_export.h, tax_sheets.h). Reads a copy of the tables, so it works
// while the program runs and changes nothing in DIR.
// Exit status: 0 written, 1 failed (the reason on stderr, nothing left under
// the target name), 2 wrong command line.
#include <cstdio>
#include <string>

#include "runtime/platform/program_version.h"
#include "tools/export/register_export.h"

namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "Использование: velt_export КАТАЛОГ [--period ГГГГ.ММ] (--xlsx ФАЙЛ | --csv КАТАЛОГ_CSV [--csv-comma])\n"
               "  Записывает картотеку рабочего КАТАЛОГА: основные средства, проводки месяца\n"
               "  и итоги месяца, а при полях налогового учета еще налоговый регистр и разницы\n"
               "  учета - по листу (или файлу CSV) на каждое. Читает копию таблиц, так что\n"
               "  работает и при запущенной программе и ничего в КАТАЛОГЕ не меняет.\n"
               "  --period ГГГГ.ММ  месяц (по умолчанию рабочий)\n"
               "  --xlsx ФАЙЛ       книга электронной таблицы\n"
               "  --csv КАТАЛОГ     assets.csv, postings.csv, totals.csv (и taxregister.csv,\n"
               "                    differences.csv): UTF-8 с меткой порядка байтов, \";\"\n"
               "                    и десятичная запятая\n"
               "  --csv-comma       CSV через запятую, с десятичной точкой\n"
               "  --help, --version эта справка / версия\n"
               "\n"
               "Usage: velt_export DIR [--period YYYY.MM] (--xlsx FILE | --csv OUTDIR [--csv-comma])\n"
               "  Writes the asset register of the working directory DIR: the assets, the\n"
               "  month's postings and the month's totals and, where the assets have the tax\n"
               "  fields, the tax register and the differences between the books, one sheet\n"
               "  (or CSV file) each. Reads a copy of the tables: works while velt runs and\n"
               "  changes nothing in DIR.\n"
               "  --period YYYY.MM  the month to export (default: the working month)\n"
               "  --xlsx FILE       a workbook\n"
               "  --csv OUTDIR      assets.csv, postings.csv and totals.csv (and\n"
               "                    taxregister.csv, differences.csv): UTF-8 with a\n"
               "                    byte-order mark, ';' and a decimal comma\n"
               "  --csv-comma       CSV with commas and a decimal point\n"
               "  --help, --version this help / the version\n");
}

}  // namespace

int main(int argc, char** argv) {
  velt::exporter::ExportOptions opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the value of the current option and moves i past it, so the loop
    // does not see it again. It returns false when the argument is missing or empty, or when the
    // target already holds a value: in "--period 2027.01 --period 2027.02" the second option is
    // refused.
    auto value = [&](std::string* into) {
      if (i + 1 >= argc || !into->empty()) return false;
      *into = argv[++i];
      return !into->empty();
    };
    // Each branch below reports a fault by clearing this flag, which leads to the shared usage
    // text and exit status 2 after the chain.
    bool ok = true;
    if (a == "--period") {
      ok = value(&opt.period);
    } else if (a == "--xlsx") {
      ok = value(&opt.xlsx);
    } else if (a == "--csv") {
      ok = value(&opt.csv);
    } else if (a == "--csv-comma") {
      opt.csv_comma = true;
    } else if (a == "--help" || a == "-h") {
      // Ends the run with status 0 before the checks for a directory and an output, so help needs
      // no other argument.
      Usage(stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("velt_export %s\n", velt::kProgramVersion);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "velt_export: неизвестный ключ %s\n\n", a.c_str());
      // The first word without a dash is the working directory. A second one falls to the last
      // branch and is refused, not silently put in its place.
      ok = false;
    } else if (opt.work.empty()) {
      opt.work = a;
    } else {
      std::fprintf(stderr, "velt_export: рабочий каталог указывается один (лишний: %s)\n\n", a.c_str());
      ok = false;
    }
    if (!ok) {
      Usage(stderr);
      return 2;
    }
  }
  // Comparing the two empty() results catches both wrong cases at once: with neither --xlsx nor
  // --csv both are true, with both options given both are false. The flag --csv-comma is checked
  // after the loop because it may stand before --csv on the command line.
  if (opt.work.empty() || opt.xlsx.empty() == opt.csv.empty() || (opt.csv_comma && opt.csv.empty())) {
    // The conditions are tested in the same order as above, so the first fault found is the one
    // named. The last text is reached when the other two tests are false, which leaves --csv-comma
    // without --csv.
    std::fprintf(stderr, "velt_export: %s\n\n",
                 opt.work.empty() ? "не указан рабочий каталог"
                 : opt.xlsx.empty() == opt.csv.empty() ? "укажите одно из двух: --xlsx ФАЙЛ или --csv КАТАЛОГ"
                                                        : "--csv-comma относится только к --csv");
    Usage(stderr);
    return 2;
  }
  velt::exporter::ExportResult result;
  std::string error;
  const bool ok = velt::exporter::ExportRegister(opt, &result, &error);
  // Warnings go out before the result is looked at, so they appear for a failed export too, ahead
  // of its reason. They go to stderr and leave stdout to the summary.
  for (const std::string& w : result.warnings) std::fprintf(stderr, "velt_export: предупреждение: %s\n", w.c_str());
  if (!ok) {
    std::fprintf(stderr, "velt_export: %s\n", error.c_str());
    return 1;
  }
  // The month comes from the result and not from the options, because opt.period is empty when no
  // --period was given. Just one of the two output names is set by now, so the choice at the end
  // names the real target.
  std::printf("Месяц %s: объектов %zu, проводок %zu записано в %s.\n", result.period.c_str(),
              result.assets, result.postings, opt.xlsx.empty() ? opt.csv.c_str() : opt.xlsx.c_str());
  return 0;
}
