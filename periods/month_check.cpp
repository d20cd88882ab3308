/*
 * Runs every rule of the month check and returns the findings as lines. CheckMonth first loads the
 * comparison data, then walks the asset table twice: once to count the cards of each number, once
 * to run Checker::Card on each record. Card reads the fields found by AssetFields and appends to a
 * vector that CheckMonth owns; Checker keeps indexes into that vector, so it may only grow until
 * the second pass ends. QuietFormulas and AssetPosition are scope guards: they change the formula
 * engine's sink and area 1 for the run and put both back when CheckMonth ends.
 */
#include "periods/month_check.h"

#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "core/months_in_service.h"
#include "formula/formula_engine.h"
#include "formula/formula_error_sink.h"
#include "periods/month_check_data.h"
#include "periods/period_support.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/number_rules.h"
#include "runtime/value/trim.h"
#include "ui/common/area_roles.h"

namespace velt {
namespace {

using month_check::MonthData;
using month_check::Posting;

// What a line says. A number in a text is put after it by the rule.
constexpr std::string_view kFormulaFails = "ошибка в формуле расчета "_cp;
constexpr std::string_view kAtPosition = "позиция "_cp;
constexpr std::string_view kNoCharge = "нет начисления (F4 не выполнен)"_cp;
constexpr std::string_view kChargeDiffers = "начислено "_cp;
// Closes the text of a differing charge, whose expected amount then stands as the figure: 120
// posted against 100 reads "начислено 120.00, по формуле" with 100.00 beside it.
constexpr std::string_view kByFormula = ", по формуле"_cp;
constexpr std::string_view kDebetNotPositive = "стоимость не больше нуля"_cp;
constexpr std::string_view kKreditAboveDebet = "износ больше стоимости"_cp;
constexpr std::string_view kBelowLiquidation = "остаток ниже ликвидационной"_cp;
constexpr std::string_view kNoDateIn = "не указана дата ввода"_cp;
constexpr std::string_view kDateInLater = "дата ввода позже месяца"_cp;
constexpr std::string_view kMonthsDiffer = "месяцев в эксплуатации "_cp;
constexpr std::string_view kMonthsByDate = ", по дате"_cp;
constexpr std::string_view kNoLife = "способ без срока (LIFE 0)"_cp;
constexpr std::string_view kNoOutputAll = "способ без выработки (OUTPUTALL 0)"_cp;
constexpr std::string_view kTaxGroupMissing = "налоговой группы нет в справочнике"_cp;
constexpr std::string_view kTaxLifeOutside = "налоговый срок вне группы "_cp;
constexpr std::string_view kTaxNonLinear = "нелинейный метод в группе 8-10?"_cp;
constexpr std::string_view kNotInDictionary = "нет в справочнике: "_cp;
constexpr std::string_view kAccountMissing = "счета нет в плане счетов"_cp;
constexpr std::string_view kDuplicate = "номер повторяется на карточках"_cp;
constexpr std::string_view kOrphan = "проводки без карточки"_cp;
constexpr std::string_view kPostingsUnread = "проводки не прочитаны: "_cp;
constexpr std::string_view kF4NotRun = "расчет F4 не выполнен, карточек"_cp;
constexpr std::string_view kNoTaxDictionary = "нет справочника taxgroup.dic"_cp;

std::string Trimmed(std::string s) { return AllTrim(s); }
// For numbers, codes and month counts, where 12 gives "12"; money goes through Checker::Amount,
// which keeps the decimals.
std::string Whole(double x) { return Trimmed(FormatNumber(x, 20, 0)); }

// The fields a rule reads; -1 when the table lacks one.
struct AssetFields {
  int number, name, debet, kredit, months, date_in, in_service, liqvalue, method, life,
      outputall, taxgroup, taxlife, taxmethod, calc_code;
  std::vector<int> dict;  // per MonthData::dictionaries
  // Only NUMBER, DEBET and KREDIT are required. Any other field may be absent, so a rule must test
  // its index for -1 or read it through Checker::Num.
  explicit AssetFields(WorkArea& a, const MonthData& d) {
    auto f = [&](std::string_view n) { return a.FieldIndex(n); };
    number = FieldOrThrow(a, "NUMBER");
    debet = FieldOrThrow(a, "DEBET");
    kredit = FieldOrThrow(a, "KREDIT");
    name = f("NAME");
    months = f("MONTHS");
    date_in = f("DATE_IN");
    in_service = f("IN_SERVICE");
    // Card reads this field with log(), so a field of another type is treated as absent, and every
    // card then counts as in service.
    if (in_service >= 0 && a.Field(in_service).type != FieldType::kLogical) in_service = -1;
    liqvalue = f("LIQVALUE");
    method = f("METHOD");
    life = f("LIFE");
    outputall = f("OUTPUTALL");
    taxgroup = f("TAXGROUP");
    taxlife = f("TAXLIFE");
    taxmethod = f("TAXMETHOD");
    calc_code = f(d.calculation_field);
    // Adds one entry per dictionary, -1 included, because Codes uses the same index for both
    // vectors.
    for (const auto& cd : d.dictionaries) dict.push_back(f(cd.field));
  }
};

class Checker {
 public:
  // Holds references only: the context, the table and the month data must outlive the checker.
  // Field positions are looked up once here and serve every card.
  Checker(Context& ctx, WorkArea& assets, const MonthData& d)
      : ctx_(ctx), assets_(assets), d_(d), f_(assets, d) {}

