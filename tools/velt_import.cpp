// velt_import: takes on assets from a CSV file into a period of a working
// directory, all rows or none.
//   velt_import DIR [--period YYYY.MM] [--encoding NAME] FILE.csv
// Exit status: 0 imported, 1 usage or failure, 2 rows rejected (nothing
// written), 3 the period is open in the program.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/import/importer.h"

#ifndef VELT_VERSION
// Used when the build does not define the version itself.
#define VELT_VERSION "1.0"
#endif

namespace {

constexpr const char kUsage[] =
    "Использование: velt_import КАТАЛОГ [--period ГГГГ.ММ] [--encoding КОДИРОВКА] ФАЙЛ.csv\n"
    "  Добавляет основные средства из ФАЙЛ.csv в таблицу основных средств открытого\n"
    "  месяца рабочего каталога программы (или месяца ГГГГ.ММ). Кодировка файла\n"
    "  (UTF-8 с меткой BOM или без, Windows-1251, CP866) и разделитель (запятая или\n"
    "  точка с запятой) определяются сами; --encoding utf-8|windows-1251|cp866\n"
    "  задаёт кодировку. Столбцы называются именами полей (NUMBER, NAME, DEBET, ...),\n"
    "  надписями карточки или так, как их пишет velt_export. Если хоть одна строка\n"
    "  с ошибкой, ничего не записывается, а ошибки перечисляются с номером строки и\n"
    "  столбца. Пропущенный MONTHS считается по дате ввода в эксплуатацию.\n"
    "  Коды выхода: 0 загружено, 1 ошибка запуска, 2 ошибки в файле, 3 месяц открыт\n"
    "  в программе.\n"
    "\n"
    "Usage: velt_import DIR [--period YYYY.MM] [--encoding NAME] FILE.csv\n"
    "  Appends the assets of FILE.csv to the asset table of the open month of the\n"
    "  working directory DIR (or of the month YYYY.MM). The encoding (UTF-8 with or\n"
    "  without BOM, Windows-1251, CP866) and the separator (comma or semicolon) are\n"
    "  detected; --encoding utf-8|windows-1251|cp866 forces one. Columns are named\n"
    "  by field names (NUMBER, NAME, DEBET, ...), by card labels or as velt_export\n"
    "  writes them. Nothing is written unless every row passes the checks; faults\n"
    "  are listed with their line and column. A missing MONTHS is counted from the\n"
    "  date put into service.\n"
    "  Exit status: 0 imported, 1 usage or failure, 2 faults in the file, 3 the\n"
    "  month is open in the program.\n";

// The column as a spreadsheet names it: A..Z, AA, AB, ...
std::string ColumnLetters(int cell) {
  // Works in base 26 without a zero digit, hence the n - 1 in both the remainder and the division.
  // Cell 0 gives A and cell 25 gives Z. Cell 26 starts with n = 27: 26 % 26 gives A, n becomes 1,
  // and a second A is put in front, making AA. A negative cell gives an empty string.
  std::string s;
  for (int n = cell + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
  return s;
}

// Returns 1 and not 2, because in this program status 2 tells the caller that rows of the file
// were rejected.
int Usage(const char* why) {
  std::fprintf(stderr, "velt_import: %s\n\n%s", why, kUsage);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  velt::tools::ImportOptions opt;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("velt_import %s\n", VELT_VERSION);
      return 0;
    }
    if (a == "--period" || a == "--encoding") {
      // The joined string is a temporary that lives until the full expression ends, so the pointer
      // stays valid throughout the call.
      if (i + 1 >= argc) return Usage(("после " + a + " нужно значение / a value must follow " + a).c_str());
      const std::string v = argv[++i];
      if (a == "--period") {
        // Passed on as typed; the form of the month is not checked here.
        opt.period = v;
      } else {
        velt::tools::Encoding e;
        if (!velt::tools::ParseEncodingName(v, &e))
          return Usage(("--encoding " + v + ": кодировка utf-8, windows-1251 или cp866").c_str());
        // Set only when the option was given and its name recognised; otherwise the field keeps
        // its default.
        opt.encoding = e;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("неизвестный ключ / unknown option " + a).c_str());
    } else {
      words.push_back(a);
    }
  }
  // Options may stand anywhere, but the two remaining words are taken by position: the directory
  // first, then the file.
  if (words.size() != 2) return Usage("нужны каталог и файл / DIR and FILE.csv are needed");
  opt.work_dir = words[0];
  opt.csv_path = words[1];
  if (const char* kill_at = std::getenv("VELT_IMPORT_KILL_AT")) {
    // Crash tests: the process dies at the named step as under kill -9.
    std::string point = kill_at;
    // The name is captured by value because the local string ends with the if block, while the
    // probe is called later from the import. SIGKILL cannot be caught, so no destructor or cleanup
    // runs after it.
    opt.probe = [point](std::string_view p) {
      if (p == point) std::raise(SIGKILL);
    };
  }
  if (::isatty(STDERR_FILENO)) {
    // On a terminal the line is rewritten in place and cleared at the end.
    opt.progress = [](long rows) {
      // A negative count is the signal that the reading is over and the indexes are being built.
      // The trailing blanks cover what is left of the row counter on the same line.
      if (rows < 0) std::fprintf(stderr, "\rСтрою индексы...                    ");
      else std::fprintf(stderr, "\rПрочитано строк: %ld", rows);
      std::fflush(stderr);
    };
  }
  velt::tools::ImportResult r = velt::tools::ImportAssets(opt);
  // An empty string padded to 40 columns blanks the line, and the second carriage return puts the
  // cursor back at its start. The callback is set only on a terminal, so a redirected stderr
  // receives none of this.
  if (opt.progress) std::fprintf(stderr, "\r%40s\r", "");
  using velt::tools::ImportStatus;
  switch (r.status) {
    case ImportStatus::kImported:
      std::printf("Загружено основных средств: %d (файл в кодировке %s).\n", r.rows,
                  velt::tools::EncodingName(r.encoding));
      return 0;
    case ImportStatus::kRejected:
      for (const auto& e : r.errors) {
        std::string where = "строка " + std::to_string(e.row);
        // A negative cell marks a fault that belongs to no single column; then only the row is
        // named. Otherwise the field name and label are added where they are known, so row 3, cell
        // 26 starts as "строка 3, столбец AA".
        if (e.cell >= 0) {
          where += ", столбец " + ColumnLetters(e.cell);
          if (!e.column.empty()) where += " «" + e.column + "»";
          if (!e.label.empty()) where += " (" + e.label + ")";
        }
        std::fprintf(stderr, "%s: %s: %s\n", opt.csv_path.c_str(), where.c_str(), e.message.c_str());
      }
      if (r.more_errors > 0) std::fprintf(stderr, "... и ещё ошибок: %d\n", r.more_errors);
      // The total adds the faults left out of the list: 100 listed and 5 more are reported as 105.
      // The cast keeps the sum a size_t, as %zu requires.
      std::fprintf(stderr,
                   "Ошибок: %zu; ничего не загружено. Исправьте файл и загрузите снова.\n",
                   r.errors.size() + static_cast<std::size_t>(r.more_errors));
      return 2;
    // Has a status of its own so that a script can tell an open month, where a later retry may
    // succeed, from other failures.
    case ImportStatus::kInUse:
      std::fprintf(stderr, "velt_import: %s\n", r.failure.c_str());
      return 3;
    // Leaves the switch for the common failure exit below, which also takes any value that has no
    // case.
    case ImportStatus::kFailed:
      break;
  }
  std::fprintf(stderr, "velt_import: %s\n", r.failure.c_str());
  return 1;
}
