#include "periods/raschet.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "core/memvars.h"
#include "formula/formula_engine.h"
#include "periods/period_support.h"
#include "periods/posting_stage.h"
#include "periods/raschet_summary.h"
#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_system.h"
#include "runtime/value/number_rules.h"
#include "runtime/value/trim.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/value_format.h"

namespace velt {

namespace {


std::vector<CalcFormula> LoadFormulas(Context& ctx) {
  std::vector<CalcFormula> out;
  AreaGuard guard(ctx);
  ctx.areas().Select(area::kTransient);
  WorkArea& come = ctx.area();
  if (!ctx.Check([&] { return come.Use("come.vlt"); })) return out;
  int f_name = FieldOrThrow(come, "NAME");
  int f_deb = FieldOrThrow(come, "DEBET");
  int f_kre = FieldOrThrow(come, "KREDIT");
  int f_sum = FieldOrThrow(come, "SUMMA");
  // Record order, deleted records included: the table is read as it stands.
  come.SetOrder(0);
  come.ClearFilter();
  ctx.Check([&] { return come.GoTop(); });
  while (!come.Eof()) {
    CalcFormula f;
    Value name = come.Get(f_name);
    f.name = name.is_char() ? RTrim(name.str()) : std::string();
    f.debet = come.GetNum(f_deb);
    f.kredit = come.GetNum(f_kre);
    Value text = come.Get(f_sum);
    if (!text.is_char()) ThrowEval(gen::kArg, std::string(msg::kArg), "TRANSLATE");
    f.text = TRANSLATE(text.str());
    out.push_back(std::move(f));
    ctx.Check([&] { return come.Skip(1); });
  }
  come.Close();
  return out;
}

// Fields of the postings table, and the widths its index key is built with.
struct PostingFields {
  int number, debet, kredit, summa;
  FieldDesc d_number, d_debet, d_kredit, d_summa;
  int summa_decimals;
};

PostingFields ReadPostingFields(WorkArea& ob) {
  PostingFields f{};
  f.number = FieldOrThrow(ob, "NUMBER");
  f.debet = FieldOrThrow(ob, "DEBET");
  f.kredit = FieldOrThrow(ob, "KREDIT");
  f.summa = FieldOrThrow(ob, "SUMMA");
  f.d_number = ob.Field(f.number);
  f.d_debet = ob.Field(f.debet);
  f.d_kredit = ob.Field(f.kredit);
  f.d_summa = ob.Field(f.summa);
  f.summa_decimals = f.d_summa.decimals;
  return f;
}

// The key texts of the last numbers and accounts posted: the postings of an
// asset share its number, and the formulas post to a few accounts, each
// formula mostly to the same ones.
struct KeyTexts {
  struct One {
    static constexpr std::size_t kKept = 8;
    struct Text {
      double x;
      std::string text;
    };
    std::vector<Text> kept;
    std::size_t next = 0;  // the one replaced when all are in use
    // `last` names the text given last to the caller, asked first.
    const std::string& Of(double v, const FieldDesc& d, std::size_t& last) {
      // Compared as numbers: -0 and 0 are one value and one text; a NaN is
      // never found and is formatted each time.
      if (last < kept.size() && kept[last].x == v) return kept[last].text;
      for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].x == v) {
          last = i;
          return kept[i].text;
        }
      if (kept.size() < kKept) {
        kept.push_back({v, StrOfField(v, d)});
        last = kept.size() - 1;
        return kept.back().text;
      }
      last = next;
      Text& t = kept[next];
      next = (next + 1) % kKept;
      t = {v, StrOfField(v, d)};
      return t.text;
    }
  };
  One number, debet, kredit;
  std::size_t last_number = 0;
  // The texts each formula was given last: a formula mostly posts to the
  // same accounts, not those of the formula before it.
  struct Last {
    std::size_t debet = 0, kredit = 0;
  };
};

