#include "reports/journal_orders.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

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

namespace {

// The increase and decrease of one asset per balance account, in the
// accounts' order: receipts are debited to the order's account A in the
// debit order, credited to it in the credit order.
struct AssetAmounts {
  const ReportTurnover& totals;
  double account;
  bool increase_debits;
  std::vector<double> inc, dec;
  void Of(double number) {
    totals.PerAccount(number, account, increase_debits, &inc);
    totals.PerAccount(number, account, !increase_debits, &dec);
  }
};

// The columns of the order: the accounts with any increase (decrease) over
// the whole register, and those totals.
struct OrderColumns {
  std::vector<double> irec, iexp;
  std::vector<std::size_t> rec, exp;
};

OrderColumns ColumnsOf(Context& ctx, WorkArea& assets, AssetAmounts& amounts, int f_number) {
  const std::size_t nbal = amounts.totals.accounts().size();
  OrderColumns c{std::vector<double>(nbal, 0.0), std::vector<double>(nbal, 0.0), {}, {}};
  ctx.Check([&] { return assets.GoTop(); });
  while (!assets.Eof()) {
    amounts.Of(assets.GetNum(f_number));
    for (std::size_t i = 0; i < nbal; ++i) {
      c.irec[i] += amounts.inc[i];
      c.iexp[i] += amounts.dec[i];
    }
    if (!ctx.Check([&] { return assets.Skip(1); })) break;
  }
  for (std::size_t i = 0; i < nbal; ++i) {
    if (c.irec[i] != 0) c.rec.push_back(i);
    if (c.iexp[i] != 0) c.exp.push_back(i);
  }
  return c;
}

// One group's line: its opening balance, the increase and decrease per
// column and their sums.
struct GroupLine {
  double salbeg = 0, recsum = 0, expsum = 0;
  std::vector<double> rec, exp;
};

// A group code as the group condition compares it: numbers to the
// millionth, texts without trailing blanks, each kind apart.
std::string GroupKey(const Value& v) {
  if (v.is_num()) return "N" + std::to_string(std::llround(v.num() * 1e6));
  std::string t = v.is_char() ? v.str() : std::string();
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return "C" + t;
}

// Every group's line in one pass over the assets, in the asset area's
// order, as a pass per group over its own assets would sum them.
std::unordered_map<std::string, GroupLine> SumGroups(Context& ctx, WorkArea& assets,
                                                     AssetAmounts& amounts,
                                                     const OrderColumns& cols, int f_number,
                                                     int f_open, int f_group) {
  std::unordered_map<std::string, GroupLine> lines;
  const bool numeric = assets.Field(f_group).type == FieldType::kNumeric;
  ctx.Check([&] { return assets.GoTop(); });
  while (!assets.Eof()) {
    const Value code = numeric ? Value::Num(assets.GetNum(f_group), 0) : assets.Get(f_group);
    auto [it, fresh] = lines.try_emplace(GroupKey(code));
    GroupLine& g = it->second;
    if (fresh) {
      g.rec.assign(cols.rec.size(), 0.0);
      g.exp.assign(cols.exp.size(), 0.0);
    }
    g.salbeg += assets.GetNum(f_open);
    amounts.Of(assets.GetNum(f_number));
    for (std::size_t c = 0; c < cols.rec.size(); ++c) {
      g.rec[c] += amounts.inc[cols.rec[c]];
      g.recsum += amounts.inc[cols.rec[c]];
    }
    for (std::size_t c = 0; c < cols.exp.size(); ++c) {
      g.exp[c] += amounts.dec[cols.exp[c]];
      g.expsum += amounts.dec[cols.exp[c]];
    }
    if (!ctx.Check([&] { return assets.Skip(1); })) break;
  }
  return lines;
}

// The order's grouping dictionary, open in its D1 order; false when it
// cannot be opened (the handler has told).
bool OpenGroups(Context& ctx, WorkArea& dict, int numdic) {
  const std::string dic = numdic == 1 ? "division" : "species";
  return ctx.Check([&] { return dict.Use(dic + ".dic"); }) &&
         ctx.Check([&] { return dict.OpenIndex(dic + ".ntx", "D1"); });
}

}  // namespace

