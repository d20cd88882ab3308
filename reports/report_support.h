// What the fixed reports share: reading a print template and taking a
// section out of it, the amount rounding through the configuration field
// FORMAT, and the month's turnover totalled by asset and account pair into
// the scratch table "temp.dbf" (work area 2) with the sums of one asset
// against the balance accounts of "balans.dic".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "periods/scratch_guard.h"
#include "runtime/expr/context.h"

namespace velt {

// The template file read whole by its bare name from the working directory
// (found case-insensitively); a missing file reads as "".
std::string ReadTemplate(Context& ctx, const std::string& name);
// Section k (marker byte k, 1..5): the text strictly between the first and
// the last byte k; "" when k occurs fewer than two times or the two are
// adjacent. Marker bytes of other sections inside it stay.
std::string TemplateSection(std::string_view text, int k);

// Rounds amounts the way the table engine stores them: the amount is stored
// into I->FORMAT and read back, so it carries FORMAT's width and decimals.
// An amount too wide for the field is not stored and raises nothing: it
// comes back rounded to the decimals in FORMAT's width, so the report prints
// it as asterisks and goes on (FormatAmount).
class AmountRounder {
 public:
  explicit AmountRounder(Context& ctx);
  Value Round(double x);
  int decimals() const { return decimals_; }

 private:
  Context& ctx_;
  WorkArea* config_ = nullptr;
  int field_ = -1;
  int decimals_ = 2;
};

// The message shown when another copy of the program holds the scratch files.
inline constexpr std::string_view kScratchBusyUtf8 = "Отчет сейчас считает другая копия программы...";

// The month's turnover totals and the balance accounts, for the lookups
// T(n, d, c) of the reports. Build() takes the scratch lock, totals the
// postings table into "temp.dbf" through "temp.ntx", leaves "temp.dbf" open
// in area 2 with "temp.ntx" over it, and opens "balans.dic" in area 4.
// Close() closes areas 2 and 4 (and the grouping dictionary in area 3) and
// erases the scratch files; the destructor does it too.
class ReportTurnover {
 public:
  explicit ReportTurnover(Context& ctx);
  ~ReportTurnover();
  ReportTurnover(const ReportTurnover&) = delete;
  ReportTurnover& operator=(const ReportTurnover&) = delete;

  enum class Result { kOk, kBusy, kFailed };
  Result Build();
  void Close();

  // Σ over the balance accounts b (in the dictionary's order, an account
  // listed twice counting twice) of T(number, account, b): what was debited
  // to `account` against them; and of T(number, b, account): credited.
  double Debited(double number, double account) const;
  double Credited(double number, double account) const;
  // T(number, debit, credit) for every balance account b as debit (credit
  // = account) or as credit (debit = account), one figure per dictionary
  // record in its index order (the journal orders' columns).
  void PerAccount(double number, double account, bool account_is_debit,
                  std::vector<double>* out) const;
  const std::vector<double>& accounts() const { return accounts_; }

 private:
  struct PairSum {
    int64_t debet, kredit;
    double summa;
  };
  int64_t NumberKey(double x) const;
  int64_t DebitKey(double x) const;
  int64_t CreditKey(double x) const;
  const std::vector<PairSum>* Of(double number) const;

  Context& ctx_;
  std::unique_ptr<ScratchGuard> lock_;
  std::unordered_map<int64_t, std::vector<PairSum>> by_asset_;
  std::vector<double> accounts_;
  std::unordered_map<int64_t, int> listed_debit_, listed_credit_;
  double scale_number_ = 1, scale_debet_ = 1, scale_kredit_ = 1;
  std::string temp_dbf_, temp_ntx_;
  bool open_ = false;
};

// Sets the memory variable (a private of the running report when declared
// there) by name. The reports' names are already canonical (upper case, at
// most ten letters), which saves converting them for every asset.
void SetVar(Context& ctx, const std::string& name, Value v);

}  // namespace velt