// A result wider than SUMMA is told before anything is written: appended
// first, the posting would stay with a blank amount.
// `rounded` is the amount rounded to SUMMA's decimals, `text` the amount as
// SUMMA holds it.
bool AmountFits(Context& ctx, const PostingFields& f, double number, double rounded,
                const std::string& text) {
  // The fit of the rounded amount is that of the amount itself whenever
  // rounding it again changes nothing: both are then formatted from the
  // same number.
  const bool fits = RoundHalfAway(rounded, f.summa_decimals) == rounded
                        ? text.empty() || text[0] != '*' || f.d_summa.width == 0
                        : NumberFits(rounded, f.d_summa.width, f.summa_decimals);
  if (fits) return true;
  ErrorInfo e;
  e.gen_code = gen::kDataWidth;
  e.severity = 2;
  e.subsystem = "VELT";
  e.description = std::string("Результат формулы не помещается в поле SUMMA"_cp) + " (" +
                  FormatNumber(number, f.d_number.width, 0) + ")";
  e.operation = "RASCHET";
  e.can_default = true;
  ctx.RaiseError(e);
  return false;
}

// Context::Check without building a std::function for the call that
// succeeds: the first failure goes to the error handler, and a retry calls
// `op` again, as Check does. TryAfter is given the status of a first call
// already made.
template <class Op>
bool TryAfter(Context& ctx, Status s, Op op) {
  if (s.ok()) return true;
  bool first = true;
  return ctx.Check([&]() -> Status {
    if (first) {
      first = false;
      return s;
    }
    return op();
  });
}
template <class Op>
bool Try(Context& ctx, Op op) {
  return TryAfter(ctx, op(), op);
}

// A field that already holds the bytes the value would be written as is
// left alone: a posting computed again as it stands costs no write.
void PutNum(Context& ctx, WorkArea& ob, int field, const std::string& text, double x,
            const FieldDesc& d) {
  if (ob.GetRaw(field) != text)
    Try(ctx, [&] { return ob.Put(field, Value::Num(x, d.width, d.decimals)); });
}

// The entries of a postings table that was empty when the run began are
// appended in one append run (the index entries merged at its end), and the
// postings of one asset number are gathered here first: until the number
// changes, a later formula of the asset on the same accounts finds its entry
// here as the seek would find it in the table. A number that has had its
// entries before (see Fresh), or a value the fields cannot hold, ends the
// gathering, and the table takes the postings one by one from there, exactly
// as before.
struct Gathered {
  struct Entry {
    std::string deb_s, kre_s, summa_s;
    bool deleted;
  };
  bool on = false;
  std::string number_s;  // "" until the first posting
  // Numbers that have had their entries, when they are whole numbers the
  // field can hold (a bit each); for any other number the gathering needs
  // every number so far to have been higher than the one before.
  std::vector<bool> seen;
  bool rising = true;

  void Init(const FieldDesc& number) {
    if (number.decimals == 0 && number.width <= 8) {
      std::size_t n = 1;
      for (int i = 0; i < number.width; ++i) n *= 10;
      seen.assign(n, false);
    }
  }
  // True when no entry of this number can be in the table yet.
  bool Fresh(const std::string& num_s) {
    const bool higher = number_s.empty() || num_s > number_s;
    const bool was_rising = rising;
    rising = rising && higher;
    std::size_t i = num_s.find_first_not_of(' ');
    bool digits = i != std::string::npos;
    std::size_t n = 0;
    for (; digits && i < num_s.size(); ++i) {
      digits = num_s[i] >= '0' && num_s[i] <= '9';
      n = n * 10 + static_cast<std::size_t>(num_s[i] - '0');
    }
    if (digits && n < seen.size()) {
      if (seen[n]) return false;
      seen[n] = true;
      return true;
    }
    return was_rising && higher;
  }
  std::vector<Entry> entries;
  bool wrote_deleted = false;