std::string BuildJournalOrder(Context& ctx, bool credit) {
  ProcScope proc(ctx, credit ? "ORDER2LPT1" : "ORDER1LPT1", __LINE__);
  for (const char* v : {"NBALANS", "NUMDIC", "IREC", "IEXP", "CNT_REC", "CNT_EXP", "LEN_DEV",
                        "NUL_DEV", "STR_LEN", "DREC", "DEXP", "DSALBEG", "DRECSUM", "DEXPSUM",
                        "DSALEND", "ISALBEG", "IRECSUM", "IEXPSUM", "ISALEND"})
    proc.Private(v, Value::Int(0));
  const int numdic = credit ? DICFRAG(ctx, 9, 42, 12, 61) : DICFRAG(ctx, 8, 42, 11, 61);
  if (numdic == 0) return {};
  SetVar(ctx, "NUMDIC", Value::Int(numdic));
  MSGWRITE(ctx, "Расчитываю..."_cp);

  // The order's account: the configuration's, by its alias or its area.
  WorkAreas& areas = ctx.areas();
  WorkArea* found = areas.Find("I");
  WorkArea& config = found != nullptr ? *found : areas.area(area::kConfig);
  const Value account = config.Get(FieldOrThrow(config, credit ? "KREDIT" : "DEBET"));
  SetVar(ctx, "NBALANS", account);

  JournalRestore restore(ctx);
  const int asset_area = restore.area();
  WorkArea& assets = areas.area(asset_area);
  assets.ClearFilter();  // the user's selection does not apply to the orders

  ReportTurnover totals(ctx);
  switch (totals.Build()) {
    case ReportTurnover::Result::kOk:
      break;
    case ReportTurnover::Result::kBusy:
      WARNWRITE(ctx, Utf8ToCp866(kScratchBusyUtf8));
      return {};
    case ReportTurnover::Result::kFailed:
      return {};
  }
  WorkArea& dict = areas.area(area::kGroup);
  if (!OpenGroups(ctx, dict, numdic)) return {};
  const int f_d1 = FieldOrThrow(dict, "D1"), f_d2 = FieldOrThrow(dict, "D2");
  const int len_dev = static_cast<int>(LENVAR(dict.Get(f_d2)).num());
  SetVar(ctx, "LEN_DEV", Value::Int(len_dev));
  SetVar(ctx, "NUL_DEV", Value::Char(std::string(static_cast<std::size_t>(len_dev), ' ')));

  // The columns, from every asset's amounts.
  AssetAmounts amounts{totals, account.num(), !credit, {}, {}};
  const int f_number = FieldOrThrow(assets, "NUMBER");
  const int f_open = FieldOrThrow(assets, credit ? "KREDIT" : "DEBET");
  const OrderColumns cols = ColumnsOf(ctx, assets, amounts, f_number);
  AmountRounder rounder(ctx);
  SetVar(ctx, "IREC", NumberArray(cols.irec, rounder.decimals()));
  SetVar(ctx, "IEXP", NumberArray(cols.iexp, rounder.decimals()));
  const int cnt_rec = static_cast<int>(cols.rec.size()), cnt_exp = static_cast<int>(cols.exp.size());
  SetVar(ctx, "CNT_REC", Value::Int(cnt_rec));
  SetVar(ctx, "CNT_EXP", Value::Int(cnt_exp));

  // The sheet's title and column heads.
  areas.Select(asset_area);
  const int len_sum = static_cast<int>(VarNumber(ctx, "LEN_SUM"));
  const int str_len = len_dev + 4 * (len_sum + 1) + (cnt_rec + cnt_exp) * (len_sum + 1);
  SetVar(ctx, "STR_LEN", Value::Int(str_len));
  const std::string tmpl = ReadTemplate(ctx, "order.prn");
  const std::string title = TemplateSection(tmpl, 1), footing = TemplateSection(tmpl, 3);
  const std::string rule = std::string(static_cast<std::size_t>(str_len), '-') + "\r\n";
  auto amount = [&](double x) { return STRNUM(rounder.Round(x)); };
  const std::vector<double>& accounts = totals.accounts();
  std::string text;
  if (!title.empty()) text += STRFRM(ctx, title);
  text += rule;
  // The column heads show the accounts as D1 holds them.
  WorkArea& bal = areas.area(area::kBalans);
  const FieldDesc& d1_field = bal.Field(FieldOrThrow(bal, "D1"));
  auto heads = [&](const std::vector<std::size_t>& columns) {
    std::vector<std::string> out;
    for (std::size_t i : columns)
      out.push_back(STRROUN(Value::Num(accounts[i], d1_field.width, d1_field.decimals)));
    return out;
  };
  text += JournalOrderHeading(credit, len_dev, len_sum, heads(cols.rec), heads(cols.exp));
  text += rule;

  // A line per group of the dictionary, in its order.
  const int f_group = FieldOrThrow(assets, numdic == 1 ? "DIVISION" : "SPECIES");
  const std::unordered_map<std::string, GroupLine> lines =
      SumGroups(ctx, assets, amounts, cols, f_number, f_open, f_group);
  const GroupLine none{0, 0, 0, std::vector<double>(cols.rec.size(), 0.0),
                       std::vector<double>(cols.exp.size(), 0.0)};
  double isalbeg = 0, irecsum = 0, iexpsum = 0, isalend = 0;
  ctx.Check([&] { return dict.GoTop(); });
  while (!dict.Eof()) {
    const Value d2 = dict.Get(f_d2);
    text += (d2.is_char() ? d2.str() : std::string()) + "!";
    const auto it = lines.find(GroupKey(dict.Get(f_d1)));
    const GroupLine& g = it != lines.end() ? it->second : none;
    const double dsalend = g.salbeg + g.recsum - g.expsum;
    isalbeg += g.salbeg;
    irecsum += g.recsum;
    iexpsum += g.expsum;
    isalend += dsalend;
    SetVar(ctx, "DREC", NumberArray(g.rec, rounder.decimals()));
    SetVar(ctx, "DEXP", NumberArray(g.exp, rounder.decimals()));
    SetVar(ctx, "DSALBEG", Value::Num(g.salbeg, rounder.decimals()));
    SetVar(ctx, "DRECSUM", Value::Num(g.recsum, rounder.decimals()));
    SetVar(ctx, "DEXPSUM", Value::Num(g.expsum, rounder.decimals()));
    SetVar(ctx, "DSALEND", Value::Num(dsalend, rounder.decimals()));
    text += amount(g.salbeg) + "!";
    for (double x : g.rec) text += amount(x) + "!";
    text += amount(g.recsum) + "!";
    for (double x : g.exp) text += amount(x) + "!";
    text += amount(g.expsum) + "!" + amount(dsalend) + "\r\n";
    if (!ctx.Check([&] { return dict.Skip(1); })) break;
  }
  SetVar(ctx, "ISALBEG", Value::Num(isalbeg, rounder.decimals()));
  SetVar(ctx, "IRECSUM", Value::Num(irecsum, rounder.decimals()));
  SetVar(ctx, "IEXPSUM", Value::Num(iexpsum, rounder.decimals()));
  SetVar(ctx, "ISALEND", Value::Num(isalend, rounder.decimals()));

  // The grand total and the footing.
  text += rule;
  text += "       ИТОГО        !"_cp;
  text += amount(isalbeg) + "!";
  for (std::size_t i : cols.rec) text += amount(cols.irec[i]) + "!";
  text += amount(irecsum) + "!";
  for (std::size_t i : cols.exp) text += amount(cols.iexp[i]) + "!";
  text += amount(iexpsum) + "!" + amount(isalend) + "\r\n";
  text += rule;
  if (!footing.empty()) {
    areas.Select(area::kGroup);  // the grouping dictionary, at its end
    text += STRFRM(ctx, footing);
    areas.Select(asset_area);
  }
  totals.Close();

  const Value list = config.Get(FieldOrThrow(config, "IS_LIST"));
  const int width = static_cast<int>(config.GetNum(FieldOrThrow(config, "LEN_LPT1")));
  return FORMPRN(ctx, text, width, list.is_bool() && list.log());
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