  // The lines of the current record; `shared_number` when another card
  // carries its number too.
  void Card(bool shared_number, std::vector<CheckLine>& out) {
    out_ = &out;
    number_ = assets_.GetNum(f_.number);
    const double debet = assets_.GetNum(f_.debet), kredit = assets_.GetNum(f_.kredit);
    // Rounded as the fields hold amounts, so that a residual equal to
    // LIQVALUE is not taken as below it.
    const double residual = RoundHalfAway(debet - kredit, assets_.Field(f_.debet).decimals);
    const double liq = Num(f_.liqvalue);
    const bool in_service = f_.in_service < 0 || assets_.Get(f_.in_service).log();
    const double months = Num(f_.months);

    if (shared_number) Add(kDuplicate, Whole(number_));
    // Only the line about a missing charge depends on this condition. With DEBET 1000, KREDIT 900
    // and LIQVALUE 100 the residual is 100, not above LIQVALUE, so no charge is expected.
    Charge(shared_number, in_service && months >= 1 && residual > liq);
    if (debet <= 0) Add(kDebetNotPositive, Amount(debet));
    // The two findings exclude each other. KREDIT 1100 against DEBET 1000 gives the first one
    // alone, with the figure -100.00.
    if (kredit > debet) Add(kKreditAboveDebet, Amount(residual));
    else if (f_.liqvalue >= 0 && residual < liq) Add(kBelowLiquidation, Amount(residual));
    ServiceDates(in_service, months);
    Method();
    Tax();
    Codes();
    Accounts();
  }

  bool any_charge() const { return any_charge_; }
  // The lines (indexes into the output) that say a card has no charge.
  const std::vector<std::size_t>& no_charge() const { return no_charge_; }

 private:
  // An absent field reads as 0. Without MONTHS no card reaches the one month that a missing charge
  // needs, and without LIQVALUE any residual above zero will do.
  double Num(int field) const { return field >= 0 ? assets_.GetNum(field) : 0; }
  std::string Amount(double x) const {
    return Trimmed(FormatNumber(x, d_.amount_width, d_.amount_decimals));
  }
  // Record, number and name come from the table's current record at this moment, so area 1 must
  // still stand on the card being checked.
  void Add(std::string_view problem, std::string figure, bool warning = false) {
    CheckLine l;
    l.recno = assets_.RecNo();
    l.number = Trimmed(std::string(assets_.GetRaw(f_.number)));
    if (f_.name >= 0) l.name = Trimmed(std::string(assets_.GetRaw(f_.name)));
    l.problem = std::string(problem);
    l.figure = std::move(figure);
    l.warning = warning;
    out_->push_back(std::move(l));
  }

