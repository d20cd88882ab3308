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

bool SameCode(const Value& a, const Value& b) {
  if (a.is_num() && b.is_num()) return std::fabs(a.num() - b.num()) < 1e-9;
  if (a.is_char() && b.is_char()) {
    return RTrimView(a.str()) == RTrimView(b.str());
  }
  return ExactlyEqual(a, b);
}

CondFn GroupCondition(WorkArea& assets, int field, const Value& code) {
  if (assets.Field(field).type == FieldType::kNumeric && code.is_num()) {
    const double d1 = code.num();
    return [&assets, field, d1] { return std::fabs(assets.GetNum(field) - d1) < 1e-9; };
  }
  return [&assets, field, code] { return SameCode(assets.Get(field), code); };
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

void RunGroupedReport(Context& ctx, const GroupedReport& r) {
  ProcScope proc(ctx, r.name, __LINE__);
  const Value zero = Value::Int(0);
  proc.Private("NUMDIC", zero);
  std::vector<std::string> d_names, i_names, s_names;
  for (const std::string& stem : r.totals) {
    d_names.push_back("D" + stem);
    i_names.push_back("I" + stem);
    s_names.push_back("S" + stem);
    for (const std::string* n : {&d_names.back(), &i_names.back(), &s_names.back()})
      proc.Private(*n, zero);
  }
  for (const std::string& e : r.extra) proc.Private(e, zero);

  const int numdic = r.grouping ? 0 : DICFRAG(ctx, 9, 42, 12, 61);
  if (numdic == 0 && !r.grouping) return;
  // One group of every asset: no dictionary behind it.
  const bool all_in_one = r.grouping && r.grouping->dict.empty();
  SetVar(ctx, "NUMDIC", Value::Int(numdic));
  MSGWRITE(ctx, "Расчитываю..."_cp);

  WorkAreas& areas = ctx.areas();
  JournalRestore restore(ctx);
  const int asset_area = restore.area();
  WorkArea& assets = areas.area(asset_area);

  OborotTotals totals(ctx);
  switch (totals.Build()) {
    case OborotTotals::Result::kOk:
      break;
    case OborotTotals::Result::kBusy:
      WARNWRITE(ctx, Utf8ToCp866(kScratchBusyUtf8));
      return;
    case OborotTotals::Result::kFailed:
      return;
  }
  WorkArea& dict = areas.area(area::kGroup);
  const std::string dic = numdic == 1 ? "division" : "species";
  const std::string dic_dbf = r.grouping ? r.grouping->dict : dic + ".dic";
  const std::string dic_ntx = r.grouping ? r.grouping->ntx : dic + ".ntx";
  if (!all_in_one && (!ctx.Check([&] { return dict.Use(dic_dbf); }) ||
                      !ctx.Check([&] { return dict.OpenIndex(dic_ntx, "D1"); })))
    return;
  areas.Select(asset_area);

  MSGWRITE(ctx, VarText(ctx, "MSGPRN"));
  const std::string tmpl = ReadTemplate(ctx, std::string(r.template_file));
  if (tmpl.empty()) return;
  std::string sec[6];
  for (int k = 1; k <= 5; ++k) sec[k] = TemplateSection(tmpl, k);
  if (!QUESPRINT(ctx)) return;
  PrintJob job(ctx);

  WorkArea* config = areas.Find("I");
  const double debet_account = config ? config->GetNum(FieldOrThrow(*config, "DEBET")) : 0;
  const double kredit_account = config ? config->GetNum(FieldOrThrow(*config, "KREDIT")) : 0;
  const std::string form_feed = ConfigFlag(ctx, "IS_LIST") ? "\f" : "";
  const std::string user_filter =
      config ? AllTrim(config->Get(FieldOrThrow(*config, "L_FILTER")).str()) : "";
  const bool single_group = !r.grouping && user_filter.find("DIVISION") != std::string::npos;
  const bool with_species = !single_group && user_filter.find("SPECIES") != std::string::npos;
  CondFn user_cond;
  if (with_species || (r.grouping && !user_filter.empty())) {
    ctx.Protect([&] {
      user_cond = ctx.eval().ConditionOf(user_filter, asset_area);
      return Value();
    });
    if (!user_cond) return;
  }
  const std::string group_field =
      r.grouping ? r.grouping->field : numdic == 1 ? "DIVISION" : "SPECIES";
  const int f_group = all_in_one ? FieldOrThrow(assets, "NUMBER") : FieldOrThrow(assets, group_field);
  const int f_d1 = all_in_one ? -1 : FieldOrThrow(dict, "D1");

  AmountRounder rounder(ctx);
  ReportAsset asset{ctx,
                    assets,
                    totals,
                    rounder,
                    debet_account,
                    kredit_account,
                    FieldOrThrow(assets, "NUMBER"),
                    FieldOrThrow(assets, "DEBET"),
                    FieldOrThrow(assets, "KREDIT")};
  const std::size_t n = r.totals.size();
  std::vector<double> group(n), grand(n, 0.0);

  // The groups' assets, in the asset area's order, found in one pass: the
  // group condition (joined with the user's filter when that names SPECIES)
  // instead of one pass over the whole table per group.
  const bool numeric_code = assets.Field(f_group).type == FieldType::kNumeric;
  auto code_key = [numeric_code](const Value& v) {
    if (numeric_code && v.is_num()) return std::to_string(std::llround(v.num() * 1e6));
    std::string t = v.is_char() ? v.str() : std::string();
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  std::unordered_map<std::string, std::vector<uint32_t>> members;
  if (!single_group) {
    assets.ClearFilter();
    ctx.Check([&] { return assets.GoTop(); });
    while (!assets.Eof()) {
      if (!user_cond || user_cond()) {
        const std::string key = all_in_one ? std::string()
                                : numeric_code ? std::to_string(std::llround(assets.GetNum(f_group) * 1e6))
                                               : code_key(assets.Get(f_group));
        members[key].push_back(assets.RecNo());
      }
      if (!ctx.Check([&] { return assets.Skip(1); })) break;
    }
  }

  bool printing = true;
  // One detail line with the asset current.
  auto print_asset = [&] {
    if (r.include && !r.include(asset)) return;
    std::vector<Value> d = r.per_asset(asset);
    for (std::size_t k = 0; k < n; ++k) SetVar(ctx, d_names[k], d[k]);
    printing = MPRINTS(ctx, STRFRM(ctx, sec[3]));
    for (std::size_t k = 0; k < n; ++k) {
      group[k] += d[k].is_num() ? d[k].num() : 0;
      SetVar(ctx, i_names[k], asset.Amount(group[k]));
    }
  };

  if (!all_in_one) ctx.Check([&] { return dict.GoTop(); });
  bool one_done = false;  // the one group of every asset, printed
  auto more_groups = [&] { return all_in_one ? !one_done : !dict.Eof(); };
  while (more_groups() && printing) {
    if (single_group) {
      // One group: the journal's current asset's.
      const Value code = assets.Get(f_group);
      ctx.Check([&] { return dict.GoTop(); });
      while (!dict.Eof() && !SameCode(dict.Get(f_d1), code))
        if (!ctx.Check([&] { return dict.Skip(1); })) break;
    }
    areas.Select(all_in_one ? asset_area : area::kGroup);
    printing = MPRINTS(ctx, STRFRM(ctx, sec[1] + sec[2]));
    std::fill(group.begin(), group.end(), 0.0);
    for (std::size_t k = 0; k < n; ++k) SetVar(ctx, i_names[k], asset.Amount(0));

    areas.Select(asset_area);
    if (single_group) {
      // The user's filter stays in force.
      ctx.Check([&] { return assets.GoTop(); });
      while (!assets.Eof() && printing) {
        print_asset();
        if (!ctx.Check([&] { return assets.Skip(1); })) break;
      }
    } else {
      auto it = members.find(all_in_one ? std::string() : code_key(dict.Get(f_d1)));
      if (it != members.end())
        for (uint32_t recno : it->second) {
          if (!printing || !ctx.Check([&] { return assets.Goto(recno); })) break;
          print_asset();
        }
    }
    if (printing) {
      for (std::size_t k = 0; k < n; ++k) {
        Value rounded = rounder.Round(group[k]);
        SetVar(ctx, i_names[k], rounded);
        group[k] = rounded.num();
      }
      areas.Select(all_in_one ? asset_area : area::kGroup);
      printing = MPRINTS(ctx, STRFRM(ctx, sec[4] + form_feed));
      for (std::size_t k = 0; k < n; ++k) {
        grand[k] += group[k];
        SetVar(ctx, s_names[k], asset.Amount(grand[k]));
      }
      if (single_group)
        printing = false;
      else if (all_in_one)
        one_done = true;
      else if (!ctx.Check([&] { return dict.Skip(1); }))
        break;
    }
  }
  if (printing) {
    for (std::size_t k = 0; k < n; ++k) SetVar(ctx, s_names[k], rounder.Round(grand[k]));
    areas.Select(all_in_one ? asset_area : area::kGroup);
    MPRINTS(ctx, STRFRM(ctx, sec[1] + sec[5] + form_feed));
  }
  areas.Select(asset_area);
}

}  // namespace velt
