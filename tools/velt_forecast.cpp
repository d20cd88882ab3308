// velt_forecast: the depreciation of the coming months, computed on a
// scratch copy exactly as the monthly calculation and the month switch do.
//   velt_forecast DIR --months N [--marked] [--csv FILE | --xlsx FILE]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/forecast/forecaster.h"

int main(int argc, char** argv) {
  velt::tools::ForecastOptions opt;
  std::string csv, xlsx, dir;
  bool bad = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--months" && i + 1 < argc) opt.months = std::atoi(argv[++i]);
    else if (a == "--marked") opt.marked = true;
    else if (a == "--csv" && i + 1 < argc) csv = argv[++i];
    else if (a == "--xlsx" && i + 1 < argc) xlsx = argv[++i];
    else if (a == "--keep" && i + 1 < argc) opt.keep_dir = argv[++i];
    else if (dir.empty() && a[0] != '-') dir = a;
    else bad = true;
  }
  if (bad || dir.empty() || opt.months < 1 || (!csv.empty() && !xlsx.empty())) {
    std::fprintf(stderr,
                 "usage: velt_forecast DIR --months N [--marked] [--csv FILE | --xlsx FILE]\n"
                 "  For each of the next N months: the postings of the monthly calculation\n"
                 "  per account pair and, per asset, the charge, the accumulated depreciation\n"
                 "  and the residual value after the month switch. The data of DIR is only read.\n");
    return 1;
  }
  if (!xlsx.empty()) {
    std::fprintf(stderr, "velt_forecast: --xlsx is not available in this build; use --csv FILE\n");
    return 1;
  }
  opt.work_dir = dir;
  // The forecast works from inside its scratch copy: a relative output path
  // is taken from where the tool was started.
  if (!csv.empty()) csv = std::filesystem::absolute(csv).string();
  velt::tools::ForecastResult r = velt::tools::Forecast(opt);
  if (!r.ok) {
    std::fprintf(stderr, "velt_forecast: %s\n", r.failure.c_str());
    return 1;
  }
  if (csv.empty()) return velt::tools::WriteForecastCsv(r, stdout) && std::fflush(stdout) == 0 ? 0 : 1;
  std::FILE* f = std::fopen(csv.c_str(), "wb");
  const bool written = f && velt::tools::WriteForecastCsv(r, f);
  if (!f || std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "velt_forecast: %s: cannot be written\n", csv.c_str());
    return 1;
  }
  std::printf("%d month(s), %zu asset lines written to %s.\n", opt.months, r.assets.size(), csv.c_str());
  return 0;
}
