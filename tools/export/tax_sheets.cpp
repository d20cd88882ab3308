/*
 * Writes two tax sheets from the asset table, one by depreciation group and one of the assets
 * whose books differ. WriteTaxSheets checks the fields, builds the month's turnover and packs the
 * shared state into a Books, which both sheet functions read. Figures come from the record the
 * asset table stands on, so the table is moved first and asked after. Amounts are summed unrounded
 * in Sums and rounded when a total is complete. Missing fields, a failed index or a failed
 * turnover are thrown as ExportFault; an absent dictionary or assets without a listed group become
 * warnings.
 */
#include "tools/export/tax_sheets.h"

#include <charconv>
#include <unordered_set>

#include "reports/report_support.h"
#include "reports/tax_books.h"
#include "ui/common/area_roles.h"

namespace velt::exporter {

namespace {

// A value that is not character gives an empty string. Trailing blanks go first; for an all-blank
// field the second search then finds nothing, and its npos is capped by the length 0, which keeps
// substr in range.
std::string Trimmed(const Value& v) {
  std::string s = v.is_char() ? v.str() : std::string();
  std::size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return Utf8(s.substr(std::min(s.size(), s.find_first_not_of(' '))));
}

Cell CodeCell(const Value& v) { return v.is_num() ? Cell{v.num()} : Cell{Trimmed(v)}; }

// A code as text: a number as the number it is ("10", "2.5").
std::string CodeText(const Value& v) {
  if (!v.is_num()) return Trimmed(v);
  char buf[32];
  // to_chars gives the shortest text that reads back as the same number, with a decimal point in
  // any locale. Adding 0.0 turns a negative zero into a plain one, so that a code does not show as
  // "-0".
  auto r = std::to_chars(buf, buf + sizeof buf, v.num() + 0.0);
  return std::string(buf, r.ptr);
}

// Figures summed over rows and rounded as the printed reports round their
// group and grand totals: each total after its last row.
class Sums {
 public:
  explicit Sums(std::size_t n) : sum_(n, 0.0) {}
  void Add(const std::vector<Value>& d) {
    // A value that is not a number counts as 0, and a vector shorter than the sums leaves the
    // remaining ones as they are.
    for (std::size_t k = 0; k < sum_.size() && k < d.size(); ++k) sum_[k] += d[k].is_num() ? d[k].num() : 0;
  }
  void Add(const std::vector<double>& d) {
    for (std::size_t k = 0; k < sum_.size() && k < d.size(); ++k) sum_[k] += d[k];
  }
  std::vector<double> Rounded(AmountRounder& r) const {
    std::vector<double> out;
    for (double x : sum_) out.push_back(r.Round(x).num());
    return out;
  }

 private:
  std::vector<double> sum_;
};

// Holds references, among them to locals of WriteTaxSheets, so a Books must not outlive that call.
// f_name may be -1, which gives blank name cells.
struct Books {
  Context& ctx;
  WorkArea& assets;
  TaxFields t;
  int f_number, f_name, f_saldo;
  ReportAsset& asset;
  AmountRounder& rounder;
  const FieldHeading& heading;
  std::vector<std::string>* warnings;

