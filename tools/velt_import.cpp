// velt_import: takes on assets from a CSV file into a period of a working
// directory, all rows or none.
//   velt_import DIR [--period YYYY.MM] FILE.csv
// Exit status: 0 imported, 1 usage or failure, 2 rows rejected (nothing
// written), 3 the period is open in the program.
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>
#include <string>

#include "tools/import/importer.h"

int main(int argc, char** argv) {
  velt::tools::ImportOptions opt;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--period" && i + 1 < argc) opt.period = argv[++i];
    else words.push_back(a);
  }
  if (words.size() != 2) {
    std::fprintf(stderr,
                 "usage: velt_import DIR [--period YYYY.MM] FILE.csv\n"
                 "  Appends the assets of FILE.csv (UTF-8 or CP866, comma or semicolon;\n"
                 "  columns named by field names or card labels) to the asset table of\n"
                 "  the open month of DIR, or of the month YYYY.MM. Nothing is written\n"
                 "  unless every row passes the checks.\n");
    return 1;
  }
  opt.work_dir = words[0];
  opt.csv_path = words[1];
  if (const char* kill_at = std::getenv("VELT_IMPORT_KILL_AT")) {
    // Crash tests: the process dies at the named step as under kill -9.
    std::string point = kill_at;
    opt.probe = [point](std::string_view p) {
      if (p == point) std::raise(SIGKILL);
    };
  }
  velt::tools::ImportResult r = velt::tools::ImportAssets(opt);
  using velt::tools::ImportStatus;
  switch (r.status) {
    case ImportStatus::kImported:
      std::printf("%d assets imported.\n", r.rows);
      return 0;
    case ImportStatus::kRejected:
      for (const auto& e : r.errors)
        std::fprintf(stderr, "%s: line %d%s%s: %s\n", opt.csv_path.c_str(), e.row,
                     e.column.empty() ? "" : ", column ", e.column.c_str(), e.message.c_str());
      std::fprintf(stderr, "%zu error(s); nothing was imported.\n", r.errors.size());
      return 2;
    case ImportStatus::kInUse:
      std::fprintf(stderr, "velt_import: %s\n", r.failure.c_str());
      return 3;
    case ImportStatus::kFailed:
      break;
  }
  std::fprintf(stderr, "velt_import: %s\n", r.failure.c_str());
  return 1;
}
