// velt_install: writes the standard installation of the program into a
// directory (see install/README.md).
//
//   velt_install [--period YYYY.MM] [--no-samples] [--force] [--sources DIR] TARGET
//
// Exit status: 0 written, 1 refused or failed (the reason on stderr),
// 2 wrong command line.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "runtime/platform/cp866.h"
#include "runtime/platform/program_version.h"
#include "tools/install/installer.h"

namespace {

namespace stdfs = std::filesystem;

void Usage(FILE* out) {
  std::fprintf(out,
               "Использование: velt_install [--period ГГГГ.ММ] [--no-samples] [--force] [--sources КАТАЛОГ] КАТАЛОГ\n"
               "  Записывает стандартную установку (таблицы настройки, файлы структур и\n"
               "  каталог первого месяца) в КАТАЛОГ; создает его, если его нет.\n"
               "  --period ГГГГ.ММ   первый месяц (по умолчанию текущий); даты примеров\n"
               "                     и рабочая дата сдвигаются вместе с ним\n"
               "  --no-samples       без примеров основных средств (пустая картотека)\n"
               "  --force            записать заново поверх прежней установки\n"
               "  --sources КАТАЛОГ  исходные файлы установки (по умолчанию те, что\n"
               "                     установлены вместе с программой: ../share/velt/install)\n"
               "  --help, --version  эта справка / версия\n"
               "\n"
               "Usage: velt_install [--period YYYY.MM] [--no-samples] [--force] [--sources DIR] TARGET\n"
               "  Writes the standard installation (configuration tables, structure files and\n"
               "  the first period directory) into TARGET, created when missing.\n"
               "  --period YYYY.MM  the first month (default: the current month); the sample\n"
               "                    dates and the working date move with it\n"
               "  --no-samples      leave the sample assets out (empty asset table)\n"
               "  --force           overwrite an existing installation in TARGET\n"
               "  --sources DIR     read the sources from DIR (default: those installed with\n"
               "                    the program, ../share/velt/install beside its folder)\n"
               "  --help, --version this help / the version\n");
}

// The installation sources: installed beside the program
// (PREFIX/bin/velt_install, PREFIX/share/velt/install), else those of the
// source tree the program was built from.
std::string DefaultSources() {
  // The error_code forms are used so that an unreadable link or a missing directory leads on to
  // the next candidate instead of throwing.
  std::error_code ec;
  // The link names the real program file, so the search does not depend on the current directory
  // or on how the program was started.
  const stdfs::path self = stdfs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Going up twice removes the file name and its folder: /usr/bin/velt_install leads to
    // /usr/share/velt/install.
    const stdfs::path installed = self.parent_path().parent_path() / "share/velt/install";
    // The "work" subdirectory is what marks a directory as installation sources; without it the
    // next candidate is tried.
    if (stdfs::is_directory(installed / "work", ec)) return installed.string();
  }
#ifdef VELT_INSTALL_SOURCES
  if (stdfs::is_directory(stdfs::path(VELT_INSTALL_SOURCES) / "work", ec)) return VELT_INSTALL_SOURCES;
#endif
  // An empty result means that no candidate was found, and main then asks for --sources.
  return {};
}

// Gives the month by local time in the form that --period takes. tm_year counts from 1900 and
// tm_mon from 0, so 127 and 0 become "2027.01". The buffer holds any two int values: at most 11
// characters each, the dot and the final zero make 24.
std::string CurrentMonth() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d.%02d", local.tm_year + 1900, local.tm_mon + 1);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  velt::install::InstallOptions opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--no-samples") {
      opt.samples = false;
    } else if (a == "--force") {
      // The two options below that take a value match only when an argument follows. A trailing
      // "--sources" therefore reaches the branch for words with a dash and is reported as an
      // unknown key.
      opt.force = true;
    } else if (a == "--sources" && i + 1 < argc) {
      opt.sources = argv[++i];
    } else if (a == "--period" && i + 1 < argc) {
      opt.period = argv[++i];
      // The numbers are needed only for the call: what is kept is the text in opt.period, and the
      // check lets a wrong month end the run before anything is installed.
      int y = 0, m = 0;
      if (!velt::install::ParsePeriod(opt.period, &y, &m)) {
        std::fprintf(stderr,
                     "velt_install: месяц %s задан неверно: нужен ГГГГ.ММ, например 2027.01\n",
                     opt.period.c_str());
        return 2;
      }
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("velt_install %s\n", velt::kProgramVersion);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "velt_install: неизвестный ключ %s\n\n", a.c_str());
      Usage(stderr);
      return 2;
    } else if (opt.target.empty()) {
      opt.target = a;
    } else {
      std::fprintf(stderr, "velt_install: каталог установки указывается один (лишний: %s)\n", a.c_str());
      return 2;
    }
  }
  if (opt.target.empty()) {
    Usage(stderr);
    return 2;
  }
  // The search runs only without --sources; a directory given there is passed on unchecked, and no
  // other one is tried in its place.
  if (opt.sources.empty()) opt.sources = DefaultSources();
  if (opt.sources.empty()) {
    std::fprintf(stderr,
                 "velt_install: не найдены исходные файлы установки (share/velt/install рядом с\n"
                 "  каталогом программы); укажите их каталог ключом --sources\n");
    // Status 1 and not 2, because the command line itself was well formed.
    return 1;
  }
  // Filled in after parsing, so the clock is read only when no month was given.
  if (opt.period.empty()) opt.period = CurrentMonth();
  velt::install::InstallResult result;
  velt::Status s = velt::install::Install(opt, &result);
  if (!s.ok()) {
    const velt::ErrorInfo& e = s.info();
    // The table engine speaks CP866, as on the program's screen.
    const bool engine = e.subsystem != "INSTALL";
    // Errors with the subsystem INSTALL are printed as they are; passing their text through the
    // CP866 conversion would garble it. Other errors are converted, and they also get the file
    // name, when there is one, and a hint about rights and disk space.
    std::fprintf(stderr, "velt_install: %s",
                 (engine ? velt::Cp866ToUtf8(e.description) : e.description).c_str());
    if (engine && !e.filename.empty()) std::fprintf(stderr, " (%s)", e.filename.c_str());
    if (engine) std::fprintf(stderr, "; проверьте права на каталог и место на диске");
    std::fprintf(stderr, "\n");
    return 1;
  }
  // The lists written and records run in parallel: entry i of one belongs to entry i of the other,
  // so the installer must fill both together. A negative count marks a text file, which has no
  // records to count.
  for (std::size_t i = 0; i < result.written.size(); ++i) {
    if (result.records[i] < 0)
      std::printf("  %-24s текст\n", result.written[i].c_str());
    else
      std::printf("  %-24s %4d записей\n", result.written[i].c_str(), result.records[i]);
  }
  // The month is taken from the result, and the note about samples is added only after
  // --no-samples.
  std::printf("Установка записана в %s (первый месяц %s%s).\n", opt.target.c_str(),
              result.period.c_str(), opt.samples ? "" : ", без примеров основных средств");
  return 0;
}
