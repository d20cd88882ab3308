// The depreciation forecast: the coming months as the program would compute
// them. A scratch copy of the working directory and its open month is made
// in a temporary directory; there, month after month, the monthly
// calculation (RunCalculation, over every asset or the marked ones) and the
// month-end carry-over (CarryOver) run exactly as F4 and F8 run them. The
// real data is only read.
//
// The months are streamed: each asset's line goes to the sink as soon as its
// month is carried over, so memory does not grow with months x assets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velt::tools {

struct ForecastOptions {
  std::string work_dir;
  int months = 1;
  bool marked = false;   // only the assets marked in the journal
  std::string keep_dir;  // tests: the scratch working directory is left here
  // Called as each month is done ("YYYY.MM", months done so far).
  std::function<void(const std::string& period, int done)> progress;
  // Processes sharing the work: 0 as many as the register's size and the
  // machine's processors make worth it (up to 8), 1 this process alone.
  // Each takes a run of records of its own; see forecast_shards.h.
  int jobs = 0;
  // A share of the work: the records [first_record, end_record) of the
  // asset table only (1-based; 0, 0 = every record).
  uint32_t first_record = 0, end_record = 0;
  // Where the scratch copy is made ("" = the system's temporary directory).
  std::string scratch_root;
};

struct PairTotal {
  std::string period;  // "YYYY.MM" of the month calculated
  double debet = 0, kredit = 0, total = 0;
  // The total exactly: a count of the amount field's last decimal.
  long long units = 0;
  int decimals = 2;
};

struct AssetMonth {
  std::string_view period;
  double number = 0;
  std::string_view name;    // UTF-8; valid only during the sink's call
  double charge = 0;        // ASUMMA after the carry-over: the month's depreciation
  double accumulated = 0;   // KREDIT: depreciation to date
  double residual = 0;      // SALDO
  // The tax book, where the asset table keeps it (TAXSUMMA and TAXKREDIT):
  // the month's tax charge (what the carry-over added to TAXKREDIT) and the
  // tax depreciation to date.
  double tax_charge = 0, tax_accumulated = 0;
};

// Where the forecast's figures go as they are computed. `tax` says whether
// the asset lines carry the tax book; it is known before the first line.
class ForecastSink {
 public:
  virtual ~ForecastSink() = default;
  virtual void Begin(bool tax) { (void)tax; }
  // False stops the forecast (a write failed).
  virtual bool Pair(const PairTotal& p) = 0;
  virtual bool Asset(const AssetMonth& a) = 0;
};

struct ForecastResult {
  ForecastResult() = default;
  ForecastResult(ForecastResult&&) = default;
  ForecastResult& operator=(ForecastResult&&) = default;
  ForecastResult(const ForecastResult&) = delete;
  ForecastResult& operator=(const ForecastResult&) = delete;

  bool ok = false;
  std::string failure;  // UTF-8
  bool tax = false;     // the asset lines carry the tax book
  // Filled by Forecast(options) only; with a sink of one's own they stay empty.
  std::vector<PairTotal> pairs;
  std::vector<AssetMonth> assets;
  std::deque<std::string> names, periods;  // what the asset lines view
};

// Every figure into `sink`; the result says whether it worked. The work is
// shared out among processes where that gives the same figures
// (forecast_shares.h).
ForecastResult Forecast(const ForecastOptions& opt, ForecastSink& sink);
// The same in this process alone, over every record or opt's share.
ForecastResult ForecastInOneProcess(const ForecastOptions& opt, ForecastSink& sink);
// Every figure kept in the result (small registers, tests).
ForecastResult Forecast(const ForecastOptions& opt);

// The CSV (UTF-8, comma): the asset lines as they come, then a blank line
// and the postings per month and account pair (a few lines a month, kept
// until the end). Written to `f` in pieces of about a megabyte.
class CsvForecastSink : public ForecastSink {
 public:
  explicit CsvForecastSink(std::FILE* f);
  void Begin(bool tax) override;
  bool Pair(const PairTotal& p) override;
  bool Asset(const AssetMonth& a) override;
  // Asset lines already written as CSV (by AppendForecastLine).
  bool Lines(std::string_view text);
  // The pairs' table and whatever is still buffered; false when a write failed.
  bool Finish();

 private:
  bool Flush();
  std::FILE* f_;
  bool tax_ = false;
  std::string buf_;
  std::vector<PairTotal> pairs_;
};

// One asset line of the CSV, as the sink writes it.
void AppendForecastLine(std::string& s, const AssetMonth& a, bool tax);

// The whole CSV text of a kept result.
std::string ForecastCsv(const ForecastResult& r);

}  // namespace velt::tools
