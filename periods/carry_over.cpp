#include "periods/carry_over.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memvars.h"
#include "core/period.h"
#include "periods/carry_formula.h"
#include "periods/raschet.h"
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

// Turnover totals by (asset, debit, credit), summed over every entry of the
// key in table order. They are grouped by asset: the carry-over finds an
// asset's few account pairs with one lookup, however many formulas it has;
// a lookup per formula into a table of every pair of the month costs a cache
// miss each on a large register.
struct PairSum {
  double debet, kredit, sum;
};

class Totals {
 public:
  // Entries in table order; keeps the order of the entries of each key.
  void Build(std::vector<double> numbers, std::vector<PairSum> entries) {
    const std::size_t n = numbers.size();
    std::size_t cap = 16;
    while (cap < 2 * n) cap *= 2;
    slots_.assign(cap, Slot{});
    mask_ = cap - 1;
    std::vector<uint32_t> group(n);
    std::vector<uint32_t> counts;
    for (std::size_t i = 0; i < n; ++i) {
      Slot& s = Probe(numbers[i]);
      if (s.group == kEmpty) {
        s.number = numbers[i];
        s.group = static_cast<uint32_t>(counts.size());
        counts.push_back(0);
      }
      group[i] = s.group;
      ++counts[s.group];
    }
    // Each asset's entries together, table order kept within it; then the
    // entries of one pair summed into the first of them.
    std::vector<uint32_t> start(counts.size() + 1, 0);
    for (std::size_t g = 0; g < counts.size(); ++g) start[g + 1] = start[g] + counts[g];
    std::vector<PairSum> sorted(n);
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i) sorted[fill[group[i]]++] = entries[i];
    pairs_.clear();
    pairs_.reserve(n);
    std::vector<uint32_t> begin(counts.size() + 1, 0);
    for (std::size_t g = 0; g < counts.size(); ++g) {
      begin[g] = static_cast<uint32_t>(pairs_.size());
      for (uint32_t i = start[g]; i < start[g + 1]; ++i) {
        const PairSum& e = sorted[i];
        PairSum* same = nullptr;
        for (std::size_t j = begin[g]; j < pairs_.size() && !same; ++j)
          if (pairs_[j].debet == e.debet && pairs_[j].kredit == e.kredit) same = &pairs_[j];
        if (same) {
          same->sum += e.sum;
        } else {
          // As a sum started from 0 (so -0 reads as 0).
          pairs_.push_back({e.debet, e.kredit, 0.0 + e.sum});
        }
      }
    }
    begin[counts.size()] = static_cast<uint32_t>(pairs_.size());
    for (Slot& s : slots_)
      if (s.group != kEmpty) {
        s.first = begin[s.group];
        s.last = begin[s.group + 1];
      }
  }

  // The asset's pairs: [*first, *last) of pairs().
  bool Find(double number, const PairSum** first, const PairSum** last) const {
    const Slot& s = const_cast<Totals*>(this)->Probe(number);
    if (s.group == kEmpty) return false;
    *first = pairs_.data() + s.first;
    *last = pairs_.data() + s.last;
    return true;
  }

 private:
  static constexpr uint32_t kEmpty = 0xffffffffu;
  struct Slot {
    double number = 0;
    uint32_t group = kEmpty;
    uint32_t first = 0, last = 0;
  };

  // The slot of `number`, or the empty one where it would go. Numbers are
  // compared as doubles (0 and -0 one key), as the index compares them.
  Slot& Probe(double number) {
    if (number == 0) number = 0;
    uint64_t h;
    std::memcpy(&h, &number, sizeof h);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.group == kEmpty || s.number == number) return s;
    }
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::vector<PairSum> pairs_;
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

