#include "periods/carry_over.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memvars.h"
#include "core/period.h"
#include "periods/carry_formula.h"
#include "formula/formula_engine.h"
#include "periods/period_support.h"
#include "periods/raschet.h"
#include "periods/switch_probe.h"
#include "periods/turnover_totals.h"
#include "runtime/platform/file_system.h"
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

// Account numbers compared as the index key would: rounded to the field's
// decimals, so 20.01 read from two tables is one account.
double AccountKey(double x, int decimals) { return RoundHalfAway(x, decimals); }

// The bound below which a value rounded to the field's decimals certainly
// fits the field (sign, whole digits, point and decimals) and reads back as
// the very same double: its count of hundredths (or whatever the last
// decimal is) lies far below 2^50, where the field's text is exact and its
// reading correctly rounded. 0 where no value qualifies.
double SureBound(const FieldDesc& d) {
  const int whole = d.decimals > 0 ? d.width - d.decimals - 2 : d.width - 1;
  if (whole < 1 || whole + d.decimals > 15) return 0;
  return std::pow(10.0, whole);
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
    // "=FIELD" is set by the month's calculation, not here.
    if (!f.name.empty() && !IsFieldFormula(f.name)) {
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


// The turnover of the pairs that the formulas name: the table's accounts
// are rounded as its index rounds them.
bool ReadTurnover(Context& ctx, const std::string& dbf, const std::vector<CarryFormula>& formulas,
                  TurnoverTotals* totals, int* account_decimals) {
  AreaGuard guard(ctx);
  ctx.areas().Select(area::kPostings);
  WorkArea& ob = ctx.area();
  if (!ctx.Check([&] { return ob.Use(dbf); })) return false;
  const int f_num = FieldOrThrow(ob, "NUMBER"), f_deb = FieldOrThrow(ob, "DEBET");
  const int f_kre = FieldOrThrow(ob, "KREDIT"), f_sum = FieldOrThrow(ob, "SUMMA");
  const int dec = ob.Field(f_deb).decimals;
  *account_decimals = dec;
  for (const CarryFormula& f : formulas)
    if (f.debet != 0 && f.kredit != 0 && !f.text.empty())
      totals->AddPair(AccountKey(f.debet, dec), AccountKey(f.kredit, dec));
  const bool ok = totals->Read(ctx, ob, f_num, f_deb, f_kre, f_sum, dec);
  ob.Close();
  return ok;
}

// Each formula's target resolved once: a name that is not a numeric field
// of the asset table is skipped, as is an empty formula.
struct Target {
  const CarryFormula* f;
  int field;
  FieldDesc desc;
  int pair;      // -1: applies to every asset; else only with a turnover of this pair
  bool plain;    // evaluated by `sum`, not by the engine
  PlainSum sum;
  CompiledFormula program;  // when not plain
  double bound;  // SureBound of the field
};

// IIF(NEW_YEAR,A,B) takes the same branch for every asset of one switch:
// that branch, so that a plain one is carried the fast way. Any other text
// is returned as it is.
std::string_view ConstantBranch(std::string_view text, int new_year, const WorkArea& a) {
  constexpr std::string_view kHead = "IIF(NEW_YEAR,";
  if (text.substr(0, kHead.size()) != kHead || text.back() != ')' || a.FieldIndex("NEW_YEAR") >= 0)
    return text;
  const std::string_view args = text.substr(kHead.size(), text.size() - kHead.size() - 1);
  int depth = 0;
  std::size_t comma = std::string_view::npos;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char c = args[i];
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return text;
    if (c == ',' && depth == 0) {
      if (comma != std::string_view::npos) return text;
      comma = i;
    }
  }
  if (depth != 0 || comma == std::string_view::npos) return text;
  return new_year <= 0 ? args.substr(0, comma) : args.substr(comma + 1);
}

// 1 when the month opened lies in a later year than the working date.
int NewYearFlag(Context& ctx, std::optional<Date> new_date) {
  const Value t = core::ConfigField(ctx, "T_DATE");
  if (!t.is_date() || t.date().empty()) return 0;
  const Date old_date = t.date();
  const int next_year = new_date && !new_date->empty()
                            ? new_date->year()
                            : old_date.year() + (old_date.month() == 12 ? 1 : 0);
  return next_year > old_date.year() ? 1 : 0;
}

std::vector<Target> ResolveTargets(const WorkArea& a, const std::vector<CarryFormula>& formulas,
                                   int account_decimals, bool general, TurnoverTotals& totals,
                                   int new_year) {
  std::vector<Target> targets;
  for (const CarryFormula& f : formulas) {
    const int i = a.FieldIndex(f.name);
    if (i < 0 || a.Field(i).type != FieldType::kNumeric || f.text.empty()) continue;
    Target t{&f, i, a.Field(i), -1, false, {}, CompiledFormula(f.text), SureBound(a.Field(i))};
    if (f.debet != 0 && f.kredit != 0)
      t.pair = totals.AddPair(AccountKey(f.debet, account_decimals),
                              AccountKey(f.kredit, account_decimals));
    t.plain = !general && t.sum.Compile(ConstantBranch(f.text, new_year, a), a);
    targets.push_back(std::move(t));
  }
  return targets;
}

// Carries one asset after another, through one of two paths that give the
// same bytes: an asset whose formulas are all plain sums, with values that
// surely fit, is computed first and each changed field written once; any
// other goes formula by formula, each value written as it is computed.
class Carrier {
 public:
  Carrier(Context& ctx, WorkArea& a, std::vector<Target>& targets, TurnoverTotals& totals,
          bool general)
      : ctx_(ctx), a_(a), targets_(targets), totals_(totals), engine_(FormulaEngineOf(ctx)) {
    f_number_ = FieldOrThrow(a, "NUMBER");
    f_asumma_ = a.FieldIndex("ASUMMA");
    asumma_bound_ = f_asumma_ >= 0 ? SureBound(a.Field(f_asumma_)) : 0;
    all_plain_ = !general && std::all_of(targets.begin(), targets.end(),
                                         [](const Target& t) { return t.plain; });
    kept_.assign(a.Fields().size(), 0);
    kept_for_.assign(a.Fields().size(), -1);
  }

  // The current asset; false stops the switch (a write failed).
  bool Asset(long index, long* written_once, long* formula_errors) {
    const TurnoverTotals::Range turnover = totals_.Of(a_.GetNum(f_number_));
    if (all_plain_) {
      const int done = WrittenOnce(index, turnover);
      if (done != 0) {
        if (!targets_.empty()) engine_last_ = false;
        ++*written_once;
        return done > 0;
      }
    }
    return FormulaByFormula(turnover, formula_errors);
  }

  // After a plain formula, TOKENERROR is left as an evaluation without
  // error leaves it.
  void Finish() {
    if (engine_last_) return;
    ctx_.areas().Select(area::kAssets);
    engine_.FORMULA("0");
  }

 private:
  // The turnover of a target's pair for the asset: false when the target
  // does not apply to it.
  bool Turnover(const Target& t, TurnoverTotals::Range r, double* s) const {
    *s = 0;
    return t.pair < 0 || totals_.Sum(r, t.pair, s);
  }

  bool Put(int field, const FieldDesc& d, double x) {
    // A value too wide for the field is the error handler's; the switch
    // stops then rather than carry a wrong figure. The write that succeeds
    // (nearly all) goes without the handler's closure; a refused one
    // changes nothing and is done again under it.
    const double y = RoundHalfAway(x, d.decimals);
    if (a_.Put(field, Value::Num(y, d.width, d.decimals)).ok()) return true;
    return ctx_.Check([&] { return a_.Put(field, Value::Num(y, d.width, d.decimals)); });
  }

  // Each field's value is kept as the field would read it back after its
  // write, and each field changed is written once, in the order of its
  // first change. An asset with a value that might not fit (or not read
  // back the same) is left to FormulaByFormula, which then meets the width
  // error where it always did; nothing of the record has been written.
  // 1: done; 0: not this way (nothing written); -1: a write failed.
  int WrittenOnce(long now, TurnoverTotals::Range turnover) {
    changed_.clear();
    auto set = [&](int field, double y) {
      if (kept_for_[static_cast<std::size_t>(field)] != now) {
        kept_for_[static_cast<std::size_t>(field)] = now;
        changed_.push_back(field);
      }
      kept_[static_cast<std::size_t>(field)] = y;
    };
    auto read = [&](int field) {
      return kept_for_[static_cast<std::size_t>(field)] == now
                 ? kept_[static_cast<std::size_t>(field)]
                 : a_.GetNum(field);
    };
    if (f_asumma_ >= 0) {
      if (!(0 < asumma_bound_)) return 0;
      set(f_asumma_, 0);
    }
    for (const Target& t : targets_) {
      double s;
      if (!Turnover(t, turnover, &s)) continue;
      double y = RoundHalfAway(t.sum.EvaluateWith(read, s), t.desc.decimals);
      if (!(std::fabs(y) < t.bound)) return 0;
      if (y == 0) y = 0;  // the field reads back no "-0"
      set(t.field, y);
    }
    for (int field : changed_)
      if (!Put(field, a_.Field(field), kept_[static_cast<std::size_t>(field)])) return -1;
    return 1;
  }

  bool FormulaByFormula(TurnoverTotals::Range turnover, long* formula_errors) {
    if (f_asumma_ >= 0 && !Put(f_asumma_, a_.Field(f_asumma_), 0)) return false;
    for (Target& t : targets_) {
      double s;
      if (!Turnover(t, turnover, &s)) continue;
      double x;
      if (t.plain) {
        x = t.sum.Evaluate(a_, s);
        engine_last_ = false;
      } else {
        ctx_.vars().AssignCanonical(summa_name_, Value::Num(s, 2));
        ctx_.areas().Select(area::kAssets);
        Value v = engine_.FORMULA(t.program);
        x = v.is_num() ? v.num() : 0;
        engine_last_ = true;
        // What FORMULA wrote into TOKENERROR.
        if (engine_.TOKENERROR()) {
          ++*formula_errors;
          x = 0;
        }
      }
      if (!Put(t.field, t.desc, x)) return false;
    }
    return true;
  }

  Context& ctx_;
  WorkArea& a_;
  std::vector<Target>& targets_;
  TurnoverTotals& totals_;
  FormulaEngine& engine_;
  const std::string summa_name_ = CanonicalName("SUMMA");
  int f_number_ = -1, f_asumma_ = -1;
  double asumma_bound_ = 0;
  bool all_plain_ = false;
  // Whether the last formula evaluated went through the engine.
  bool engine_last_ = true;
  std::vector<double> kept_;
  std::vector<long> kept_for_;
  std::vector<int> changed_;
};

// The closed month's postings are gone from the new month.
bool EmptyTurnover(Context& ctx, const std::string& dbf) {
  AreaGuard guard(ctx);
  ctx.areas().Select(area::kPostings);
  WorkArea& ob = ctx.area();
  const bool ok = ctx.Check([&] { return ob.Use(dbf); }) && ProbeAt(ctx, "zap") == 0 &&
                  ctx.Check([&] { return ob.Zap(); }) && ctx.Check([&] { return ob.Commit(); });
  ob.Close();
  return ok;
}

// Opens the journal indexes found beside the table whose keys read only
// fields no carry-over formula writes: their entries stay as they are, so
// they come out of the carry-over matching the table without a rebuild. The
// walk stays in record order.
void OpenKeptIndexes(Context& ctx, WorkArea& a, const std::vector<Target>& targets,
                     std::vector<std::string>* kept) {
  std::vector<int> written;
  for (const Target& t : targets) written.push_back(t.field);
  if (const int f = a.FieldIndex("ASUMMA"); f >= 0) written.push_back(f);
  const std::string use = VarText(ctx, "USE_PATH");
  const int orders = core::ArrayLength(ctx, "INDEX_NTX");
  for (int i = 1; i <= orders; ++i) {
    const std::string ntx = core::ArrayText(ctx, "INDEX_NTX", i);
    const std::string key = core::ArrayText(ctx, "INDEX_KEY", i);
    if (ntx.empty() || key.empty() || !fs::Exists(use + ntx)) continue;
    FieldBytesKey reads = ctx.eval().FieldBytesKeyOf(key, area::kAssets);
    if (reads.reads.empty() || (reads.usable && !reads.usable())) continue;
    bool touched = false;
    for (int f : reads.reads)
      touched = touched || std::find(written.begin(), written.end(), f) != written.end();
    if (touched || !a.OpenIndex(use + ntx, key).ok()) continue;
    kept->push_back(ntx);
  }
  a.SetOrder(0);
}

}  // namespace

