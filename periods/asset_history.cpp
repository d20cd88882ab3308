/*
 * Gathers one asset's figures and postings from the month directories, walking from the newest to
 * the oldest. LoadAssetHistory takes the inventory number from the current card, and each month
 * then gets a HistoryMonth filled first from its card and then from its postings. Tables other
 * than the open card table pass one after another through the transient area. A table that cannot
 * be opened puts its month into unread and the walk goes on, while a month without the card is
 * dropped silently.
 */
#include "periods/asset_history.h"

#include "core/memvars.h"
#include "periods/archive_list.h"
#include "core/period.h"
#include "periods/period_support.h"
#include "runtime/value/number_rules.h"
#include "runtime/value/trim.h"
#include "ui/common/area_roles.h"

namespace velt {
namespace {

constexpr OpenOptions kReadOnly{.shared = true, .read_only = true};

// A variable that is missing, not text or only blanks gives the fallback.
std::string TextOr(Context& ctx, std::string_view var, std::string_view fallback) {
  const Value* v = ctx.vars().Find(var);
  return v && v->is_char() && !AllTrim(v->str()).empty() ? AllTrim(v->str()) : std::string(fallback);
}

// The asset's figures from the current record of `a`.
void ReadCard(WorkArea& a, HistoryMonth& m) {
  // Columns are looked up in each table, and a missing one reads as 0. Without SALDO the balance
  // is worked out: a debit of 100 and a credit of 30 give 70.
  const int deb = a.FieldIndex("DEBET"), kre = a.FieldIndex("KREDIT");
  const int sal = a.FieldIndex("SALDO"), div = a.FieldIndex("DIVISION");
  m.debet = deb >= 0 ? a.GetNum(deb) : 0;
  m.kredit = kre >= 0 ? a.GetNum(kre) : 0;
  m.saldo = sal >= 0 ? a.GetNum(sal) : m.debet - m.kredit;
  m.division = div >= 0 ? a.GetNum(div) : 0;
}

// The records of the open table whose NUMBER holds `number`: compared as
// the field's bytes, so a record costs no conversion.
template <class Each>
void EachOfNumber(WorkArea& a, double number, Each each) {
  const int f = a.FieldIndex("NUMBER");
  if (f < 0) return;
  const FieldDesc& d = a.Field(f);
  if (d.type != FieldType::kNumeric) return;
  // The text is built to this table's own width and decimals, since another month's field may
  // differ: 12 in a field of width 6 without decimals is compared as four blanks and "12".
  const std::string text = FormatNumber(number, d.width, d.decimals);
  for (a.GoTop(); !a.Eof(); a.Skip(1))
    if (a.GetRaw(f) == text && !each()) return;
}

// The card of `number` in another month's table; false when it has none.
bool ReadOtherMonth(WorkArea& a, const std::string& table, double number, HistoryMonth& m,
                    bool* unread) {
  if (!a.Use(table, kReadOnly).ok()) {
    *unread = true;
    // False alone means that the card is absent; unread tells the caller that the table could not
    // be opened.
    return false;
  }
  bool found = false;
  EachOfNumber(a, number, [&] {
    ReadCard(a, m);
    found = true;
    return false;  // the first card of the number
  });
  a.Close();
  return found;
}

void ReadPostings(WorkArea& a, const std::string& table, double number, double dep_account,
                  HistoryMonth& m, bool* unread) {
  if (!a.Use(table, kReadOnly).ok()) {
    // A month whose cards were kept but whose postings went is shown
    // without them, and said to be unread.
    *unread = true;
    return;
  }
  const int deb = a.FieldIndex("DEBET"), kre = a.FieldIndex("KREDIT"), sum = a.FieldIndex("SUMMA");
  if (deb >= 0 && kre >= 0 && sum >= 0)
    EachOfNumber(a, number, [&] {
      HistoryPosting p{a.GetNum(deb), a.GetNum(kre), a.GetNum(sum)};
      // A charge is both summed and kept in postings, so Others has to filter it out again.
      if (p.kredit == dep_account) m.charge += p.summa;
      m.postings.push_back(p);
      return true;
    });
  a.Close();
}

}  // namespace

std::vector<HistoryPosting> HistoryMonth::Others(double depreciation_account) const {
  std::vector<HistoryPosting> out;
  // Pass the account used for the loading: with postings crediting 20 and 50 and the account 20,
  // only the one crediting 50 is returned, and charge holds the other.
  for (const HistoryPosting& p : postings)
    if (p.kredit != depreciation_account) out.push_back(p);
  return out;
}

AssetHistory LoadAssetHistory(Context& ctx) {
  AssetHistory h;
  WorkArea& card = ctx.areas().area(area::kAssets);
  // Without a current card the history comes back empty, with number 0.
  if (!card.used() || card.Eof()) return h;
  h.number = card.GetNum(FieldOrThrow(card, "NUMBER"));
  const Value dep = core::ConfigField(ctx, "KREDIT");
  h.depreciation_account = dep.is_num() ? dep.num() : 0;

  const std::string cur = core::TextVar(ctx, "CUR_PATH");
  const std::string open = core::TextVar(ctx, "BAL_PATH");
  const std::string assets_name = TextOr(ctx, "MAINDBF", "velt.dbf");
  const std::string postings_name = TextOr(ctx, "OBORDBF", "oborot.dbf");
  WorkArea& scratch = ctx.areas().area(area::kTransient);
  std::vector<Date> months = ArchiveMonths(cur);
  // ArchiveMonths is ascending, so the reverse walk gives newest first.
  for (auto it = months.rbegin(); it != months.rend(); ++it) {
    const std::string dir = cur + "/" + PeriodName(*it);
    HistoryMonth m;
    m.month = *it;
    bool unread = false;
    // The paths are compared as text, so BAL_PATH must be spelled as CUR_PATH, "/" and the period
    // name for the open month to be recognised.
    if (dir == open) {
      ReadCard(card, m);
    } else if (!ReadOtherMonth(scratch, dir + "/" + assets_name, h.number, m, &unread)) {
      if (unread) h.unread.push_back(PeriodName(*it));
      continue;
    }
    ReadPostings(scratch, dir + "/" + postings_name, h.number, h.depreciation_account, m, &unread);
    // Here the card was read but the postings were not, so the month stands in both lists. The
    // branch above has already left the loop pass, so no month enters unread twice.
    if (unread) h.unread.push_back(PeriodName(*it));
    h.months.push_back(std::move(m));
  }
  // The last entry is the oldest month with a card: of 1996.06, 1996.05 and 1996.03 it is 1996.03
  // that gets the flag.
  if (!h.months.empty()) h.months.back().first = true;
  return h;
}

}  // namespace velt
