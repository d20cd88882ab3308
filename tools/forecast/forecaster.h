// The depreciation forecast: the coming months as the program would compute
// them. A scratch copy of the working directory and its open month is made
// in a temporary directory; there, month after month, the monthly
// calculation (RunCalculation, over every asset or the marked ones) and the
// month-end carry-over (CarryOver) run exactly as F4 and F8 run them. The
// real data is only read.
#pragma once

#include <string>
#include <vector>

namespace velt::tools {

struct ForecastOptions {
  std::string work_dir;
  int months = 1;
  bool marked = false;   // only the assets marked in the journal
  std::string keep_dir;  // tests: the scratch working directory is left here
};

struct PairTotal {
  std::string period;  // "YYYY.MM" of the month calculated
  double debet = 0, kredit = 0, total = 0;
};

struct AssetMonth {
  std::string period;
  double number = 0;
  std::string name;         // UTF-8
  double charge = 0;        // ASUMMA after the carry-over: the month's depreciation
  double accumulated = 0;   // KREDIT: depreciation to date
  double residual = 0;      // SALDO
};

struct ForecastResult {
  bool ok = false;
  std::string failure;  // UTF-8
  std::vector<PairTotal> pairs;
  std::vector<AssetMonth> assets;
};

ForecastResult Forecast(const ForecastOptions& opt);

// Both tables as CSV (UTF-8, comma, a blank line between them).
std::string ForecastCsv(const ForecastResult& r);

}  // namespace velt::tools