  // Each formula evaluated on the card, its pair resolved as F4 resolves it;
  // a later formula on the same pair replaces the earlier one's amount.
  void Charge(bool shared_number, bool should_charge) {
    // Pointers into the sorted postings; they stay valid because the month data does not change
    // during the check. Both are equal when the number has no postings.
    const auto [first, last] = month_check::PostingsOf(d_, number_);
    struct Pair {
      double debet, kredit, expected;
    };
    std::vector<Pair> pairs;
    std::pair<double, double> dict_accounts{0, 0};
    // A card whose code is not in the calculation dictionary keeps 0 for both accounts; Codes
    // reports the code itself.
    if (f_.calc_code >= 0) {
      auto it = d_.accounts_of_code.find(month_check::CodeKey(assets_.Get(f_.calc_code)));
      if (it != d_.accounts_of_code.end()) dict_accounts = it->second;
    }
    bool failed = false;
    for (const auto& f : d_.formulas) {
      std::optional<double> v = Evaluate(f);
      if (!v) {
        failed = true;
        continue;
      }
      // An account of 0 in the formula takes the dictionary's. Debit 20 and credit 0, with 26 and
      // 2 in the dictionary, give the pair 20/2.
      const double deb = f.debet != 0 ? f.debet : dict_accounts.first;
      const double kre = f.kredit != 0 ? f.kredit : dict_accounts.second;
      // Rounded to the decimals of SUMMA, like the posted sum below, so that the two can be
      // compared exactly.
      const double x = RoundHalfAway(*v, d_.summa_decimals);
      auto same = [&](const Pair& p) { return p.debet == deb && p.kredit == kre; };
      if (auto it = std::find_if(pairs.begin(), pairs.end(), same); it != pairs.end())
        it->expected = x;
      else
        pairs.push_back({deb, kre, x});
    }
    double posted_total = 0, expected_total = 0;
    bool differs = false;
    for (const Pair& p : pairs) {
      double posted = 0;
      // Several postings on one pair are added up. Postings on a pair that no formula uses are not
      // compared here.
      for (const Posting* e = first; e != last; ++e)
        if (e->debet == p.debet && e->kredit == p.kredit) posted += e->summa;
      posted = RoundHalfAway(posted, d_.summa_decimals);
      // Set before the returns below, so a card with a failed formula or a shared number still
      // shows that the month has charges.
      if (posted != 0) any_charge_ = true;
      posted_total += posted;
      expected_total += p.expected;
      // Compared pair by pair: 40 and 60 posted where 60 and 40 are due differ, although both
      // totals are 100.
      if (posted != p.expected) differs = true;
    }
    // A failed formula leaves the expected amounts incomplete, and a shared number mixes the
    // postings of several cards, so neither case can be judged.
    if (failed || shared_number || !differs) return;
    if (posted_total == 0) {
      if (should_charge) {
        Add(kNoCharge, Amount(expected_total));
        // Remembers where the line just added stands, so that CheckMonth can take it out again if
        // no card has a charge.
        no_charge_.push_back(out_->size() - 1);
      }
      return;
    }
    Add(std::string(kChargeDiffers) + Amount(posted_total) + std::string(kByFormula),
        Amount(expected_total));
  }

  std::optional<double> Evaluate(const month_check::PostingFormula& f) {
    // Selected anew for each formula, so that none depends on the area the one before left
    // current.
    ctx_.areas().Select(area::kAssets);
    FormulaEngine& engine = FormulaEngineOf(ctx_);
    Value v;
    try {
      v = engine.FORMULA(f.text);
    } catch (const std::runtime_error&) {
      // A formula that throws is reported by its row alone; one that ends in a token error also
      // gets a position. Either way the card's other rules still run.
      Add(std::string(kFormulaFails) + std::to_string(f.row), std::string());
      return std::nullopt;
    }
    if (engine.TOKENERROR()) {
      // Reports pile up over the whole run, so the latest is at the back. With none recorded the
      // position is 0.
      const int pos = sink_reports_ && !sink_reports_->empty() ? sink_reports_->back().position : 0;
      Add(std::string(kFormulaFails) + std::to_string(f.row),
          std::string(kAtPosition) + std::to_string(pos));
      return std::nullopt;
    }
    // A result that is not a number counts as a charge of 0, not as a failure.
    return v.is_num() ? v.num() : 0.0;
  }

  void ServiceDates(bool in_service, double months) {
    if (f_.date_in < 0) return;
    const Value v = assets_.Get(f_.date_in);
    const Date date = v.is_date() ? v.date() : Date();
    if (date.empty()) {
      if (in_service) Add(kNoDateIn, std::string());
      return;
    }
    // Years and months are turned into one month count: April 1996 gives 23956 and December 1995
    // gives 23952. The day plays no part, so a date late in the open month is not later than it.
    if (date.year() * 12 + date.month() > d_.year * 12 + d_.month) {
      if (in_service) Add(kDateInLater, DateText(date));
      return;
    }
    if (f_.months < 0) return;
    // MonthsInService may give no value, and then nothing is said. The comparison is made for
    // cards out of service as well.
    const std::optional<int> by_date = MonthsInService(date, d_.year, d_.month);
    if (by_date && *by_date != months)
      Add(std::string(kMonthsDiffer) + Whole(months) + std::string(kMonthsByDate), Whole(*by_date));
  }