  // Appends the entries of the asset number gathered so far, as the table
  // would have them had they been posted one by one. The texts are the
  // field's own formatting of each value (Put writes that text when it has
  // no stars, and Take lets no text with stars in).
  void Emit(Context& ctx, WorkArea& ob, const PostingFields& f) {
    for (const Entry& e : entries) {
      if (!Try(ctx, [&] { return ob.AppendBlank(); })) continue;
      // The four fields in one call; from a refusal on, each goes on its
      // own, as separate puts would have been told and retried.
      const WorkArea::RawField puts[] = {
          {f.number, number_s}, {f.debet, e.deb_s}, {f.kredit, e.kre_s}, {f.summa, e.summa_s}};
      std::size_t done = 0;
      Status s = ob.PutRawFields(puts, std::size(puts), &done);
      for (std::size_t i = done; i < std::size(puts); ++i) {
        auto put = [&] { return ob.PutRaw(puts[i].field, puts[i].bytes); };
        TryAfter(ctx, i == done ? std::move(s) : put(), put);
      }
      if (e.deleted) {
        ctx.Check([&] { return ob.Delete(); });
        wrote_deleted = true;
      }
    }
    entries.clear();
  }
  void Stop(Context& ctx, WorkArea& ob, const PostingFields& f) {
    Emit(ctx, ob, f);
    on = false;
  }
  // True when the posting has been taken; its amount text may then have
  // been moved into the gathered entry.
  bool Take(Context& ctx, WorkArea& ob, const PostingFields& f, const std::string& num_s,
            const std::string& deb_s, const std::string& kre_s, std::string& summa_s,
            bool zero) {
    // Stars: the field cannot hold the value and the table's own path says so.
    if (num_s[0] == '*' || deb_s[0] == '*' || kre_s[0] == '*' || (!zero && summa_s[0] == '*')) {
      Stop(ctx, ob, f);
      return false;
    }
    if (num_s != number_s) {
      if (!Fresh(num_s)) {
        Stop(ctx, ob, f);
        return false;
      }
      Emit(ctx, ob, f);
      number_s = num_s;
    }
    for (Entry& e : entries) {
      if (e.deb_s != deb_s || e.kre_s != kre_s) continue;
      // Found: a zero deletes it, any other value (re)places the amount.
      if (zero) {
        e.deleted = true;
      } else {
        e.deleted = false;
        e.summa_s = std::move(summa_s);
      }
      return true;
    }
    if (!zero) entries.push_back({deb_s, kre_s, std::move(summa_s), false});
    return true;
  }
};

// Posts one value under (number, debet, kredit): replaced, appended or removed.
// False when the value does not fit (reported; nothing written).
bool StorePosting(Context& ctx, WorkArea& ob, const PostingFields& f, KeyTexts& texts,
                KeyTexts::Last& last, Gathered& gathered, double number, double debet,
                double kredit, const Value& value) {
  // The key is built in the postings table's own widths, so that it matches
  // the index whatever the widths of the tables the accounts came from.
  const std::string& num_s = texts.number.Of(number, f.d_number, texts.last_number);
  const std::string& deb_s = texts.debet.Of(debet, f.d_debet, last.debet);
  const std::string& kre_s = texts.kredit.Of(kredit, f.d_kredit, last.kredit);
  double amount = value.is_num() ? value.num() : 0;
  const double rounded = RoundHalfAway(amount, f.summa_decimals);
  std::string summa_s = StrOfField(amount, f.d_summa);  // Take may move it away
  if (!AmountFits(ctx, f, number, rounded, summa_s)) return false;
  // An amount that the field shows as zero is zero: no entry of 0.00.
  bool zero = rounded == 0;
  if (gathered.on && gathered.Take(ctx, ob, f, num_s, deb_s, kre_s, summa_s, zero)) return true;
  std::string key = num_s + deb_s + kre_s;
  Try(ctx, [&] { return ob.Seek(Value::Char(key)); });
  if (!ob.Found()) {
    if (zero) return true;
    if (!ctx.Check([&] { return ob.AppendBlank(); })) return true;
  } else if (zero) {
    ctx.Check([&] { return ob.Delete(); });
    return true;
  } else if (ob.Deleted()) {
    // An earlier formula of this run set the pair to 0; a later non-zero value
    // replaces it, so the entry must not be packed away.
    ctx.Check([&] { return ob.Recall(); });
  }
  PutNum(ctx, ob, f.number, num_s, number, f.d_number);
  PutNum(ctx, ob, f.debet, deb_s, debet, f.d_debet);
  PutNum(ctx, ob, f.kredit, kre_s, kredit, f.d_kredit);
  if (ob.GetRaw(f.summa) != summa_s)
    ctx.Check([&] { return ob.Put(f.summa, Value::Num(amount, f.summa_decimals)); });
  return true;
}

}  // namespace

