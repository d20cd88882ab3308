#include "periods/carry_over.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/period.h"
#include "formula/formula_engine.h"
#include "periods/period_support.h"
#include "periods/switch_probe.h"
#include "runtime/value/number_rules.h"
#include "ui/common/area_roles.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {


struct CarryFormula {
  std::string name;
  double debet = 0, kredit = 0;
  std::string text;  // passed through TRANSLATE
};

// Turnover totals by (asset, debit, credit), summed over every entry of the key.
struct PairKey {
  double number, debet, kredit;
  bool operator==(const PairKey&) const = default;
};
struct PairHash {
  std::size_t operator()(const PairKey& k) const {
    std::hash<double> h;
    return h(k.number) * 1000003u ^ h(k.debet) * 10007u ^ h(k.kredit);
  }
};
using Totals = std::unordered_map<PairKey, double, PairHash>;

// Account numbers compared as the index key would: rounded to the field's
// decimals, so 20.01 read from two tables is one account.
double AccountKey(double x, int decimals) { return RoundHalfAway(x, decimals); }

bool ReadTotals(Context& ctx, const std::string& dbf, Totals* out, int* account_decimals) {
  AreaGuard guard(ctx);
  ctx.areas().Select(area::kOborot);
  WorkArea& ob = ctx.area();
  if (!ctx.Check([&] { return ob.Use(dbf); })) return false;
  const int f_num = FieldOrThrow(ob, "NUMBER"), f_deb = FieldOrThrow(ob, "DEBET");
  const int f_kre = FieldOrThrow(ob, "KREDIT"), f_sum = FieldOrThrow(ob, "SUMMA");
  const int dec = ob.Field(f_deb).decimals;
  *account_decimals = dec;
  bool ok = ctx.Check([&] { return ob.GoTop(); });
  while (ok && !ob.Eof()) {
    PairKey k{ob.GetNum(f_num), AccountKey(ob.GetNum(f_deb), dec),
              AccountKey(ob.GetNum(f_kre), dec)};
    (*out)[k] += ob.GetNum(f_sum);
    ok = ctx.Check([&] { return ob.Skip(1); });
  }
  ob.Close();
  return ok;
}

bool LoadCarryFormulas(Context& ctx, const std::string& come, std::vector<CarryFormula>* out) {
  AreaGuard guard(ctx);
  ctx.areas().Select(area::kTransient);
  WorkArea& t = ctx.area();
  if (!ctx.Check([&] { return t.Use(come); })) return false;
  const int f_name = FieldOrThrow(t, "NAME"), f_deb = FieldOrThrow(t, "DEBET");
  const int f_kre = FieldOrThrow(t, "KREDIT"), f_sum = FieldOrThrow(t, "SUMMA");
  bool ok = ctx.Check([&] { return t.GoTop(); });
  while (ok && !t.Eof()) {
    CarryFormula f;
    Value name = t.Get(f_name);
    f.name = name.is_char() ? name.str() : std::string();
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    while (!f.name.empty() && f.name.front() == ' ') f.name.erase(0, 1);
    if (!f.name.empty()) {
      f.debet = t.GetNum(f_deb);
      f.kredit = t.GetNum(f_kre);
      Value sum = t.Get(f_sum);
      f.text = TRANSLATE(sum.is_char() ? sum.str() : std::string());
      out->push_back(std::move(f));
    }
    ok = ctx.Check([&] { return t.Skip(1); });
  }
  t.Close();
  return ok;
}

bool TokenError(Context& ctx) {
  const Value* v = ctx.vars().Find("TOKENERROR");
  return v && v->is_bool() && v->log();
}

}  // namespace

CarryOverResult CarryOver(Context& ctx) {
  ProcScope proc(ctx, "INPMONTH", __LINE__);
  CarryOverResult r;
  const std::string use = VarText(ctx, "USE_PATH");
  const std::string obor = use + VarText(ctx, "OBORDBF");

  Totals totals;
  int acc_dec = 0;
  std::vector<CarryFormula> formulas;
  if (!ReadTotals(ctx, obor, &totals, &acc_dec) ||
      !LoadCarryFormulas(ctx, use + "come.vlt", &formulas)) {
    r.ok = false;
    return r;
  }

  OPENDBF(ctx);
  WorkArea& a = ctx.areas().area(area::kAssets);
  if (!a.used()) {
    r.ok = false;
    return r;
  }
  a.ClearFilter();
  // Each formula's target resolved once: a name that is not a numeric field
  // of the asset table is skipped, as is an empty formula.
  struct Target {
    const CarryFormula* f;
    int field;
    FieldDesc desc;
  };
  std::vector<Target> targets;
  for (const CarryFormula& f : formulas) {
    int i = a.FieldIndex(f.name);
    if (i < 0 || a.Field(i).type != FieldType::kNumeric || f.text.empty()) continue;
    targets.push_back({&f, i, a.Field(i)});
  }
  const int f_number = FieldOrThrow(a, "NUMBER");
  const int f_asumma = a.FieldIndex("ASUMMA");
  FormulaEngine& engine = FormulaEngineOf(ctx);
  proc.Private("SUMMA", Value::Num(0, 2));

  auto put = [&](int field, const FieldDesc& d, double x) {
    // A value too wide for the field is the error handler's; the switch
    // stops then rather than carry a wrong figure.
    return ctx.Check([&] { return a.Put(field, Value::Num(RoundHalfAway(x, d.decimals), d.width, d.decimals)); });
  };

  r.ok = ctx.Check([&] { return a.GoTop(); });
  while (r.ok && !a.Eof()) {
    if (r.assets % 1000 == 0 && ProbeAt(ctx, "asset") != 0) {
      r.ok = false;
      break;
    }
    ++r.assets;
    if (f_asumma >= 0 && !put(f_asumma, a.Field(f_asumma), 0)) {
      r.ok = false;
      break;
    }
    const double number = a.GetNum(f_number);
    for (const Target& t : targets) {
      double s = 0;
      if (t.f->debet != 0 && t.f->kredit != 0) {
        auto it = totals.find(PairKey{number, AccountKey(t.f->debet, acc_dec),
                                      AccountKey(t.f->kredit, acc_dec)});
        if (it == totals.end()) continue;
        s = it->second;
      }
      ctx.vars().Assign("SUMMA", Value::Num(s, 2));
      ctx.areas().Select(area::kAssets);
      Value v = engine.FORMULA(t.f->text);
      double x = v.is_num() ? v.num() : 0;
      if (TokenError(ctx)) {
        ++r.formula_errors;
        x = 0;
      }
      if (!put(t.field, t.desc, x)) {
        r.ok = false;
        break;
      }
    }
    if (r.ok) r.ok = ctx.Check([&] { return a.Skip(1); });
  }
  if (r.ok) r.ok = ctx.Check([&] { return a.Commit(); });

  if (r.ok) {
    AreaGuard guard(ctx);
    ctx.areas().Select(area::kOborot);
    WorkArea& ob = ctx.area();
    r.ok = ctx.Check([&] { return ob.Use(obor); }) && ProbeAt(ctx, "zap") == 0 &&
           ctx.Check([&] { return ob.Zap(); }) && ctx.Check([&] { return ob.Commit(); });
    ob.Close();
  }
  ctx.areas().Select(area::kAssets);
  return r;
}

}  // namespace velt
