/*
 * Gathers what the month check compares the cards with and returns it as one MonthData.
 * LoadMonthData settles the open month and the amount format, then runs the loaders one after
 * another; those that share the transient area each open a table there, copy what they need and
 * close it, so the next finds the area free. The data is copied out, so nothing in the result
 * depends on an open table. CodeKey gives card values and dictionary codes one form, and
 * PostingsOf searches the order that LoadPostings sets up.
 */
#include "periods/month_check_data.h"

#include <algorithm>
#include <cctype>

#include "core/memvars.h"
#include "periods/period_support.h"
#include "runtime/platform/file_system.h"
#include "runtime/value/number_rules.h"
#include "runtime/value/trim.h"
#include "ui/common/area_roles.h"
#include "ui/format/value_format.h"

namespace velt::month_check {
namespace {

constexpr OpenOptions kReadOnly{.shared = true, .read_only = true};

// A table of the period opened for reading in `area`; false when it cannot be.
bool OpenForReading(Context& ctx, int area, const std::string& name, std::string* why = nullptr) {
  WorkArea& a = ctx.areas().area(area);
  Status s = a.Use(name, kReadOnly);
  // The reason is handed back only on request; of the callers here only LoadPostings asks for it,
  // the others just leave their data out.
  if (!s.ok() && why) *why = s.info().description + " " + s.info().filename;
  return s.ok();
}

// The fallback stands for a variable that is missing or not text. One that holds only blanks gives
// "", not the fallback.
std::string Text(Context& ctx, std::string_view var, std::string_view fallback) {
  const Value* v = ctx.vars().Find(var);
  return v && v->is_char() ? AllTrim(v->str()) : std::string(fallback);
}

void OpenMonth(Context& ctx, MonthData& d) {
  // The directory name decides before T_DATE does, since the date can be changed while the old
  // month stays open. "1996.04" gives year 1996 and month 4.
  std::string name = fs::BaseName(Text(ctx, "BAL_PATH", ""));
  auto digits = [&](std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < from + n; ++i)
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
  };
  // The digits are tested before std::stoi, which would throw on a name such as "abcd.ef".
  if (name.size() == 7 && name[4] == '.' && digits(0, 4) && digits(5, 2)) {
    d.year = std::stoi(name.substr(0, 4));
    d.month = std::stoi(name.substr(5, 2));
    return;
  }
  Value t = core::ConfigField(ctx, "T_DATE");
  if (t.is_date() && !t.date().empty()) {
    d.year = t.date().year();
    d.month = t.date().month();
  }
}

void LoadFormulas(Context& ctx, MonthData& d) {
  if (!OpenForReading(ctx, area::kTransient, "come.vlt")) return;
  WorkArea& come = ctx.areas().area(area::kTransient);
  const int f_name = come.FieldIndex("NAME"), f_deb = come.FieldIndex("DEBET");
  const int f_kre = come.FieldIndex("KREDIT"), f_sum = come.FieldIndex("SUMMA");
  if (f_name >= 0 && f_deb >= 0 && f_kre >= 0 && f_sum >= 0) {
    int row = 0;
    for (come.GoTop(); !come.Eof(); come.Skip(1)) {
      // Counted before the skips below, so that the row named in an error is the place in the
      // table: a formula after one skipped row is row 2.
      ++row;
      const Value text = come.Get(f_sum);
      if (!AllTrim(come.GetRaw(f_name)).empty() || !text.is_char()) continue;
      std::string t = TRANSLATE(text.str());
      if (t.empty()) continue;
      d.formulas.push_back({row, come.GetNum(f_deb), come.GetNum(f_kre), std::move(t)});
    }
  }
  come.Close();
}

void LoadPostings(Context& ctx, MonthData& d) {
  const std::string name = Text(ctx, "OBORDBF", "oborot.dbf");
  if (!OpenForReading(ctx, area::kPostings, name, &d.postings_failure)) return;
  WorkArea& ob = ctx.areas().area(area::kPostings);
  const int f_num = ob.FieldIndex("NUMBER"), f_deb = ob.FieldIndex("DEBET");
  const int f_kre = ob.FieldIndex("KREDIT"), f_sum = ob.FieldIndex("SUMMA");
  if (f_num < 0 || f_deb < 0 || f_kre < 0 || f_sum < 0) {
    // When a field is missing, the failure text names the file and the four fields it needs.
    d.postings_failure = name + ": NUMBER, DEBET, KREDIT, SUMMA";
  } else {
    d.summa_decimals = ob.Field(f_sum).decimals;
    d.postings.reserve(ob.RecCount());
    for (ob.GoTop(); !ob.Eof(); ob.Skip(1))
      d.postings.push_back({ob.GetNum(f_num), ob.GetNum(f_deb), ob.GetNum(f_kre), ob.GetNum(f_sum)});
    // A read that breaks off sets the failure text, but the postings read so far are kept and
    // sorted.
    if (!ob.last_status().ok()) d.postings_failure = ob.last_status().info().description;
    // PostingsOf and the search for postings without a card both need this order.
    std::stable_sort(d.postings.begin(), d.postings.end(),
                     [](const Posting& a, const Posting& b) { return a.number < b.number; });
  }
  ob.Close();
}

// Every code of the dictionary's field `code`, with `each` seeing the record.
template <class Each>
bool ReadDictionary(Context& ctx, const std::string& file, const std::string& code, Each each) {
  // False for a blank name, a table that does not open or a missing code field. An empty table
  // that has the field still counts as read.
  if (file.empty() || !OpenForReading(ctx, area::kTransient, file)) return false;
  WorkArea& dict = ctx.areas().area(area::kTransient);
  const int f = dict.FieldIndex(code);
  if (f >= 0)
    for (dict.GoTop(); !dict.Eof(); dict.Skip(1)) each(dict, dict.Get(f));
  dict.Close();
  return f >= 0;
}

void LoadCardDictionaries(Context& ctx, MonthData& d) {
  const std::string calc = Text(ctx, "RASHETDIC", "species.dic");
  const int n = core::ArrayLength(ctx, "ACCO_FLD");
  // The ACCO_ arrays run in parallel and count from 1; ACCO_FLD sets the length.
  for (int i = 1; i <= n; ++i) {
    CardDictionary cd;
    cd.field = core::Upper(AllTrim(core::ArrayText(ctx, "ACCO_FLD", i)));
    const std::string file = AllTrim(core::ArrayText(ctx, "ACCO_DBF", i));
    // The tax group has a check of its own, which knows the group's range.
    if (file.empty() || cd.field == "TAXGROUP") continue;
    // Labels carry dots as a leader to the input field, so "Шифр... " becomes "Шифр".
    std::string label = AllTrim(core::ArrayText(ctx, "ACCO_NAM", i));
    while (!label.empty() && (label.back() == '.' || label.back() == ' ')) label.pop_back();
    cd.label = label;
    cd.calculation_key = core::Upper(file) == core::Upper(calc);
    const bool read = ReadDictionary(ctx, file, AllTrim(core::ArrayText(ctx, "ACCO_COD", i)),
                                     [&](WorkArea&, const Value& v) { cd.codes.insert(CodeKey(v)); });
    // A dictionary that could not be read is left out altogether; kept with no codes, it would
    // make every card's code look unknown.
    if (read) d.dictionaries.push_back(std::move(cd));
  }
}

void LoadCalculationAccounts(Context& ctx, MonthData& d) {
  const std::string calc = Text(ctx, "RASHETDIC", "species.dic");
  d.calculation_field = core::Upper(calc) == "SPECIES.DIC" ? "SPECIES" : "DIVISION";
  ReadDictionary(ctx, calc, "D1", [&](WorkArea& dict, const Value& v) {
    const int fd = dict.FieldIndex("DEBET"), fk = dict.FieldIndex("KREDIT");
    // emplace keeps the first record of a repeated code. The tax groups below are assigned
    // instead, so there the last record counts.
    d.accounts_of_code.emplace(CodeKey(v), std::pair{fd >= 0 ? dict.GetNum(fd) : 0.0,
                                                     fk >= 0 ? dict.GetNum(fk) : 0.0});
  });
}

void LoadChartAndGroups(Context& ctx, MonthData& d) {
  std::unordered_set<double> chart;
  if (ReadDictionary(ctx, "balans.dic", "D1", [&](WorkArea&, const Value& v) {
        // The set is handed over only after a successful read. No set turns the account check off,
        // while an empty one would report every posting.
        if (v.is_num()) chart.insert(v.num());
      }))
    d.chart = std::move(chart);
  std::unordered_map<double, TaxGroup> groups;
  if (ReadDictionary(ctx, "taxgroup.dic", "D1", [&](WorkArea& dict, const Value& v) {
        const int lo = dict.FieldIndex("LIFEMIN"), hi = dict.FieldIndex("LIFEMAX");
        if (v.is_num())
          groups[v.num()] = {lo >= 0 ? dict.GetNum(lo) : 0, hi >= 0 ? dict.GetNum(hi) : 0};
      }))
    d.tax_groups = std::move(groups);
}

}  // namespace