  Cell Number() const { return CodeCell(assets.Get(f_number)); }
  Cell Name() const { return f_name < 0 ? Cell{} : Cell{Trimmed(assets.Get(f_name))}; }
  bool Goto(uint32_t recno) { return ctx.Check([&] { return assets.Goto(recno); }); }
};

// A row started afresh with these cells.
template <class... C>
void Begin(std::vector<Cell>* row, C&&... cells) {
  row->clear();
  (row->emplace_back(std::forward<C>(cells)), ...);
}

void Amounts(std::vector<Cell>* row, const std::vector<double>& x) {
  for (double v : x) row->emplace_back(std::in_place_type<double>, v + 0.0);
}

std::vector<double> Numbers(const std::vector<Value>& v) {
  std::vector<double> out;
  for (const Value& x : v) out.push_back(x.is_num() ? x.num() : 0);
  return out;
}

// Group by group in the dictionary's order (the index on D1, as the printed
// register has it), the groups without assets left out.
void WriteRegister(ExportContext& ec, SheetWriter& out, Books& b) {
  WorkArea& dict = ec.Open(area::kGroup, "taxgroup.dic");
  if (!b.ctx.Check([&] { return dict.OpenIndex("taxgroup.ntx", "D1"); }))
    throw ExportFault("taxgroup.dic: индекс по D1 не строится");
  const int f_d1 = dict.FieldIndex("D1"), f_d2 = dict.FieldIndex("D2");
  if (f_d1 < 0) throw ExportFault("taxgroup.dic: в справочнике нет поля D1");
  const int d = b.rounder.decimals();
  const std::string group = b.heading("TAXGROUP");
  out.BeginSheet(kTaxRegisterSheet, "taxregister",
                 {{group, kAsIs, 10}, {group + " (наименование)", 0, 30}, {b.heading("NUMBER"), kAsIs, 10},
                  {b.heading("NAME"), 0, 32}, {"Налоговая стоимость", d, 16}, {"Начислено за месяц", d, 16},
                  {"Износ на конец месяца", d, 16}, {"Остаточная стоимость", d, 16},
                  {"Баланс группы на начало месяца", d, 18}});
  const bool numeric = b.assets.Field(b.t.group).type == FieldType::kNumeric;
  const auto members = GroupMembers(b.ctx, b.assets, b.t.group, {});
  std::unordered_set<std::string> listed;
  Sums grand(4);
  std::vector<Cell> row;
  for (b.ctx.Check([&] { return dict.GoTop(); }); !dict.Eof(); b.ctx.Check([&] { return dict.Skip(1); })) {
    const Value code = dict.Get(f_d1);
    // The key is made with the type of the asset field, not of D1, because it is looked up among
    // the keys of the assets' own groups.
    const std::string key = GroupKey(code, numeric);
    listed.insert(key);
    auto it = members.find(key);
    if (it == members.end()) continue;
    const Cell code_cell = CodeCell(code);
    const Cell name_cell = f_d2 < 0 ? Cell{} : Cell{Trimmed(dict.Get(f_d2))};
    Sums sums(4);
    for (uint32_t recno : it->second) {
      if (!b.Goto(recno)) break;
      const std::vector<Value> fig = TaxFigures(b.asset, b.t);
      sums.Add(fig);
      Begin(&row, code_cell, name_cell, b.Number(), b.Name());
      Amounts(&row, Numbers(fig));
      row.emplace_back();  // the balance is the group's
      out.Row(row);
    }
    // COST, SUMMA, KREDIT, SALDO; the balance the non-linear rate is
    // charged on is the residual with this month's charge.
    const std::vector<double> total = sums.Rounded(b.rounder);
    // The grand total adds the rounded group totals, so it agrees with the group lines on the
    // sheet. With rounding to whole units, two groups of 10.4 add as 10 and 10 to 20, where the
    // raw sum 20.8 would show 21.
    grand.Add(total);
    Begin(&row, code_cell, name_cell, std::monostate{}, "Итого по группе " + CodeText(code));
    Amounts(&row, total);
    // Residual plus the month's charge, SALDO + SUMMA: with 900 left after a charge of 100, the
    // balance at the start of the month is 1000.
    row.push_back(b.rounder.Round(total[3] + total[1]).num());
    out.Row(row);
  }
  const std::vector<double> total = grand.Rounded(b.rounder);
  // The text is made a std::string first: under the variant rules before C++20 a bare literal
  // would convert to the bool cell and be written as "да".
  Begin(&row, std::monostate{}, std::monostate{}, std::monostate{}, std::string("ВСЕГО"));
  Amounts(&row, total);
  row.push_back(b.rounder.Round(total[3] + total[1]).num());
  out.Row(row);

  std::size_t left_out = 0;
  uint32_t first = 0;  // the first of them in the table
  for (const auto& [key, recnos] : members)
    if (!listed.count(key)) {
      // The map's order need not be the table's, so the lowest record is sought. Unlisted groups
      // that begin at records 7 and 3 give 7, then 3. The left_out test admits the first group,
      // since no record number is below the starting 0.
      if (left_out == 0 || recnos.front() < first) first = recnos.front();
      left_out += recnos.size();
    }
  if (left_out > 0 && b.Goto(first)) {
    b.warnings->push_back("в налоговый регистр не вошли объекты без амортизационной группы в taxgroup.dic: " +
                          std::to_string(left_out) + " (например, инв. № " + CodeText(b.assets.Get(b.f_number)) + "); задайте группу на карточке");
  }
}

// Every asset whose books differ, in the asset table's order, the total, and
// the differences again by which book runs ahead.
void WriteDifferences(SheetWriter& out, Books& b) {
  const int d = b.rounder.decimals();
  out.BeginSheet(kDifferencesSheet, "differences",
                 {{b.heading("NUMBER"), kAsIs, 10}, {b.heading("NAME"), 0, 32},
                  {"Остаток по бухгалтерскому учету", d, 18}, {"Остаток по налоговому учету", d, 18},
                  {"Разница", d, 16}, {"Начислено в бухгалтерском учете", d, 18},
                  {"Начислено в налоговом учете", d, 18}});
  Sums sums(7);
  std::vector<Cell> row;
  for (b.ctx.Check([&] { return b.assets.GoTop(); }); !b.assets.Eof();
       b.ctx.Check([&] { return b.assets.Skip(1); })) {
    if (!BooksOf(b.asset, b.t, b.f_saldo).differ()) continue;
    // AOST, TOST, RAZN, AAM, TAM, AHEAD, THEAD
    const std::vector<Value> fig = DifferenceFigures(b.asset, b.t, b.f_saldo);
    sums.Add(fig);
    Begin(&row, b.Number(), b.Name());
    const std::vector<double> x = Numbers(fig);
    // The last two figures, AHEAD and THEAD, have no column of their own; their totals appear in
    // the two closing rows, under the difference.
    Amounts(&row, {x.begin(), x.begin() + 5});
    out.Row(row);
  }
  // One group of every asset: the group's total rounded, then the grand.
  Sums grand(7);
  grand.Add(sums.Rounded(b.rounder));
  const std::vector<double> total = grand.Rounded(b.rounder);
  Begin(&row, std::monostate{}, std::string("Итого"));
  Amounts(&row, {total.begin(), total.begin() + 5});
  out.Row(row);
  const Cell none = std::monostate{};
  out.Row({none, std::string("Бухгалтерская амортизация опережает налоговую (вычитаемые временные разницы)"), none,
           none, total[5], none, none});
  out.Row({none, std::string("Налоговая амортизация опережает бухгалтерскую (налогооблагаемые временные разницы)"),
           none, none, total[6], none, none});
}

double ConfigNumber(WorkArea* config, const char* field) {
  // A missing configuration table or a missing field gives 0 instead of a fault.
  const int f = config ? config->FieldIndex(field) : -1;
  return f < 0 ? 0 : config->GetNum(f);
}

}  // namespace

void WriteTaxSheets(ExportContext& ec, SheetWriter& out, const FieldHeading& heading,
                    std::vector<std::string>* warnings) {
  Context& ctx = ec.ctx();
  WorkAreas& areas = ctx.areas();
  WorkArea& assets = areas.area(area::kAssets);
  const TaxFields t = TaxFieldsOf(assets);
  // Tested before the required fields below, so that a table without the tax fields returns
  // quietly and is not refused for lacking the others.
  if (!t.with_group()) return;
  const int f_number = assets.FieldIndex("NUMBER"), f_debet = assets.FieldIndex("DEBET"),
            f_kredit = assets.FieldIndex("KREDIT"), f_saldo = assets.FieldIndex("SALDO");
  if (f_number < 0 || f_debet < 0 || f_kredit < 0 || f_saldo < 0)
    throw ExportFault("velt.dbf: нет полей NUMBER, DEBET, KREDIT или SALDO; налоговые листы не считаются");
  areas.Select(area::kAssets);
  // Built before the ReportAsset, which is handed these totals for its figures.
  ReportTurnover totals(ctx);
  if (totals.Build() != ReportTurnover::Result::kOk)
    throw ExportFault("обороты месяца не подсчитываются; проверьте таблицу проводок (oborot.dbf) и balans.dic");
  areas.Select(area::kAssets);
  WorkArea* config = areas.Find("I");
  AmountRounder rounder(ctx);
  ReportAsset asset{ctx,      assets,  totals,   rounder, ConfigNumber(config, "DEBET"), ConfigNumber(config, "KREDIT"),
                    f_number, f_debet, f_kredit};
  Books b{ctx, assets, t, f_number, assets.FieldIndex("NAME"), f_saldo, asset, rounder, heading, warnings};
  if (ec.PeriodHas("taxgroup.dic"))
    WriteRegister(ec, out, b);
  else
    warnings->push_back(std::string("в месяце нет справочника амортизационных групп taxgroup.dic; лист «") +
                        kTaxRegisterSheet + "» не записан");
  // Selected again so that the asset table is current, whatever the work on the dictionary left
  // selected.
  areas.Select(area::kAssets);
  WriteDifferences(out, b);
}

}  // namespace velt::exporter
