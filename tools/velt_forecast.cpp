// velt_forecast: the depreciation of the coming months, computed on a
// scratch copy exactly as the monthly calculation and the month switch do.
//   velt_forecast DIR --months N [--marked] [--csv FILE] [--jobs N]
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/platform/cp866.h"
#include "runtime/platform/dos_error.h"
#include "runtime/platform/program_version.h"
#include "tools/forecast/forecaster.h"

namespace {

// The umask can be read only by setting it, so it is set to 0 for a moment and put back at once.
// The value belongs to the whole process; main calls this before the forecast starts.
mode_t CurrentUmask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

void Usage(std::FILE* out) {
  std::fprintf(out,
               "Использование: velt_forecast КАТАЛОГ --months N [--marked] [--csv ФАЙЛ] [--jobs N]\n"
               "  Прогноз амортизации на N месяцев вперед: для каждого месяца проводки\n"
               "  расчета по парам счетов и по каждому объекту начисление, накопленная\n"
               "  амортизация и остаточная стоимость после перевода месяца (и налоговые\n"
               "  TAXCHARGE, TAXACCUM, если в картотеке есть налоговый учет). Считается\n"
               "  на временной копии; данные КАТАЛОГА только читаются.\n"
               "  --months N    сколько месяцев (от 1 до 1200)\n"
               "  --marked      только объекты, отмеченные в журнале\n"
               "  --csv ФАЙЛ    записать в ФАЙЛ (UTF-8, запятая); иначе на стандартный вывод\n"
               "  --jobs N      процессов для большой картотеки (по умолчанию по ее размеру,\n"
               "                не больше 8; 1 - все в одном процессе)\n"
               "  --help, --version  эта справка / версия\n"
               "\n"
               "Usage: velt_forecast DIR --months N [--marked] [--csv FILE] [--jobs N]\n"
               "  The depreciation of the next N months: per month the postings of the\n"
               "  calculation per account pair and, per asset, the charge, the accumulated\n"
               "  depreciation and the residual value after the month switch (and the tax\n"
               "  book's TAXCHARGE, TAXACCUM where the asset table keeps it). Computed on a\n"
               "  scratch copy; the data of DIR is only read.\n"
               "  --months N    how many months (1 to 1200)\n"
               "  --marked      only the assets marked in the journal\n"
               "  --csv FILE    write to FILE (UTF-8, comma); else to standard output\n"
               "  --jobs N      processes for a large register (default: by its size, at\n"
               "                most 8; 1 does it all in one process)\n"
               "  --help, --version  this help / the version\n");
}

// Returns the exit status for a wrong command line, so that main can end with a single return
// statement.
int Refuse(const char* why) {
  std::fprintf(stderr, "velt_forecast: %s\n\n", why);
  Usage(stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that stops early (`| head`) makes a write fail, and the
  // forecast ends as on a full disk, its scratch copies removed.
  std::signal(SIGPIPE, SIG_IGN);
  velt::tools::ForecastOptions opt;
  // Zero stands for "not given": the parser accepts 1 to 1200, so a value below 1 after the loop
  // means that --months was absent.
  opt.months = 0;
  std::string csv, dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("velt_forecast %s\n", velt::kProgramVersion);
      return 0;
    }
    // An option that takes a value matches only when another argument follows. A trailing
    // "--months" therefore falls through to the last branch and is refused as an unknown or extra
    // argument.
    if (a == "--months" && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      // The end pointer must have reached the terminating zero, so "12x" is refused. An empty
      // argument passes that test but gives 0, and an overflowing number is clamped by strtol to
      // the limits of long; the range check refuses both.
      if (*end != 0 || n < 1 || n > 1200) return Refuse("--months: нужно число месяцев от 1 до 1200");
      opt.months = static_cast<int>(n);
    } else if (a == "--jobs" && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*end != 0 || n < 1 || n > 64) return Refuse("--jobs: нужно число процессов от 1 до 64");
      opt.jobs = static_cast<int>(n);
    } else if (a == "--marked") {
      opt.marked = true;
    } else if (a == "--csv" && i + 1 < argc) {
      csv = argv[++i];
    } else if (a == "--keep" && i + 1 < argc) {
      opt.keep_dir = argv[++i];
    } else if (dir.empty() && !a.empty() && a[0] != '-') {
      dir = a;
    } else {
      // Named so that the text outlives the c_str() pointer passed to Refuse.
      const std::string why = "неизвестный или лишний аргумент " + a;
      return Refuse(why.c_str());
    }
  }
  if (dir.empty()) return Refuse("не указан рабочий каталог");
  if (opt.months < 1) return Refuse("не указано число месяцев (--months N)");
  opt.work_dir = dir;
  // The file is written as the months are computed, under a temporary name
  // beside it, and takes its name at the end: a failed forecast leaves an
  // earlier file of that name as it was.
  std::FILE* f = stdout;
  std::string temp;
  if (!csv.empty()) {
    // Made absolute before the forecast runs, so the final rename does not depend on the current
    // directory at that time.
    csv = std::filesystem::absolute(csv).string();
    // The temporary name lies in the target's own directory because rename cannot move a file
    // between file systems. mkstemp overwrites the six X in place, which is why it is given the
    // string's own buffer.
    temp = csv + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    // mkstemp creates the file readable by its owner alone. This gives it the rights of an
    // ordinary new file: with umask 027, 0644 becomes 0640.
    if (f) ::fchmod(fd, 0644 & ~CurrentUmask());
    // The fchmod above is skipped on failure, so errno still belongs to the mkstemp or fdopen that
    // failed.
    if (!f) {
      std::fprintf(stderr, "velt_forecast: %s: файл не создается (%s); проверьте каталог и права\n", csv.c_str(),
                   velt::Cp866ToUtf8(velt::SystemErrorText(errno)).c_str());
      return 1;
    }
  }
  // On a terminal, each month as it is done: a large register takes a while.
  if (::isatty(STDERR_FILENO)) {
    const int months = opt.months;
    opt.progress = [months](const std::string& period, int done) {
      // The carriage return rewrites one line for each month; the newline after the last month
      // lets later messages start on a line of their own.
      std::fprintf(stderr, "\rvelt_forecast: месяц %s готов (%d из %d)", period.c_str(), done, months);
      if (done == months) std::fprintf(stderr, "\n");
      std::fflush(stderr);
    };
  }
  velt::tools::CsvForecastSink sink(f);
  velt::tools::ForecastResult r = velt::tools::Forecast(opt, sink);
  // The sink is finished only after a successful forecast; otherwise written stays false.
  const bool written = r.ok && sink.Finish();
  // Buffered data may reach the disk only at fclose, so its result counts as part of the writing.
  // The file is closed here even when the forecast failed, before the temporary file is removed.
  const bool closed = f == stdout || std::fclose(f) == 0;
  if (!r.ok) {
    std::fprintf(stderr, "velt_forecast: %s\n", r.failure.c_str());
    if (!temp.empty()) std::remove(temp.c_str());
    return 1;
  }
  // The order matters: rename is tried only when writing and closing both succeeded, so an
  // incomplete file never takes the target name. With standard output temp is empty and no rename
  // is made.
  if (!written || !closed || (!temp.empty() && std::rename(temp.c_str(), csv.c_str()) != 0)) {
    if (!temp.empty()) std::remove(temp.c_str());
    std::fprintf(stderr, "velt_forecast: %s: запись не удалась; проверьте место на диске\n",
                 csv.empty() ? "стандартный вывод" : csv.c_str());
    return 1;
  }
  // Printed only with --csv, since otherwise stdout carries the CSV data itself.
  if (!csv.empty()) std::printf("Прогноз на %d мес. записан в %s.\n", opt.months, csv.c_str());
  return 0;
}
