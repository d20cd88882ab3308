// A small period in a temporary directory: the asset table, the computation
// table, the calculation and account dictionaries, the postings table and the
// configuration record, with the public variables the calculation reads and
// every library's functions registered as the program registers them. A key
// never read or a checkpoint never reached fails the test at the end.
#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formula/formula_engine.h"
#include "formula/formula_error_sink.h"
#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"

namespace velt::testing {

struct Asset {
  int number;
  int species;
  double cost;   // DEBET: cost at the start of the month
  double wear;   // KREDIT: accumulated depreciation
  double norm;   // NORMA: annual norm in percent
  double x = 0;  // spare numeric field for formula cases
};

struct Formula {
  std::string name;
  int debet, kredit;
  std::string text;
};

struct Posting {
  int number, debet, kredit;
  double summa;
  friend bool operator==(const Posting&, const Posting&) = default;
};

class PeriodFixture {
 public:
  // `account_decimals` > 0 gives the account fields of every table that many
  // decimals (accounts such as 01.01), the way some installations keep them.
  explicit PeriodFixture(int account_decimals = 0);
  ~PeriodFixture();

  Context& ctx() { return *ctx_; }
  HeadlessBackend& screen() { return *backend_; }
  const std::filesystem::path& dir() const { return dir_; }

  void WriteAssets(const std::vector<Asset>& assets);
  void WriteFormulas(const std::vector<Formula>& formulas);
  void WritePostings(const std::vector<Posting>& postings);
  // Opens the asset table in area 1 with the order on NUMBER; marks the listed
  // asset numbers and sets MARK.
  void OpenAssets(const std::vector<int>& marked = {});
  void GoToAsset(int number);
  // The postings table's records, sorted by asset and account pair.
  std::vector<Posting> Postings();

  RecordingFormulaErrorSink errors;

 private:
  std::filesystem::path dir_;
  HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<FormulaEngine> formula_;
  std::ostringstream report_;
};

}  // namespace velt::testing