  static std::string DateText(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day(), d.month(), d.year());
    return buf;
  }

  void Method() {
    if (f_.method < 0) return;
    const double m = assets_.GetNum(f_.method);
    if ((m == 2 || m == 3 || m == 4) && f_.life >= 0 && assets_.GetNum(f_.life) <= 0)
      Add(kNoLife, Whole(m));
    if (m == 5 && f_.outputall >= 0 && assets_.GetNum(f_.outputall) <= 0) Add(kNoOutputAll, Whole(m));
  }

  void Tax() {
    if (f_.taxgroup < 0) return;
    const double group = assets_.GetNum(f_.taxgroup);
    if (group == 0) return;
    // An absent tax dictionary is reported on each card that has a group, unlike an unreadable
    // card dictionary, whose check is silently left out.
    if (!d_.tax_groups) {
      Add(kNoTaxDictionary, Whole(group));
      return;
    }
    auto it = d_.tax_groups->find(group);
    if (it == d_.tax_groups->end()) {
      Add(kTaxGroupMissing, Whole(group));
      return;
    }
    if (f_.taxlife >= 0) {
      const double life = assets_.GetNum(f_.taxlife);
      const month_check::TaxGroup& g = it->second;
      // Both limits belong to the range. In group 5 with limits 7 and 10, a TAXLIFE of 12 gives
      // "(7-10)" and the figure 12; with an upper limit of 0 the text would be "(7-)" and 12 would
      // pass.
      if (life < g.life_min || (g.life_max > 0 && life > g.life_max))
        Add(std::string(kTaxLifeOutside) + Whole(group) + " (" + Whole(g.life_min) + "-" +
                (g.life_max > 0 ? Whole(g.life_max) : std::string()) + ")",
            Whole(life));
    }
    if (f_.taxmethod >= 0 && assets_.GetNum(f_.taxmethod) == 2 && group >= 8 && group <= 10)
      Add(kTaxNonLinear, Whole(group), /*warning=*/true);
  }

  void Codes() {
    for (std::size_t i = 0; i < d_.dictionaries.size(); ++i) {
      const int field = f_.dict[i];
      if (field < 0) continue;
      const auto& cd = d_.dictionaries[i];
      const Value v = assets_.Get(field);
      const bool empty = v.is_num() ? v.num() == 0 : AllTrim(assets_.GetRaw(field)).empty();
      // Most fields may be left blank, but the code that chooses the calculation's accounts may
      // not, so there a blank is looked up like any other code.
      if (empty && !cd.calculation_key) continue;
      if (!cd.codes.count(month_check::CodeKey(v)))
        Add(std::string(kNotInDictionary) + cd.label, Trimmed(std::string(assets_.GetRaw(field))));
    }
  }

  void Accounts() {
    if (!d_.chart) return;
    const auto [first, last] = month_check::PostingsOf(d_, number_);
    // One line per posting, not per account: two postings with the same unknown account give two
    // lines.
    for (const Posting* e = first; e != last; ++e)
      if (!d_.chart->count(e->debet) || !d_.chart->count(e->kredit))
        Add(kAccountMissing, std::string("Дт "_cp) + Whole(e->debet) + std::string(" Кт "_cp) +
                                    Whole(e->kredit));
  }

 public:
  // Takes a pointer to a list that grows while the cards are checked; the list must live as long
  // as the checker uses it.
  void set_sink_reports(const std::vector<RecordingFormulaErrorSink::Report>* r) { sink_reports_ = r; }

 private:
  Context& ctx_;
  WorkArea& assets_;
  const MonthData& d_;
  AssetFields f_;
  std::vector<CheckLine>* out_ = nullptr;
  double number_ = 0;
  bool any_charge_ = false;
  std::vector<std::size_t> no_charge_;
  const std::vector<RecordingFormulaErrorSink::Report>* sink_reports_ = nullptr;
};

// Formula errors are collected, not shown, while the check runs.
class QuietFormulas {
 public:
  explicit QuietFormulas(Context& ctx) : engine_(FindFormulaEngine(ctx)) {
    if (engine_) {
      previous_ = engine_->error_sink();
      engine_->set_error_sink(&sink_);
    }
  }
  ~QuietFormulas() {
    // The engine holds a pointer to sink_, which dies with this object, so the former sink has to
    // be back before that.
    if (engine_) engine_->set_error_sink(previous_);
  }
  QuietFormulas(const QuietFormulas&) = delete;
  QuietFormulas& operator=(const QuietFormulas&) = delete;
  const std::vector<RecordingFormulaErrorSink::Report>& reports() const { return sink_.reports; }
  bool engine() const { return engine_ != nullptr; }