std::string CodeKey(const Value& v) {
  // The letter in front keeps the number 12 apart from the text "12". Six fixed decimals give
  // equal numbers the same key.
  if (v.is_num()) return "N" + FormatNumber(v.num(), 24, 6);
  if (v.is_char()) return "C" + RTrim(v.str());
  return "?";
}

MonthData LoadMonthData(Context& ctx) {
  AreaGuard guard(ctx);
  MonthData d;
  OpenMonth(ctx, d);
  WorkArea& cfg = ctx.areas().area(area::kConfig);
  // Without an open configuration table or its FORMAT field, the defaults of MonthData stay.
  if (const int f = cfg.used() ? cfg.FieldIndex("FORMAT") : -1; f >= 0) {
    d.amount_width = cfg.Field(f).width;
    d.amount_decimals = cfg.Field(f).decimals;
  }
  LoadFormulas(ctx, d);
  LoadPostings(ctx, d);
  LoadCardDictionaries(ctx, d);
  LoadCalculationAccounts(ctx, d);
  LoadChartAndGroups(ctx, d);
  return d;
}

std::pair<const Posting*, const Posting*> PostingsOf(const MonthData& d, double number) {
  // Only the number of the probe is compared; its zeros fill the other fields. A number without
  // postings gives an empty range.
  auto range = std::equal_range(d.postings.begin(), d.postings.end(), Posting{number, 0, 0, 0},
                                [](const Posting& a, const Posting& b) { return a.number < b.number; });
  const Posting* base = d.postings.data();
  return {base + (range.first - d.postings.begin()), base + (range.second - d.postings.begin())};
}

}  // namespace velt::month_check