CarryOverResult CarryOver(Context& ctx, std::optional<Date> new_date) {
  ProcScope proc(ctx, "INPMONTH", __LINE__);
  CarryOverResult r;
  CarryOverPaths& paths = ctx.State<CarryOverPaths>();
  const std::string use = VarText(ctx, "USE_PATH");
  const std::string obor = use + VarText(ctx, "OBORDBF");

  std::vector<CarryFormula> formulas;
  TurnoverTotals totals;
  int acc_dec = 0;
  if (!LoadCarryFormulas(ctx, use + "come.vlt", &formulas) ||
      !ReadTurnover(ctx, obor, formulas, &totals, &acc_dec)) {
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
  const int new_year = NewYearFlag(ctx, new_date);
  std::vector<Target> targets =
      ResolveTargets(a, formulas, acc_dec, paths.general_only, totals, new_year);
  OpenKeptIndexes(ctx, a, targets, &r.kept_indexes);
  paths.kept_indexes = r.kept_indexes;
  proc.Private("SUMMA", Value::Num(0, 2));
  proc.Private("NEW_YEAR", Value::Int(new_year));

  Carrier carrier(ctx, a, targets, totals, paths.general_only);
  r.ok = ctx.Check([&] { return a.GoTop(); });
  while (r.ok && !a.Eof()) {
    if (r.assets % 1000 == 0 && ProbeAt(ctx, "asset") != 0) {
      r.ok = false;
      break;
    }
    ++r.assets;
    r.ok = carrier.Asset(r.assets, &paths.written_once, &r.formula_errors) &&
           ctx.Check([&] { return a.Skip(1); });
  }
  carrier.Finish();
  if (r.ok) r.ok = ctx.Check([&] { return a.Commit(); });
  if (r.ok) r.ok = EmptyTurnover(ctx, obor);
  ctx.areas().Select(area::kAssets);
  return r;
}

}  // namespace velt
