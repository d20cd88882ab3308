/*
 * Builds the month's turnover table of one account as text and shows it in the editor.
 * BuildJournalOrder goes over the assets twice: the first pass finds which balance accounts had
 * turnovers and so fixes the columns, the second fills one line per entry of the grouping
 * dictionary. The heading needs the columns, so it can be written only between the two passes.
 * Figures are also stored in report variables, which the title and footing of the template can
 * read.
 */
#include "reports/journal_orders.h"

#include <algorithm>

#include "periods/period_support.h"
#include "reports/grouped_report.h"
#include "reports/report_support.h"
#include "reports/strip_cutter.h"
#include "runtime/platform/cp866.h"
#include "ui/common/area_roles.h"
#include "ui/dialogs/dialogs.h"
#include "ui/editor/ed.h"
#include "ui/format/value_format.h"

namespace velt {

namespace {

// The words of the heading cells; each is centred in its column (ZENTSTR),
// which gives the fixed texts "    Сальдо    " etc. exactly when the amount
// format is 14 wide and the name column 20, and keeps them over their
// columns at other widths.
struct OrderWords {
  // The digit is the heading line the word stands on. increase_total3 goes under both total
  // columns; it is empty for the debit order, which has no word there.
  std::string_view opening, increase, decrease, increase_total2, decrease_total2, increase_total3;
};

const OrderWords& Words(bool credit) {
  static const OrderWords kDebit{"Сальдо"_cp, "Приход"_cp, "Расход"_cp, "приход"_cp, "расход"_cp, ""};
  static const OrderWords kCredit{"Износ"_cp,   "Hачислено"_cp, "Списано"_cp,
                                  "начислено"_cp, "списано"_cp,   "износ"_cp};
  return credit ? kCredit : kDebit;
}

// The decimals go with each number as its format; the values themselves are not rounded here.
Value NumberArray(const std::vector<double>& xs, int decimals) {
  Value a = Value::NewArray(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) a.array()->items[i] = Value::Num(xs[i], decimals);
  return a;
}

}  // namespace

// The three lines are built cell by cell in the column order of the table rows: name, opening,
// increases, total, decreases, total, closing. A change to that order must be made in all three
// lines and in the rows of BuildJournalOrder.
std::string JournalOrderHeading(bool credit, int len_dev, int len_sum,
                                const std::vector<std::string>& increase_accounts,
                                const std::vector<std::string>& decrease_accounts) {
  const OrderWords& w = Words(credit);
  const std::string nul_dev(static_cast<std::size_t>(std::max(len_dev, 0)), ' ');
  auto cell = [&](std::string_view word) { return ZENTSTR(len_sum, word) + "!"; };
  auto last = [&](std::string_view word) { return ZENTSTR(len_sum, word); };
  const int rec = static_cast<int>(increase_accounts.size());
  const int exp = static_cast<int>(decrease_accounts.size());
  // Width of a word set over several columns, with the separators between them but not the one
  // after: 3 columns of 14 give 3 * 15 - 1 = 44. No columns would give -1, hence the tests for rec
  // and exp above 0.
  auto span = [&](int cols) { return cols * (len_sum + 1) - 1; };
  auto account_head = [&](const std::string& account) {
    // With len_sum 14, account "51" takes 5 spaces, 2 digits and 7 spaces of padding before the
    // separator.
    std::string t = "     " + account;
    if (t.size() < static_cast<std::size_t>(len_sum)) t.append(static_cast<std::size_t>(len_sum) - t.size(), ' ');
    return t + "!";
  };
  std::string text = ZENTSTR(len_dev, "Hаименование"_cp) + "!" + cell(w.opening);
  if (rec > 0) text += ZENTSTR(span(rec), w.increase) + "!";
  text += cell("Итого"_cp);
  if (exp > 0) text += ZENTSTR(span(exp), w.decrease) + "!";
  text += cell("Итого"_cp) + last(w.opening) + "\r\n";
  text += nul_dev + "!" + cell("на"_cp);
  if (rec > 0) text += std::string(static_cast<std::size_t>(span(rec)), '-') + "!";
  text += cell(w.increase_total2);
  if (exp > 0) text += std::string(static_cast<std::size_t>(span(exp)), '-') + "!";
  text += cell(w.decrease_total2) + last("на"_cp) + "\r\n";
  text += nul_dev + "!" + cell("начало"_cp);
  for (const std::string& a : increase_accounts) text += account_head(a);
  text += cell(w.increase_total3);
  for (const std::string& a : decrease_accounts) text += account_head(a);
  text += cell(w.increase_total3) + last("конец"_cp) + " \r\n";
  return text;
}

// Both orders share this code; `credit` selects the account, the opening field, the words and
// which side of an entry counts as an increase.
std::string BuildJournalOrder(Context& ctx, bool credit) {
  ProcScope proc(ctx, credit ? "ORDER2LPT1" : "ORDER1LPT1", __LINE__);
  // Declared before the first SetVar, so the assignments below go to this run's own variables.
  for (const char* v : {"NBALANS", "NUMDIC", "IREC", "IEXP", "CNT_REC", "CNT_EXP", "LEN_DEV",
                        "NUL_DEV", "STR_LEN", "DREC", "DEXP", "DSALBEG", "DRECSUM", "DEXPSUM",
                        "DSALEND", "ISALBEG", "IRECSUM", "IEXPSUM", "ISALEND"})
    proc.Private(v, Value::Int(0));
  const int numdic = credit ? DICFRAG(ctx, 9, 42, 12, 61) : DICFRAG(ctx, 8, 42, 11, 61);
  if (numdic == 0) return {};
  SetVar(ctx, "NUMDIC", Value::Int(numdic));
  MSGWRITE(ctx, "Расчитываю..."_cp);

  WorkAreas& areas = ctx.areas();
  WorkArea* config = areas.Find("I");
  if (!config) FieldOrThrow(areas.area(area::kConfig), "DEBET");
  const Value account = config->Get(FieldOrThrow(*config, credit ? "KREDIT" : "DEBET"));
  SetVar(ctx, "NBALANS", account);
  const double a = account.num();

  // Must come before the filter is cleared: its destructor then puts the journal back on each of
  // the returns below.
  JournalRestore restore(ctx);
  const int asset_area = restore.area();
  WorkArea& assets = areas.area(asset_area);
  assets.ClearFilter();  // the user's selection does not apply to the orders
  // The first pass below starts from this position and does not rewind by itself.
  ctx.Check([&] { return assets.GoTop(); });

  OborotTotals totals(ctx);
  // A busy scratch table is reported here, other failures return without a message from this
  // function. Either way the empty text keeps the editor from opening.
  switch (totals.Build()) {
    case OborotTotals::Result::kOk:
      break;
    case OborotTotals::Result::kBusy:
      WARNWRITE(ctx, Utf8ToCp866(kScratchBusyUtf8));
      return {};
    case OborotTotals::Result::kFailed:
      return {};
  }
  WorkArea& dict = areas.area(area::kGroup);
  const std::string dic = numdic == 1 ? "division" : "species";
  // The index on D1 sets the order of the group lines. The dictionary takes the kGroup area, so
  // the asset area stays open beside it.
  if (!ctx.Check([&] { return dict.Use(dic + ".dic"); }) ||
      !ctx.Check([&] { return dict.OpenIndex(dic + ".ntx", "D1"); }))
    return {};
  const int f_d1 = FieldOrThrow(dict, "D1"), f_d2 = FieldOrThrow(dict, "D2");
  // The name column takes its width from this one D2 value. Rows print D2 without padding, so they
  // line up with the heading as long as its values have equal length.
  const int len_dev = static_cast<int>(LENVAR(dict.Get(f_d2)).num());
  const std::string nul_dev(static_cast<std::size_t>(len_dev), ' ');
  SetVar(ctx, "LEN_DEV", Value::Int(len_dev));
  SetVar(ctx, "NUL_DEV", Value::Char(nul_dev));

  // Increase and decrease of an asset per balance account, in its index order.
  const bool increase_debits_a = !credit;  // order 1: receipts are debited to A
  std::vector<double> inc, dec;
  // Refills inc and dec for one asset, with one element per entry of totals.accounts(). The next
  // call overwrites them, so callers add the amounts up at once.
  auto amounts_of = [&](double number) {
    totals.PerAccount(number, a, increase_debits_a, &inc);
    totals.PerAccount(number, a, !increase_debits_a, &dec);
  };
  const std::size_t nbal = totals.accounts().size();
  const int f_number = FieldOrThrow(assets, "NUMBER");
  const int f_open = FieldOrThrow(assets, credit ? "KREDIT" : "DEBET");
  std::vector<double> irec(nbal, 0.0), iexp(nbal, 0.0);
  while (!assets.Eof()) {
    amounts_of(assets.GetNum(f_number));
    for (std::size_t i = 0; i < nbal; ++i) {
      irec[i] += inc[i];
      iexp[i] += dec[i];
    }
    // After a failed move the end might never be reached, so the loop is left.
    if (!ctx.Check([&] { return assets.Skip(1); })) break;
  }
  std::vector<std::size_t> rec_cols, exp_cols;
  for (std::size_t i = 0; i < nbal; ++i) {
    // An account gets a column when its total over all assets is not zero, separately for
    // increases and decreases. The lists hold positions in totals.accounts(), so columns keep the
    // order of that list.
    if (irec[i] != 0) rec_cols.push_back(i);
    if (iexp[i] != 0) exp_cols.push_back(i);
  }
  AmountRounder rounder(ctx);
  // IREC and IEXP have an element for each balance account, with zeros for those not shown, while
  // DREC and DEXP below have one per printed column. The same index therefore means different
  // accounts in the two kinds of array.
  SetVar(ctx, "IREC", NumberArray(irec, rounder.decimals()));
  SetVar(ctx, "IEXP", NumberArray(iexp, rounder.decimals()));
  const int cnt_rec = static_cast<int>(rec_cols.size()), cnt_exp = static_cast<int>(exp_cols.size());
  SetVar(ctx, "CNT_REC", Value::Int(cnt_rec));
  SetVar(ctx, "CNT_EXP", Value::Int(cnt_exp));

  areas.Select(asset_area);
  const int len_sum = static_cast<int>(VarNumber(ctx, "LEN_SUM"));
  // The separator after the name makes up for the missing one after the closing amount. With a
  // name of 20, amounts of 14 and 3 account columns: 20 + 4 * 15 + 3 * 15 = 125, the length of a
  // row.
  const int str_len = len_dev + 4 * (len_sum + 1) + (cnt_rec + cnt_exp) * (len_sum + 1);
  SetVar(ctx, "STR_LEN", Value::Int(str_len));
  const std::string tmpl = ReadTemplate(ctx, "order.prn");
  const std::string title = TemplateSection(tmpl, 1), footing = TemplateSection(tmpl, 3);
  const std::string rule = std::string(static_cast<std::size_t>(str_len), '-') + "\r\n";
  // Amounts are rounded when printed, and the sums are kept unrounded. A printed total can thus
  // differ slightly from the sum of the printed figures.
  auto amount = [&](double x) { return STRNUM(rounder.Round(x)); };
  const std::vector<double>& accounts = totals.accounts();
  std::string text;
  if (!title.empty()) text += STRFRM(ctx, title);
  text += rule;
  // The column heads show the accounts as D1 holds them.
  WorkArea& bal = areas.area(area::kBalans);
  const FieldDesc& d1_field = bal.Field(FieldOrThrow(bal, "D1"));
  // Turns column positions into account texts, formatted with the width and decimals of the D1
  // field.
  auto heads = [&](const std::vector<std::size_t>& cols) {
    std::vector<std::string> out;
    for (std::size_t i : cols) out.push_back(STRROUN(Value::Num(accounts[i], d1_field.width, d1_field.decimals)));
    return out;
  };
  text += JournalOrderHeading(credit, len_dev, len_sum, heads(rec_cols), heads(exp_cols));
  text += rule;

  // These add up the group lines, while the account columns of the total line use irec and iexp
  // from the first pass. The two agree when each asset's group code occurs exactly once in the
  // dictionary.
  double isalbeg = 0, irecsum = 0, iexpsum = 0, isalend = 0;
  ctx.Check([&] { return dict.GoTop(); });
  const int f_group = FieldOrThrow(assets, numdic == 1 ? "DIVISION" : "SPECIES");
  std::vector<double> drec(rec_cols.size()), dexp(exp_cols.size());
  while (!dict.Eof()) {
    const Value d2 = dict.Get(f_d2);
    text += (d2.is_char() ? d2.str() : std::string()) + "!";
    const Value d1 = dict.Get(f_d1);
    // Replaces the condition of the previous group. GoTop must follow, because the asset area
    // still stands where the last loop left it.
    assets.SetFilter(GroupCondition(assets, f_group, d1),
                     (numdic == 1 ? "DIVISION" : "SPECIES") + std::string("=C->D1"));
    ctx.Check([&] { return assets.GoTop(); });
    // The two arrays are reused from group to group and have to start at zero.
    std::fill(drec.begin(), drec.end(), 0.0);
    std::fill(dexp.begin(), dexp.end(), 0.0);
    double dsalbeg = 0, drecsum = 0, dexpsum = 0;
    while (!assets.Eof()) {
      dsalbeg += assets.GetNum(f_open);
      amounts_of(assets.GetNum(f_number));
      // Maps columns to accounts: with rec_cols {1, 3}, column 0 takes inc[1] and column 1 takes
      // inc[3]. The total adds the same elements, so it matches the columns beside it.
      for (std::size_t c = 0; c < rec_cols.size(); ++c) {
        drec[c] += inc[rec_cols[c]];
        drecsum += inc[rec_cols[c]];
      }
      for (std::size_t c = 0; c < exp_cols.size(); ++c) {
        dexp[c] += dec[exp_cols[c]];
        dexpsum += dec[exp_cols[c]];
      }
      if (!ctx.Check([&] { return assets.Skip(1); })) break;
    }
    // One formula serves both orders, since amounts_of has already chosen the sides: 1000 + 200 -
    // 50 = 1150.
    const double dsalend = dsalbeg + drecsum - dexpsum;
    isalbeg += dsalbeg;
    irecsum += drecsum;
    iexpsum += dexpsum;
    isalend += dsalend;
    // Overwritten for each group, so the footing finds the values of the last one.
    SetVar(ctx, "DREC", NumberArray(drec, rounder.decimals()));
    SetVar(ctx, "DEXP", NumberArray(dexp, rounder.decimals()));
    SetVar(ctx, "DSALBEG", Value::Num(dsalbeg, rounder.decimals()));
    SetVar(ctx, "DRECSUM", Value::Num(drecsum, rounder.decimals()));
    SetVar(ctx, "DEXPSUM", Value::Num(dexpsum, rounder.decimals()));
    SetVar(ctx, "DSALEND", Value::Num(dsalend, rounder.decimals()));
    text += amount(dsalbeg) + "!";
    for (double x : drec) text += amount(x) + "!";
    text += amount(drecsum) + "!";
    for (double x : dexp) text += amount(x) + "!";
    text += amount(dexpsum) + "!" + amount(dsalend) + "\r\n";
    if (!ctx.Check([&] { return dict.Skip(1); })) break;
  }
  // Drops the last group's condition; the user's own filter comes back when `restore` is
  // destroyed.
  assets.ClearFilter();
  SetVar(ctx, "ISALBEG", Value::Num(isalbeg, rounder.decimals()));
  SetVar(ctx, "IRECSUM", Value::Num(irecsum, rounder.decimals()));
  SetVar(ctx, "IEXPSUM", Value::Num(iexpsum, rounder.decimals()));
  SetVar(ctx, "ISALEND", Value::Num(isalend, rounder.decimals()));

  text += rule;
  text += "       ИТОГО        !"_cp;
  text += amount(isalbeg) + "!";
  for (std::size_t i : rec_cols) text += amount(irec[i]) + "!";
  text += amount(irecsum) + "!";
  for (std::size_t i : exp_cols) text += amount(iexp[i]) + "!";
  text += amount(iexpsum) + "!" + amount(isalend) + "\r\n";
  text += rule;
  if (!footing.empty()) {
    areas.Select(area::kGroup);  // the grouping dictionary, at its end
    text += STRFRM(ctx, footing);
    areas.Select(asset_area);
  }
  totals.Close();

  // A value of IS_LIST that is not logical counts as false.
  bool is_list = false;
  int width = 79;
  if (config) {
    Value v = config->Get(FieldOrThrow(*config, "IS_LIST"));
    is_list = v.is_bool() && v.log();
    width = static_cast<int>(config->GetNum(FieldOrThrow(*config, "LEN_LPT1")));
  }
  return FORMPRN(ctx, text, width, is_list);
}

namespace {

void ShowOrder(Context& ctx, bool credit) {
  // By the time the editor opens, the build has returned and the journal has its filter and record
  // back.
  std::string text = BuildJournalOrder(ctx, credit);
  if (text.empty()) return;
  ED(ctx, static_cast<int>(VarNumber(ctx, "Y_MIN")), static_cast<int>(VarNumber(ctx, "X_MIN")),
     static_cast<int>(VarNumber(ctx, "Y_MAX")), static_cast<int>(VarNumber(ctx, "X_MAX")), text);
}

}  // namespace

void ORDER1LPT1(Context& ctx) { ShowOrder(ctx, false); }
void ORDER2LPT1(Context& ctx) { ShowOrder(ctx, true); }

void RegisterJournalOrderFunctions(FunctionTable& t) {
  t.Register("ORDER1LPT1", [](Context& c, Args) {
    ORDER1LPT1(c);
    return Value::Char(" ");
  });
  t.Register("ORDER2LPT1", [](Context& c, Args) {
    ORDER2LPT1(c);
    return Value::Char(" ");
  });
}

}  // namespace velt