bool ReadTotals(Context& ctx, const std::string& dbf, Totals* out, int* account_decimals) {
  AreaGuard guard(ctx);
  ctx.areas().Select(area::kOborot);
  WorkArea& ob = ctx.area();
  if (!ctx.Check([&] { return ob.Use(dbf); })) return false;
  const int f_num = FieldOrThrow(ob, "NUMBER"), f_deb = FieldOrThrow(ob, "DEBET");
  const int f_kre = FieldOrThrow(ob, "KREDIT"), f_sum = FieldOrThrow(ob, "SUMMA");
  const int dec = ob.Field(f_deb).decimals;
  *account_decimals = dec;
  std::vector<double> numbers;
  std::vector<PairSum> entries;
  numbers.reserve(ob.RecCount());
  entries.reserve(ob.RecCount());
  bool ok = ctx.Check([&] { return ob.GoTop(); });
  while (ok && !ob.Eof()) {
    numbers.push_back(ob.GetNum(f_num));
    entries.push_back({AccountKey(ob.GetNum(f_deb), dec), AccountKey(ob.GetNum(f_kre), dec),
                       ob.GetNum(f_sum)});
    ok = ctx.Check([&] { return ob.Skip(1); });
  }
  ob.Close();
  out->Build(std::move(numbers), std::move(entries));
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


}  // namespace

namespace {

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

}  // namespace

