/*
 * Prepares the data that reports print: template text, rounded amounts and turnover per asset.
 * ReportTurnover::Build has to return kOk before the sums mean anything; it totals the postings on
 * disk, then copies totals and accounts into memory. Debited, Credited and PerAccount read only
 * these copies, so they touch no work area. Numbers are matched as scaled integers, which avoids
 * comparing doubles for equality.
 */
#include "reports/report_support.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "periods/period_support.h"
#include "runtime/platform/file_system.h"
#include "runtime/platform/memory_policy.h"
#include "runtime/value/number_rules.h"
#include "ui/common/area_roles.h"
#include "ui/format/amount_format.h"

namespace velt {

namespace {

// Brings postings of one asset and account pair next to each other, which Total needs to fold them
// into one record. The totals table is indexed by the same expression.
constexpr const char* kPostingsKey = "str(NUMBER)+str(DEBET)+str(KREDIT)";

// Rounds instead of truncating: 1.15 * 100 is slightly under 115 in binary, and a plain cast would
// give 114.
int64_t Scaled(double x, double scale) { return static_cast<int64_t>(std::llround(x * scale)); }

}  // namespace

std::string ReadTemplate(Context& ctx, const std::string& name) {
  auto path = fs::ResolveCaseInsensitive(fs::JoinPath(ctx.areas().working_dir(), name));
  if (!path) return {};
  // Binary mode keeps CR LF pairs and marker bytes exactly as stored.
  std::ifstream in(*path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TemplateSection(std::string_view text, int k) {
  const char marker = static_cast<char>(k);
  std::size_t first = text.find(marker), last = text.rfind(marker);
  // One marker gives last == first, two adjacent ones last == first + 1; both are empty. With
  // markers at 0 and 3, the two characters at 1 and 2 are returned.
  if (first == std::string_view::npos || last <= first + 1) return {};
  return std::string(text.substr(first + 1, last - first - 1));
}

AmountRounder::AmountRounder(Context& ctx) : ctx_(ctx) {
  config_ = ctx.areas().Find("I");
  if (config_ && config_->used()) {
    field_ = config_->FieldIndex("FORMAT");
    if (field_ >= 0) decimals_ = config_->Field(field_).decimals;
  }
  // Called only for the error it raises when FORMAT was not found; its result is dropped.
  if (field_ < 0) FieldOrThrow(config_ ? *config_ : ctx.areas().area(area::kConfig), "FORMAT");
}

Value AmountRounder::Round(double x) { return FormatAmount(ctx_, x).value; }

ReportTurnover::ReportTurnover(Context& ctx) : ctx_(ctx) {}

ReportTurnover::~ReportTurnover() {
  Close();
  // The totals are a block per asset: freed, they would stay in the heap.
  decltype(by_asset_)().swap(by_asset_);
  // Members are destroyed only after this body, so the swap above has to free the map first for
  // its memory to be returned here.
  ReturnFreeMemory();
}

// Each column has its own scale. With one decimal in DEBET and two in KREDIT, account 60.1 is 601
// as a debit key and 6010 as a credit key, so the kinds must not be mixed.
int64_t ReportTurnover::NumberKey(double x) const { return Scaled(x, scale_number_); }
int64_t ReportTurnover::DebitKey(double x) const { return Scaled(x, scale_debet_); }
int64_t ReportTurnover::CreditKey(double x) const { return Scaled(x, scale_kredit_); }

ReportTurnover::Result ReportTurnover::Build() {
  WorkAreas& areas = ctx_.areas();
  lock_ = std::make_unique<ScratchGuard>(areas.PathForNew("temp.lck"));
  // Returns before open_ is set, so Close does nothing and the scratch files of the copy holding
  // the lock are not erased.
  if (!lock_->held()) {
    lock_.reset();
    return Result::kBusy;
  }
  // Set before any file is made, so Close also cleans up after a build that fails halfway.
  open_ = true;
  AreaGuard guard(ctx_);
  temp_dbf_ = areas.PathForNew("temp.dbf");
  temp_ntx_ = areas.PathForNew("temp.ntx");
  const std::string obor = VarText(ctx_, "OBORDBF");

  areas.Select(area::kPostings);
  WorkArea& t = areas.current();
  // Indexes whatever table is open in t: first the postings, then the totals, both times into
  // "temp.ntx".
  auto index_here = [&] {
    return ctx_.Check([&] {
             return t.CreateIndex("temp.ntx", kPostingsKey, ctx_.eval().KeyOf(kPostingsKey, area::kPostings));
           }) &&
           ctx_.Check([&] { return t.OpenIndex("temp.ntx"); }) && ctx_.Check([&] { return t.SetOrder(1); });
  };
  bool ok = ctx_.Check([&] { return t.Use(obor); }) && index_here() &&
            ctx_.Check([&] { return t.Total("temp.dbf", {"SUMMA"}); });
  // Frees the area and the index file for the second round; done on failure too.
  t.Close();
  ok = ok && ctx_.Check([&] { return t.Use("temp.dbf"); }) && index_here();
  if (!ok) return Result::kFailed;

  // The totals are read once into memory: one look-up per asset instead of
  // an index seek per asset, account and figure.
  int f_n = FieldOrThrow(t, "NUMBER"), f_d = FieldOrThrow(t, "DEBET");
  int f_k = FieldOrThrow(t, "KREDIT"), f_s = FieldOrThrow(t, "SUMMA");
  scale_number_ = std::pow(10.0, t.Field(f_n).decimals);
  scale_debet_ = std::pow(10.0, t.Field(f_d).decimals);
  scale_kredit_ = std::pow(10.0, t.Field(f_k).decimals);
  // There are at most as many assets as total records, so the map does not rehash while it fills.
  by_asset_.reserve(t.RecCount() + 16);
  ctx_.Check([&] { return t.GoTop(); });
  while (!t.Eof()) {
    by_asset_[NumberKey(t.GetNum(f_n))].push_back(
        {DebitKey(t.GetNum(f_d)), CreditKey(t.GetNum(f_k)), t.GetNum(f_s)});
    if (!ctx_.Check([&] { return t.Skip(1); })) break;
  }

  areas.Select(area::kBalans);
  WorkArea& bal = areas.current();
  if (!ctx_.Check([&] { return bal.Use("balans.dic"); }) ||
      !ctx_.Check([&] { return bal.OpenIndex("balans.ntx", "D1"); }))
    return Result::kFailed;
  int f_d1 = FieldOrThrow(bal, "D1");
  ctx_.Check([&] { return bal.GoTop(); });
  while (!bal.Eof()) {
    accounts_.push_back(bal.GetNum(f_d1));
    if (!ctx_.Check([&] { return bal.Skip(1); })) break;
  }
  // Counts how often each account is listed, once per key kind, so that a sum can be weighted by
  // one look-up instead of a walk through the accounts.
  for (double d1 : accounts_) {
    ++listed_debit_[DebitKey(d1)];
    ++listed_credit_[CreditKey(d1)];
  }
  return Result::kOk;
}

void ReportTurnover::Close() {
  if (!open_) return;
  open_ = false;
  WorkAreas& areas = ctx_.areas();
  // The tables are closed before their files are erased, and the lock goes last, so another copy
  // cannot start on files still being removed.
  for (int n : {area::kPostings, area::kGroup, area::kBalans}) areas.area(n).Close();
  fs::EraseFile(temp_dbf_);
  fs::EraseFile(temp_ntx_);
  lock_.reset();
}

const std::vector<ReportTurnover::PairSum>* ReportTurnover::Of(double number) const {
  auto it = by_asset_.find(NumberKey(number));
  return it == by_asset_.end() ? nullptr : &it->second;
}

double ReportTurnover::Debited(double number, double account) const {
  const auto* pairs = Of(number);
  if (!pairs) return 0;
  const int64_t a = DebitKey(account);
  double sum = 0;
  for (const PairSum& p : *pairs) {
    if (p.debet != a) continue;
    auto it = listed_credit_.find(p.kredit);
    // A posting of 100 against an account listed twice adds 200; against an unlisted one it adds
    // nothing.
    if (it != listed_credit_.end()) sum += p.summa * it->second;
  }
  return sum;
}

double ReportTurnover::Credited(double number, double account) const {
  const auto* pairs = Of(number);
  if (!pairs) return 0;
  const int64_t a = CreditKey(account);
  double sum = 0;
  for (const PairSum& p : *pairs) {
    if (p.kredit != a) continue;
    auto it = listed_debit_.find(p.debet);
    if (it != listed_debit_.end()) sum += p.summa * it->second;
  }
  return sum;
}

void ReportTurnover::PerAccount(double number, double account, bool account_is_debit,
                                std::vector<double>* out) const {
  // Sized and zeroed first, so an asset without postings still gives one figure per account and
  // the columns stay aligned.
  out->assign(accounts_.size(), 0.0);
  const auto* pairs = Of(number);
  if (!pairs) return;
  for (std::size_t i = 0; i < accounts_.size(); ++i) {
    // The given account stays on one side while the listed ones take the other. An account listed
    // twice gets the full sum in both of its places.
    const int64_t d = account_is_debit ? DebitKey(account) : DebitKey(accounts_[i]);
    const int64_t c = account_is_debit ? CreditKey(accounts_[i]) : CreditKey(account);
    for (const PairSum& p : *pairs)
      if (p.debet == d && p.kredit == c) (*out)[i] += p.summa;
  }
}

void SetVar(Context& ctx, const std::string& name, Value v) {
  ctx.vars().AssignCanonical(name, std::move(v));
}

}  // namespace velt