bool RunCalculation(Context& ctx, std::string* not_written) {
  std::vector<CalcFormula> formulas = LoadFormulas(ctx);
  CalcCounts& counts = ctx.State<CalcCounts>();
  counts = {};
  if (formulas.empty()) return false;
  if (not_written) not_written->clear();

  WorkAreas& areas = ctx.areas();
  const int asset_area = areas.current_number();
  WorkArea& assets = areas.current();
  const uint32_t saved_rec = assets.RecNo();

  std::string dict_name = VarText(ctx, "RASHETDIC");
  std::string dict_ntx = VarText(ctx, "RASHETNTX");
  std::string obor_dbf = VarText(ctx, "OBORDBF");
  std::string obor_ntx = VarText(ctx, "OBORNTX");
  bool by_species = AllTrim(dict_name) == "species.dic";

  WorkArea& ob = areas.area(area::kPostings);
  WorkArea& dict = areas.area(area::kGroup);
  // The postings go into copies that replace the table and its index only
  // when every write has succeeded (see PostingStage).
  PostingStage stage(ctx);
  std::string why;
  if (!stage.Prepare(obor_dbf, obor_ntx, &why)) {
    if (not_written) *not_written = why;
    return true;
  }
  FileFaultWatch faults(ctx, stage.names());
  areas.Select(area::kPostings);
  bool ob_open = ctx.Check([&] { return ob.Use(stage.dbf()); }) &&
                 ctx.Check([&] { return ob.OpenIndex(stage.ntx(), "str(NUMBER)+str(DEBET)+str(KREDIT)"); });
  areas.Select(area::kGroup);
  if (ctx.Check([&] { return dict.Use(dict_name); }))
    ctx.Check([&] { return dict.OpenIndex(dict_ntx); });
  areas.Select(asset_area);

  bool pack = true;
  if (ob_open) {
    PostingFields of = ReadPostingFields(ob);
    int a_number = FieldOrThrow(assets, "NUMBER");
    int a_code = FieldOrThrow(assets, by_species ? "SPECIES" : "DIVISION");
    int d_debet = dict.used() ? dict.FieldIndex("DEBET") : -1;
    int d_kredit = dict.used() ? dict.FieldIndex("KREDIT") : -1;

    KeyTexts texts;
    std::vector<KeyTexts::Last> last_texts(formulas.size());
    Gathered gathered;
    // An empty table: appended in one run (see Gathered).
    gathered.on = ob.RecCount() == 0 && !ob.shared() && ob.Order() >= 1 &&
                  ob.BeginAppendRun().ok();
    if (gathered.on) gathered.Init(of.d_number);
    // The codes met last and their accounts.
    struct DictHit {
      std::string code;
      double debet, kredit;
    };
    constexpr std::size_t kHits = 16;
    std::vector<DictHit> hits;
    std::size_t last_hit = 0;
    FormulaEngine* engine = nullptr;  // looked up once, when a formula first runs
    // A record named "=FIELD" sets that numeric field of the asset, in its
    // place among the postings: the field, or -1 (not one: skipped).
    std::vector<int> set_field(formulas.size(), -1);
    for (std::size_t fi = 0; fi < formulas.size(); ++fi) {
      const std::string& name = formulas[fi].name;
      if (!IsFieldFormula(name)) continue;
      const int i = assets.FieldIndex(AllTrim(name.substr(1)));
      if (i >= 0 && assets.Field(i).type == FieldType::kNumeric) set_field[fi] = i;
    }
    // Each formula is compiled once, against the asset table's layout.
    std::vector<CompiledFormula> programs;
    programs.reserve(formulas.size());
    for (const CalcFormula& f : formulas) programs.emplace_back(f.text);
    // One asset: every posting formula in order; false stops the run.
    auto calculate = [&]() -> bool {
      ++counts.assets;
      for (std::size_t fi = 0; fi < formulas.size(); ++fi) {
        const CalcFormula& f = formulas[fi];
        const int target = set_field[fi];
        if (f.text.empty() || (!f.name.empty() && target < 0)) continue;
        areas.Select(asset_area);
        if (engine == nullptr) engine = &FormulaEngineOf(ctx);
        Value v = engine->FORMULA(programs[fi]);
        // What FORMULA wrote into TOKENERROR.
        if (engine->TOKENERROR()) return false;
        if (target >= 0) {
          const FieldDesc& d = assets.Field(target);
          const double y = RoundHalfAway(v.is_num() ? v.num() : 0, d.decimals);
          // A value too wide is the error handler's; the field keeps its value.
          ctx.Check([&] { return assets.Put(target, Value::Num(y == 0 ? 0 : y, d.width, d.decimals)); });
          continue;
        }
        double dict_debet = 0, dict_kredit = 0;
        if (dict.used()) {
          // The dictionary does not change during the run: the accounts found
          // for a code serve every later asset of that code.
          const std::string_view code = assets.GetRaw(a_code);
          // A code is kept once: the one met last (the formulas of one asset
          // share its code) is asked first, then the others.
          const DictHit* found = nullptr;
          if (last_hit < hits.size() && hits[last_hit].code == code) {
            found = &hits[last_hit];
          } else {
            for (std::size_t i = 0; i < hits.size(); ++i)
              if (hits[i].code == code) {
                found = &hits[i];
                last_hit = i;
                break;
              }
          }
          if (found != nullptr) {
            dict_debet = found->debet;
            dict_kredit = found->kredit;
          } else {
            // A seek that raised an error is not remembered: the next asset
            // of the code seeks (and reports) again.
            const bool clean = ctx.Check([&] { return dict.Seek(assets.Get(a_code)); });
            if (dict.Found()) {
              if (d_debet >= 0) dict_debet = dict.GetNum(d_debet);
              if (d_kredit >= 0) dict_kredit = dict.GetNum(d_kredit);
            }
            if (clean) {
              if (hits.size() == kHits) hits.erase(hits.begin());
              hits.push_back({std::string(code), dict_debet, dict_kredit});
              last_hit = hits.size() - 1;
            }
          }
        }
        double debet = f.debet != 0 ? f.debet : dict_debet;
        double kredit = f.kredit != 0 ? f.kredit : dict_kredit;
        const bool posted =
            StorePosting(ctx, ob, of, texts, last_texts[fi], gathered, assets.GetNum(a_number),
                       debet, kredit, v);
        if (posted && v.is_num() && RoundHalfAway(v.num(), of.summa_decimals) != 0) ++counts.postings;
        areas.Select(asset_area);
        // As after a formula's own error, the run goes on with the next asset.
        if (!posted) return true;
      }
      return true;
    };

    const Value* mark = ctx.vars().Find("MARK");
    try {
      if (mark && mark->is_num() && mark->num() != 0) {
        ctx.Check([&] { return assets.GoTop(); });
        while (!assets.Eof()) {
          if (assets.Deleted() && !calculate()) break;
          Try(ctx, [&] { return assets.Skip(1); });
        }
      } else if (!assets.Eof()) {
        calculate();
      }
    } catch (...) {
      // What was posted before the fault stays, as when posted one by one.
      if (gathered.on) {
        try {
          gathered.Stop(ctx, ob, of);
        } catch (...) {
        }
      }
      throw;
    }
    if (gathered.on) {
      gathered.Emit(ctx, ob, of);
      // Nothing deleted: there is nothing to pack away, and the table is
      // already the one the pack would write.
      pack = gathered.wrote_deleted;
    }
  }

  dict.Close();
  if (ob.used()) {
    if (pack)
      ctx.Check([&] { return ob.Pack(); });
    else
      ctx.Check([&] { return ob.Commit(); });
    ob.Close();
  }
  // A posting given up on (a full disk, a write error) leaves the copies
  // behind: the month's postings stay as they were.
  if (!ob_open || faults.any()) {
    why = faults.any() ? faults.first() : fs::BaseName(obor_dbf);
  } else if (stage.Commit(&why)) {
    why.clear();
  }
  if (not_written) *not_written = why;
  areas.Select(asset_area);
  ctx.Check([&] { return assets.Goto(saved_rec); });
  return true;
}

