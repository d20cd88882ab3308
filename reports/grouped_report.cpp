/*
 * Runs one grouped report from the grouping question to the grand total. RunGroupedReport declares
 * the report variables, builds the turnover, opens the group dictionary, reads the template and
 * then takes one of three paths: one group of all assets, the single group of the current asset,
 * or each dictionary entry in turn. GroupPrinter fills the template sections on all three paths,
 * passing figures through the run's private variables, so those must be set before a section is
 * filled. JournalRestore puts the asset area back on every return after its creation.
 */
#include "reports/grouped_report.h"

#include <cmath>
#include <unordered_map>

#include "cards/filter_apply.h"
#include "periods/period_support.h"
#include "reports/print_engine.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/trim.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/value_format.h"

namespace velt {

namespace {

bool ConfigFlag(Context& ctx, const char* field) {
  WorkArea* config = ctx.areas().Find("I");
  if (!config) return false;
  Value v = config->Get(FieldOrThrow(*config, field));
  return v.is_bool() && v.log();
}

}  // namespace

// Numbers match within 1e-9 and texts match without regard to trailing blanks, so "01" equals "01
// ". Values of different types go to ExactlyEqual.
bool SameCode(const Value& a, const Value& b) {
  if (a.is_num() && b.is_num()) return std::fabs(a.num() - b.num()) < 1e-9;
  if (a.is_char() && b.is_char()) {
    return RTrimView(a.str()) == RTrimView(b.str());
  }
  return ExactlyEqual(a, b);
}

// The returned condition holds a reference to the area and reads whichever record is current when
// called, so the area must outlive it. The code itself is copied.
CondFn GroupCondition(WorkArea& assets, int field, const Value& code) {
  if (assets.Field(field).type == FieldType::kNumeric && code.is_num()) {
    const double d1 = code.num();
    return [&assets, field, d1] { return std::fabs(assets.GetNum(field) - d1) < 1e-9; };
  }
  return [&assets, field, code] { return SameCode(assets.Get(field), code); };
}

// Scaling to millionths turns a number into a stable text key: 12.5 becomes "12500000", however
// the value was computed. A value that is neither text nor a number under numeric_code gives the
// empty key.
std::string GroupKey(const Value& v, bool numeric_code) {
  if (numeric_code && v.is_num()) return std::to_string(std::llround(v.num() * 1e6));
  std::string t = v.is_char() ? v.str() : std::string();
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::unordered_map<std::string, std::vector<uint32_t>> GroupMembers(Context& ctx, WorkArea& assets,
                                                                    int f_group,
                                                                    const CondFn& user_cond) {
  const bool numeric_code = assets.Field(f_group).type == FieldType::kNumeric;
  std::unordered_map<std::string, std::vector<uint32_t>> members;
  // With the filter off the walk meets the whole table, and user_cond alone decides which records
  // count.
  assets.ClearFilter();
  ctx.Check([&] { return assets.GoTop(); });
  while (!assets.Eof()) {
    if (!user_cond || user_cond()) {
      // The numeric branch must build the same key as GroupKey does for a number, or the
      // dictionary lookup would miss the group.
      const std::string key = numeric_code
                                  ? std::to_string(std::llround(assets.GetNum(f_group) * 1e6))
                                  : GroupKey(assets.Get(f_group), false);
      members[key].push_back(assets.RecNo());
    }
    // A failed skip ends the pass and keeps the members found so far.
    if (!ctx.Check([&] { return assets.Skip(1); })) break;
  }
  return members;
}

int DICFRAG(Context& ctx, int y1, int x1, int y2, int x2) {
  Console& con = ctx.console();
  con.SetColor(VarText(ctx, "CMENU"));
  BOXTENJ(ctx, y1, x1, y2, x2, VarText(ctx, "TBOX"));
  std::vector<MenuItem> items = {{y1 + 1, x1 + 1, std::string(" по подpазделению "_cp), ""},
                                 {y1 + 2, x1 + 1, std::string(" по виду          "_cp), ""}};
  return con.Menu(items, 1);
}

JournalRestore::JournalRestore(Context& ctx)
    : ctx_(ctx), area_(ctx.areas().current_number()), record_(ctx.area().RecNo()) {}

// The record is sought last, so a position left by the filter steps does not survive. The area is
// selected first because INITFILTER is given only the context.
JournalRestore::~JournalRestore() {
  WorkAreas& areas = ctx_.areas();
  areas.Select(area_);
  WorkArea& a = areas.current();
  a.ClearFilter();
  ctx_.Protect([&] {
    INITFILTER(ctx_);
    return Value();
  });
  ctx_.Check([&] { return a.Goto(record_); });
}

namespace {

// The names of a report's summed figures: DX per asset, IX per group, SX
// for the grand total; privates of the run, as are NUMDIC and the extras.
struct FigureNames {
  std::vector<std::string> d, i, s;
};

// The variables belong to the caller's ProcScope and last as long as it does. The stem SALDO
// yields DSALDO, ISALDO and SSALDO, at the same index in the three lists.
FigureNames DeclareFigures(ProcScope& proc, const GroupedReport& r) {
  const Value zero = Value::Int(0);
  proc.Private("NUMDIC", zero);
  FigureNames names;
  for (const std::string& stem : r.totals) {
    names.d.push_back("D" + stem);
    names.i.push_back("I" + stem);
    names.s.push_back("S" + stem);
    for (const std::string* n : {&names.d.back(), &names.i.back(), &names.s.back()})
      proc.Private(*n, zero);
  }
  for (const std::string& e : r.extra) proc.Private(e, zero);
  return names;
}

// What the configuration says about the run: the principal accounts, the
// page feed, and whether the user's filter names one division or species.
struct ReportSettings {
  double debet_account = 0, kredit_account = 0;
  std::string form_feed;
  bool single_group = false, with_species = false;
  std::string user_filter;
};

ReportSettings SettingsOf(Context& ctx) {
  ReportSettings st;
  WorkArea* config = ctx.areas().Find("I");
  if (config) {
    st.debet_account = config->GetNum(FieldOrThrow(*config, "DEBET"));
    st.kredit_account = config->GetNum(FieldOrThrow(*config, "KREDIT"));
    st.user_filter = AllTrim(config->Get(FieldOrThrow(*config, "L_FILTER")).str());
  }
  st.form_feed = ConfigFlag(ctx, "IS_LIST") ? "\f" : "";
  // DIVISION wins when the filter names both fields, so single_group and with_species are never
  // true together.
  st.single_group = st.user_filter.find("DIVISION") != std::string::npos;
  st.with_species = !st.single_group && st.user_filter.find("SPECIES") != std::string::npos;
  return st;
}

// Prints the report's sections group by group; false once printing stops.
class GroupPrinter {
 public:
  // The template's sections are split once; `form_feed` ends a group and
  // the grand total.
  GroupPrinter(Context& ctx, const GroupedReport& r, const FigureNames& names,
               const std::string* sec, const std::string& form_feed, ReportAsset& asset,
               int asset_area, int group_area)
      : ctx_(ctx), r_(r), names_(names), heading_(sec[1] + sec[2]), line_(sec[3]),
        footing_(sec[4] + form_feed), grand_total_(sec[1] + sec[5] + form_feed), asset_(asset),
        asset_area_(asset_area), group_area_(group_area), group_(r.totals.size()),
        grand_(r.totals.size(), 0.0) {}

  // The group's heading, with its totals at 0.
  bool Heading() {
    ctx_.areas().Select(group_area_);
    printing_ = MPRINTS(ctx_, heading_.Fill(ctx_));
    std::fill(group_.begin(), group_.end(), 0.0);
    for (const std::string& name : names_.i) SetVar(ctx_, name, asset_.Amount(0));
    ctx_.areas().Select(asset_area_);
    return printing_;
  }
  // One detail line with the asset current.
  bool Asset() {
    // A refused asset prints nothing and adds nothing, but hands back the earlier print state, so
    // the caller's loop goes on to the next one.
    if (r_.include && !r_.include(asset_)) return printing_;
    std::vector<Value> d = r_.per_asset(asset_);
    for (std::size_t k = 0; k < d.size() && k < names_.d.size(); ++k) SetVar(ctx_, names_.d[k], d[k]);
    printing_ = MPRINTS(ctx_, line_.Fill(ctx_));
    for (std::size_t k = 0; k < group_.size(); ++k) {
      // A figure that is not a number counts as 0 in the sum, though the line gets it unchanged.
      // per_asset has to return one value for each stem, in the order of totals.
      group_[k] += d[k].is_num() ? d[k].num() : 0;
      SetVar(ctx_, names_.i[k], asset_.Amount(group_[k]));
    }
    return printing_;
  }
  // The group's footing with its totals rounded, added to the grand total.
  bool Footing() {
    for (std::size_t k = 0; k < group_.size(); ++k) {
      // The rounded value replaces the sum and is what enters the grand total, so the printed
      // footings add up. With two decimals, two groups of 10.004 give 10.00 + 10.00 = 20.00, where
      // the raw sums would give 20.01.
      Value rounded = asset_.rounder.Round(group_[k]);
      SetVar(ctx_, names_.i[k], rounded);
      group_[k] = rounded.num();
    }
    // The footing is filled with the group's area current, while detail lines are filled with the
    // asset area that Heading selected.
    ctx_.areas().Select(group_area_);
    printing_ = MPRINTS(ctx_, footing_.Fill(ctx_));
    for (std::size_t k = 0; k < group_.size(); ++k) {
      grand_[k] += group_[k];
      SetVar(ctx_, names_.s[k], asset_.Amount(grand_[k]));
    }
    return printing_;
  }
  void GrandTotal() {
    for (std::size_t k = 0; k < grand_.size(); ++k)
      SetVar(ctx_, names_.s[k], asset_.rounder.Round(grand_[k]));
    ctx_.areas().Select(group_area_);
    MPRINTS(ctx_, grand_total_.Fill(ctx_));
  }
  // The state left by the last Heading, Asset or Footing call; callers test it before going on to
  // the next section.
  bool printing() const { return printing_; }

 private:
  Context& ctx_;
  const GroupedReport& r_;
  const FigureNames& names_;
  const TemplateForm heading_, line_, footing_, grand_total_;
  ReportAsset& asset_;
  int asset_area_, group_area_;  // the group's dictionary, or the assets' area without one
  // Both run parallel to the report's totals: group_ restarts at each heading, grand_ grows at
  // each footing.
  std::vector<double> group_, grand_;
  bool printing_ = true;
};

}  // namespace

// The order of the locals matters here, since they are destroyed in reverse: the print job and the
// turnover go first, then the journal is restored, and the private variables disappear last.
void RunGroupedReport(Context& ctx, const GroupedReport& r) {
  ProcScope proc(ctx, r.name, __LINE__);
  const FigureNames names = DeclareFigures(proc, r);

  // A fixed grouping skips the menu and leaves 0. Without one, 0 means the user pressed Esc, and
  // the run ends before the journal is touched.
  const int numdic = r.grouping ? 0 : DICFRAG(ctx, 9, 42, 12, 61);
  if (numdic == 0 && !r.grouping) return;
  SetVar(ctx, "NUMDIC", Value::Int(numdic));
  // One group of every asset: no dictionary behind it.
  const bool all_in_one = r.grouping && r.grouping->dict.empty();
  MSGWRITE(ctx, "Расчитываю..."_cp);

  // The month's turnover and the grouping dictionary.
  WorkAreas& areas = ctx.areas();
  JournalRestore restore(ctx);
  const int asset_area = restore.area();
  WorkArea& assets = areas.area(asset_area);
  ReportTurnover totals(ctx);
  switch (totals.Build()) {
    case ReportTurnover::Result::kOk:
      break;
    case ReportTurnover::Result::kBusy:
      WARNWRITE(ctx, Utf8ToCp866(kScratchBusyUtf8));
      return;
    case ReportTurnover::Result::kFailed:
      return;
  }
  WorkArea& dict = areas.area(area::kGroup);
  const std::string dic = numdic == 1 ? "division" : "species";
  const std::string dic_dbf = r.grouping ? r.grouping->dict : dic + ".dic";
  const std::string dic_ntx = r.grouping ? r.grouping->ntx : dic + ".ntx";
  // The index is opened only after the table, and a failure of either ends the run. One group of
  // all assets needs neither.
  if (!all_in_one && (!ctx.Check([&] { return dict.Use(dic_dbf); }) ||
                      !ctx.Check([&] { return dict.OpenIndex(dic_ntx, "D1"); })))
    return;
  areas.Select(asset_area);

  // The template and the question.
  MSGWRITE(ctx, VarText(ctx, "MSGPRN"));
  const std::string tmpl = ReadTemplate(ctx, std::string(r.template_file));
  if (tmpl.empty()) return;
  std::string sec[6];
  // Slot 0 stays empty so that the indexes equal the section numbers of the template.
  for (int k = 1; k <= 5; ++k) sec[k] = TemplateSection(tmpl, k);
  if (!QUESPRINT(ctx)) return;
  PrintJob job(ctx);

  ReportSettings st = SettingsOf(ctx);
  // A grouping of the report's own takes the selection in force as it stands.
  if (r.grouping) st.single_group = false;
  CondFn user_cond;
  // A fixed grouping turns any non-empty filter into a condition. With the user's own choice only
  // a filter naming SPECIES does; one naming DIVISION takes the single-group path instead.
  if (st.with_species || (r.grouping && !st.user_filter.empty())) {
    ctx.Protect([&] {
      user_cond = ctx.eval().ConditionOf(st.user_filter, asset_area);
      return Value();
    });
    // Without a usable condition the report ends here rather than list assets the filter leaves
    // out.
    if (!user_cond) return;
  }
  // One group of all assets compares no codes, so NUMBER merely gives f_group a valid field.
  const int f_group = all_in_one  ? FieldOrThrow(assets, "NUMBER")
                      : r.grouping ? FieldOrThrow(assets, r.grouping->field)
                                   : FieldOrThrow(assets, numdic == 1 ? "DIVISION" : "SPECIES");
  const int f_d1 = all_in_one ? -1 : FieldOrThrow(dict, "D1");
  AmountRounder rounder(ctx);
  ReportAsset asset{ctx,
                    assets,
                    totals,
                    rounder,
                    st.debet_account,
                    st.kredit_account,
                    FieldOrThrow(assets, "NUMBER"),
                    FieldOrThrow(assets, "DEBET"),
                    FieldOrThrow(assets, "KREDIT")};
  const bool numeric_code = assets.Field(f_group).type == FieldType::kNumeric;
  // The map stays empty on the two paths that walk the assets directly. This also spares the
  // single-group path the filter reset inside GroupMembers.
  const auto members = st.single_group || all_in_one
                           ? std::unordered_map<std::string, std::vector<uint32_t>>{}
                           : GroupMembers(ctx, assets, f_group, user_cond);
  GroupPrinter out(ctx, r, names, sec, st.form_feed, asset, asset_area,
                   all_in_one ? asset_area : area::kGroup);

  if (all_in_one) {
    // Every asset of the selection, in the asset area's order.
    std::vector<uint32_t> all;
    // Record numbers are gathered first and visited by Goto afterwards, so the selection is
    // settled before the first line prints.
    assets.ClearFilter();
    ctx.Check([&] { return assets.GoTop(); });
    while (!assets.Eof()) {
      if (!user_cond || user_cond()) all.push_back(assets.RecNo());
      if (!ctx.Check([&] { return assets.Skip(1); })) break;
    }
    if (out.Heading())
      for (uint32_t recno : all)
        if (!ctx.Check([&] { return assets.Goto(recno); }) || !out.Asset()) break;
    // Footing is skipped once printing has stopped, and the grand total follows only a footing
    // that printed.
    if (out.printing() && out.Footing()) out.GrandTotal();
    areas.Select(asset_area);
    return;
  }

  if (st.single_group) {
    // One group, the journal's current asset's, under the user's filter;
    // no grand total after it. An empty dictionary prints the grand total
    // alone, as every other grouping does.
    const Value code = assets.Get(f_group);
    ctx.Check([&] { return dict.GoTop(); });
    if (dict.Eof()) {
      out.GrandTotal();
    } else {
      // Leaves the dictionary on the current asset's entry, so that the heading and footing are
      // filled from it.
      while (!dict.Eof() && !SameCode(dict.Get(f_d1), code))
        if (!ctx.Check([&] { return dict.Skip(1); })) break;
      if (out.Heading()) {
        ctx.Check([&] { return assets.GoTop(); });
        while (!assets.Eof() && out.Asset())
          if (!ctx.Check([&] { return assets.Skip(1); })) break;
      }
      if (out.printing()) out.Footing();
    }
    areas.Select(asset_area);
    return;
  }

  // Every group of the dictionary, in its order.
  ctx.Check([&] { return dict.GoTop(); });
  while (!dict.Eof() && out.printing()) {
    if (out.Heading()) {
      // The key follows the type of the asset field, not of D1, so both sides are built alike.
      // Assets whose code has no dictionary entry are never looked up and stay out of the grand
      // total, while an entry without assets still gets its heading and footing.
      auto it = members.find(GroupKey(dict.Get(f_d1), numeric_code));
      if (it != members.end())
        for (uint32_t recno : it->second)
          if (!ctx.Check([&] { return assets.Goto(recno); }) || !out.Asset()) break;
    }
    // The inner break leaves only the asset loop; this test keeps the footing from printing after
    // a stop.
    if (!out.printing()) break;
    out.Footing();
    if (!ctx.Check([&] { return dict.Skip(1); })) break;
  }
  // A failed skip in the dictionary also arrives here with printing still on, so the groups done
  // so far get their grand total.
  if (out.printing()) out.GrandTotal();
  areas.Select(asset_area);
}

}  // namespace velt