 private:
  FormulaEngine* engine_;
  FormulaErrorSink* previous_ = nullptr;
  RecordingFormulaErrorSink sink_;
};

// Puts area 1's record, selection and the current area back.
class AssetPosition {
 public:
  explicit AssetPosition(Context& ctx)
      : ctx_(ctx), a_(ctx.areas().area(area::kAssets)), area_(ctx.areas().current_number()),
        recno_(a_.RecNo()), filter_(a_.Filter()), filter_text_(a_.FilterText()) {
    // The selection is saved in the initializers above, before it is cleared here; the other way
    // round it would be lost.
    a_.ClearFilter();
  }
  ~AssetPosition() {
    if (filter_) a_.SetFilter(filter_, filter_text_);
    // The record is set after the selection, so that the saved record is the one that stands at
    // the end.
    a_.Goto(recno_);
    ctx_.areas().Select(area_);
  }
  AssetPosition(const AssetPosition&) = delete;
  AssetPosition& operator=(const AssetPosition&) = delete;

 private:
  Context& ctx_;
  WorkArea& a_;
  int area_;
  uint32_t recno_;
  CondFn filter_;
  std::string filter_text_;
};

}  // namespace

std::vector<CheckLine> CheckMonth(Context& ctx) {
  const MonthData d = month_check::LoadMonthData(ctx);
  std::vector<CheckLine> cards, month;
  if (!d.postings_failure.empty())
    month.push_back({0, "", "", std::string(kPostingsUnread) + d.postings_failure, "", false});

  QuietFormulas quiet(ctx);
  WorkArea& assets = ctx.areas().area(area::kAssets);
  AssetPosition keep(ctx);
  ctx.areas().Select(area::kAssets);
  const int f_number = FieldOrThrow(assets, "NUMBER");

  // How many cards carry each number, and which numbers have a card.
  std::unordered_map<double, int> cards_of;
  // The whole table is counted before any card is checked, so that the first card of a repeated
  // number is already known to share it.
  for (assets.GoTop(); !assets.Eof(); assets.Skip(1)) ++cards_of[assets.GetNum(f_number)];

  Checker checker(ctx, assets, d);
  // `quiet` is declared before `checker` and so outlives it, which keeps this pointer valid.
  checker.set_sink_reports(&quiet.reports());
  for (assets.GoTop(); !assets.Eof(); assets.Skip(1))
    checker.Card(cards_of[assets.GetNum(f_number)] > 1, cards);

  // "No charge" lines stand only beside cards that have theirs; when none
  // has, one line says so for the month.
  std::vector<CheckLine> kept;
  // One posted charge anywhere is enough to keep the single lines. With none, and 30 cards lacking
  // theirs, the 30 lines give way to one with the figure 30; the cards' other findings stay.
  if (checker.any_charge() || checker.no_charge().empty()) {
    kept = std::move(cards);
  } else {
    month.push_back({0, "", "", std::string(kF4NotRun), std::to_string(checker.no_charge().size()), false});
    std::vector<bool> drop(cards.size(), false);
    for (std::size_t i : checker.no_charge()) drop[i] = true;
    for (std::size_t i = 0; i < cards.size(); ++i)
      if (!drop[i]) kept.push_back(std::move(cards[i]));
  }

  std::vector<CheckLine> out = std::move(month);
  out.insert(out.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  // Relies on the postings being sorted by number: the inner loop adds up one number's run and
  // moves `i` past it. Postings 5, 5, 7 with amounts 100, 50, 30 give the sums 150 and 30, and a
  // line only for a number without a card.
  for (std::size_t i = 0; i < d.postings.size();) {
    const double number = d.postings[i].number;
    double sum = 0;
    for (; i < d.postings.size() && d.postings[i].number == number; ++i) sum += d.postings[i].summa;
    if (!cards_of.count(number))
      out.push_back({0, Whole(number), "", std::string(kOrphan),
                     Trimmed(FormatNumber(sum, d.amount_width, d.amount_decimals)), false});
  }
  return out;
}

}  // namespace velt