CarryOverResult CarryOver(Context& ctx, std::optional<Date> new_date) {
  ProcScope proc(ctx, "INPMONTH", __LINE__);
  CarryOverResult r;
  CarryOverPaths& paths = ctx.State<CarryOverPaths>();
  const bool general = paths.general_only;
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
    bool by_pair;          // applies only with the turnover of its account pair
    double debet, kredit;  // that pair, as the turnover's keys are compared
    bool plain;            // evaluated by `sum`, not by the engine
    PlainSum sum;
    double bound;          // SureBound of the field
  };
  std::vector<Target> targets;
  const int new_year = NewYearFlag(ctx, new_date);
  for (const CarryFormula& f : formulas) {
    int i = a.FieldIndex(f.name);
    if (i < 0 || a.Field(i).type != FieldType::kNumeric || f.text.empty()) continue;
    const bool by_pair = f.debet != 0 && f.kredit != 0;
    targets.push_back({&f, i, a.Field(i), by_pair, AccountKey(f.debet, acc_dec), AccountKey(f.kredit, acc_dec), false, {},
                       SureBound(a.Field(i))});
    targets.back().plain = !general && targets.back().sum.Compile(ConstantBranch(f.text, new_year, a), a);
  }
  const bool all_plain = std::all_of(targets.begin(), targets.end(), [](const Target& t) { return t.plain; });
  const int f_number = FieldOrThrow(a, "NUMBER");
  const int f_asumma = a.FieldIndex("ASUMMA");
  FormulaEngine& engine = FormulaEngineOf(ctx);
  proc.Private("SUMMA", Value::Num(0, 2));
  proc.Private("NEW_YEAR", Value::Int(new_year));

  const std::string summa_name = CanonicalName("SUMMA");

  auto put = [&](int field, const FieldDesc& d, double x) {
    // A value too wide for the field is the error handler's; the switch
    // stops then rather than carry a wrong figure.
    // The write that succeeds (nearly all) goes without the handler's
    // closure; a refused one changes nothing and is done again under it.
    const double y = RoundHalfAway(x, d.decimals);
    if (a.Put(field, Value::Num(y, d.width, d.decimals)).ok()) return true;
    return ctx.Check([&] { return a.Put(field, Value::Num(y, d.width, d.decimals)); });
  };

  // The turnover of a target's pair for the current asset: false when the
  // target does not apply to it.
  auto turnover = [&](const Target& t, bool has_turnover, const PairSum* first, const PairSum* last, double* s) {
    *s = 0;
    if (!t.by_pair) return true;
    if (!has_turnover) return false;
    const PairSum* p = first;
    while (p != last && !(p->debet == t.debet && p->kredit == t.kredit)) ++p;
    if (p == last) return false;
    *s = p->sum;
    return true;
  };

  // With plain sums only, an asset's record is written once: each field's
  // value is kept as the field would read it back after its write, and
  // each field changed is written once, in the order of its first change.
  // An asset with a value that might not fit (or not read back the same)
  // is done the general way, which then meets the width error where it
  // always did; nothing of the record has been written before that.
  const int field_count = static_cast<int>(a.Fields().size());
  std::vector<double> kept(static_cast<std::size_t>(field_count));
  std::vector<long> kept_for(static_cast<std::size_t>(field_count), -1);
  std::vector<int> changed;
  const double asumma_bound = f_asumma >= 0 ? SureBound(a.Field(f_asumma)) : 0;
  // 1: done; 0: not this way (nothing written); -1: a write failed.
  auto carry_once = [&](bool has_turnover, const PairSum* first, const PairSum* last) {
    const long now = r.assets;
    changed.clear();
    auto set = [&](int field, double y) {
      if (kept_for[static_cast<std::size_t>(field)] != now) {
        kept_for[static_cast<std::size_t>(field)] = now;
        changed.push_back(field);
      }
      kept[static_cast<std::size_t>(field)] = y;
    };
    auto read = [&](int field) {
      return kept_for[static_cast<std::size_t>(field)] == now ? kept[static_cast<std::size_t>(field)] : a.GetNum(field);
    };
    if (f_asumma >= 0) {
      if (!(0 < asumma_bound)) return 0;
      set(f_asumma, 0);
    }
    for (const Target& t : targets) {
      double s;
      if (!turnover(t, has_turnover, first, last, &s)) continue;
      double y = RoundHalfAway(t.sum.EvaluateWith(read, s), t.desc.decimals);
      if (!(std::fabs(y) < t.bound)) return 0;
      if (y == 0) y = 0;  // the field reads back no "-0"
      set(t.field, y);
    }
    for (int field : changed)
      if (!put(field, a.Field(field), kept[static_cast<std::size_t>(field)])) return -1;
    return 1;
  };

  // Whether the last formula evaluated went through the engine: after a
  // plain one, TOKENERROR is left as an evaluation without error leaves it.
  bool engine_last = true;
  r.ok = ctx.Check([&] { return a.GoTop(); });
  while (r.ok && !a.Eof()) {
    if (r.assets % 1000 == 0 && ProbeAt(ctx, "asset") != 0) {
      r.ok = false;
      break;
    }
    ++r.assets;
    const PairSum* first = nullptr;
    const PairSum* last = nullptr;
    const bool has_turnover = totals.Find(a.GetNum(f_number), &first, &last);
    if (all_plain && !general) {
      const int done = carry_once(has_turnover, first, last);
      if (done != 0) {
        if (!targets.empty()) engine_last = false;
        ++paths.written_once;
        r.ok = done > 0 && ctx.Check([&] { return a.Skip(1); });
        continue;
      }
    }
    if (f_asumma >= 0 && !put(f_asumma, a.Field(f_asumma), 0)) {
      r.ok = false;
      break;
    }
    for (const Target& t : targets) {
      double s;
      if (!turnover(t, has_turnover, first, last, &s)) continue;
      double x;
      if (t.plain) {
        x = t.sum.Evaluate(a, s);
        engine_last = false;
      } else {
        ctx.vars().AssignCanonical(summa_name, Value::Num(s, 2));
        ctx.areas().Select(area::kAssets);
        Value v = engine.FORMULA(t.f->text);
        x = v.is_num() ? v.num() : 0;
        engine_last = true;
        // What FORMULA wrote into TOKENERROR.
        if (engine.TOKENERROR()) {
          ++r.formula_errors;
          x = 0;
        }
      }
      if (!put(t.field, t.desc, x)) {
        r.ok = false;
        break;
      }
    }
    if (r.ok) r.ok = ctx.Check([&] { return a.Skip(1); });
  }
  if (!engine_last) {
    ctx.areas().Select(area::kAssets);
    engine.FORMULA("0");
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