void RASCHET(Context& ctx) {
  ProcScope proc(ctx, "RASCHET", __LINE__);
  std::string screen = SaveScreen(ctx);
  if (!YES_OR_NO(ctx, "", "Сделать pачет?"_cp, 1)) {
    RestoreScreen(ctx, screen);
    return;
  }
  if (!HasComputationTable(ctx)) {
    WARNWRITE(ctx, NoComputationTable());
    RestoreScreen(ctx, screen);
    return;
  }
  MSGWRITE(ctx, "Считаю..."_cp);
  AreaGuard guard(ctx);
  std::string not_written;
  if (!RunCalculation(ctx, &not_written))
    WARNWRITE(ctx, "Hе введены фоpмулы pасчета..."_cp);
  else if (!not_written.empty())
    WARNWRITE(ctx, std::string("Расчет не записан, проводки прежние: "_cp) +
                       not_written);
  else if (!FormulaEngineOf(ctx).TOKENERROR())  // a formula error has had its box
    WARNWRITE(ctx, CalculationDone(ctx.State<CalcCounts>()));
  RestoreScreen(ctx, screen);
}

void RegisterCalculationFunctions(FunctionTable& table) {
  table.Register("RASCHET", [](Context& ctx, Args) {
    RASCHET(ctx);
    return Value();
  });
}

}  // namespace velt
