// The grouped report frame that drives the asset register (VELTLPT1), the two
// turnover statements (OBORBLPT1, OBORALPT1) and the inventory list
// (OPISJLPT1): the grouping choice, the month's turnover totals, the five
// sections of the report's template printed group by group (1 sheet heading,
// 2 group heading, 3 one line per asset, 4 group footing, 5 grand total), the
// user's filter cases, the page feed, and putting the journal back as it was.
//
// Report variables are privates of the report run, so templates read them
// by name: NUMDIC (1 by division, 2 by species), and for every summed figure
// stem X the asset value DX, the group total IX (rounded after the group's
// last asset) and the grand total SX (rounded before the grand total prints).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reports/report_support.h"
#include "runtime/expr/context.h"

namespace velt {

// The asset current while one detail line is computed.
struct ReportAsset {
  Context& ctx;
  WorkArea& area;
  const ReportTurnover& totals;
  AmountRounder& rounder;
  double debet_account, kredit_account;  // I->DEBET, I->KREDIT
  int f_number, f_debet, f_kredit;

  double number() const { return area.GetNum(f_number); }
  double Num(int field) const { return area.GetNum(field); }
  Value Round(double x) const { return rounder.Round(x); }
  // An unrounded amount, in the amount format's decimals.
  Value Amount(double x) const { return Value::Num(x, rounder.decimals()); }
};

// A grouping the report keeps whatever the user would choose: the groups are
// the entries of `dict` (code D1, opened with `ntx`), an asset's group its
// field `field`. An empty `dict` makes one group of every asset. No question
// is asked, NUMDIC is 0, and the selection in force applies as it stands.
struct ReportGrouping {
  std::string dict, ntx, field;
};

struct GroupedReport {
  std::string_view name;           // the procedure, as the error handler names it
  std::string_view template_file;  // "velt.prn", ...
  std::vector<std::string> totals;  // figure stems summed asset -> group -> grand
  std::vector<std::string> extra;   // other asset-level variables of the run
  // Sets the extra variables of the current asset and returns its D values of
  // `totals`, in that order.
  std::function<std::vector<Value>(ReportAsset&)> per_asset;
  // Unset: grouped by division or species as the user chooses.
  std::optional<ReportGrouping> grouping = std::nullopt;
  // Unset: every asset of a group; else only those it accepts (before
  // per_asset runs).
  std::function<bool(ReportAsset&)> include = nullptr;
};

// The grouping choice: " по подpазделению " (1), " по виду          " (2),
// Esc 0, in a box drawn in CMENU with TBOX. The screen is not restored.
int DICFRAG(Context& ctx, int y1, int x1, int y2, int x2);

// Runs the frame for `report` on the asset area that is current.
void RunGroupedReport(Context& ctx, const GroupedReport& report);

// The journal's state put back when a report ends, however it ends: the
// asset area selected, the user's filter set again (INITFILTER), the record
// that was current.
class JournalRestore {
 public:
  explicit JournalRestore(Context& ctx);
  ~JournalRestore();
  JournalRestore(const JournalRestore&) = delete;
  JournalRestore& operator=(const JournalRestore&) = delete;
  int area() const { return area_; }

 private:
  Context& ctx_;
  int area_;
  uint32_t record_;
};

// Values compared as the group condition compares a code with D1.
bool SameCode(const Value& a, const Value& b);

// A group code as the group condition compares it with D1, as a key.
std::string GroupKey(const Value& code, bool numeric_code);

// The groups' assets by GroupKey of their code field `f_group`, each in the
// asset area's order, found in one pass (over the records `cond` accepts
// when it is set) instead of one pass over the whole table per group. The
// area's filter is cleared.
std::unordered_map<std::string, std::vector<uint32_t>> GroupMembers(Context& ctx, WorkArea& assets,
                                                                    int f_group, const CondFn& cond);

// The group condition over the asset area: its group code field equals
// `code` (the group's D1).
CondFn GroupCondition(WorkArea& assets, int field, const Value& code);

}  // namespace velt
