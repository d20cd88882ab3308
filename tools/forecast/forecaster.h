// The depreciation forecast: the coming months as the program would compute
// them. A scratch copy of the working directory and its open month is made
// in a temporary directory; there, month after month, the monthly
// calculation (RunCalculation, over every asset or the marked ones) and the
// month-end carry-over (CarryOver) run exactly as F4 and F8 run them. The
// real data is only read.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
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
  std::string_view name;    // UTF-8, held by the ForecastResult's `names`
  double charge = 0;        // ASUMMA after the carry-over: the month's depreciation
  double accumulated = 0;   // KREDIT: depreciation to date
  double residual = 0;      // SALDO
};

struct ForecastResult {
  ForecastResult() = default;
  // Moved, never copied: the asset lines view the names it holds.
  ForecastResult(ForecastResult&&) = default;
  ForecastResult& operator=(ForecastResult&&) = default;
  ForecastResult(const ForecastResult&) = delete;
  ForecastResult& operator=(const ForecastResult&) = delete;

  bool ok = false;
  std::string failure;  // UTF-8
  std::vector<PairTotal> pairs;
  std::vector<AssetMonth> assets;
  std::deque<std::string> names;  // each asset's name once per spelling
};

ForecastResult Forecast(const ForecastOptions& opt);

// Both tables as CSV (UTF-8, comma, a blank line between them).
std::string ForecastCsv(const ForecastResult& r);
// The same text written to `f` piece by piece; false when a write failed.
bool WriteForecastCsv(const ForecastResult& r, std::FILE* f);

}  // namespace velt::tools
