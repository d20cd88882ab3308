/*
 * Copies the working tables, reads them through the program's own runtime and writes sheets of
 * assets, postings, totals and taxes as CSV or XLSX. Labels and dictionary texts are collected
 * first; the pass over the assets then fills the number-to-name map that the postings look up, and
 * leaves its table open for the totals. Helpers report failure by throwing ExportFault, which
 * ExportRegister turns into false and a message.
 */
#include "tools/export/register_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>

#include "periods/summavelt.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_system.h"
#include "tools/export/export_context.h"
#include "tools/export/sheet_writer.h"
#include "tools/export/snapshot.h"
#include "tools/export/tax_sheets.h"
#include "ui/common/area_roles.h"
#include "ui/common/field_labels.h"
#include "ui/format/value_format.h"

namespace velt::exporter {

namespace {

// Strips blanks alone, not tabs or line ends; a text of nothing but blanks becomes empty.
std::string TrimRight(std::string s) {
  std::size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

std::string Trim(std::string s) {
  s = TrimRight(std::move(s));
  std::size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : s.substr(start);
}

// A card label as a heading: "Инвентарный номер...." -> "Инвентарный номер".
std::string Heading(std::string label) {
  // Dots and blanks may alternate at the end, so both are stripped in one loop. A label made of
  // dots alone comes out empty, which callers take as no label.
  label = Trim(std::move(label));
  while (!label.empty() && (label.back() == '.' || label.back() == ' ')) label.pop_back();
  return label;
}

// Texts by code, as the dictionary look-up compares codes: numbers by
// value, texts without their trailing blanks. The first entry of a code wins.
class CodeTexts {
 public:
  // emplace leaves an existing key untouched, and that is what lets the first entry win. Codes
  // that are neither numbers nor texts are dropped.
  void Add(const Value& code, std::string text) {
    if (code.is_num())
      numbers_.emplace(NumberKey(code.num()), std::move(text));
    else if (code.is_char())
      texts_.emplace(TrimRight(code.str()), std::move(text));
  }
  bool Has(const Value& code) const { return Find(code) != nullptr; }
  // Null means the code is unknown; a known code with an empty text still gives a pointer, so
  // Has() counts it as present.
  const std::string* Find(const Value& code) const {
    if (code.is_num()) {
      // 20.01 is looked up as 20010000, so a tiny rounding difference between two doubles does not
      // split one code into two.
      auto it = numbers_.find(NumberKey(code.num()));
      return it == numbers_.end() ? nullptr : &it->second;
    }
    if (!code.is_char()) return nullptr;
    auto it = texts_.find(TrimRight(code.str()));
    return it == texts_.end() ? nullptr : &it->second;
  }
  // An unknown code gives an empty cell rather than an error, so the row keeps its length.
  Cell CellFor(const Value& code) const {
    const std::string* t = Find(code);
    return t ? Cell{*t} : Cell{};
  }

 private:
  // Codes are numeric fields of a few decimals: compared in millionths.
  static int64_t NumberKey(double x) { return std::llround(x * 1e6); }
  std::unordered_map<int64_t, std::string> numbers_;
  std::unordered_map<std::string, std::string> texts_;
};

// Turns a table value into a typed cell, so that the writer decides how numbers, dates and
// logicals look. An empty date, or a type not handled here, becomes an empty cell.
Cell CellOf(const Value& v) {
  if (v.is_num()) return v.num();
  if (v.is_bool()) return v.log();
  if (v.is_date()) {
    const Date d = v.date();
    if (d.empty()) return std::monostate{};
    return Day{d.year(), d.month(), d.day()};
  }
  if (v.is_char()) {
    // Character fields are padded to their width, so the padding is cut; a memo keeps its trailing
    // blanks as part of its text.
    std::string text = v.is_memo() ? v.str() : TrimRight(v.str());
    // Memo lines end with CR LF; a cell holds LF alone.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return Utf8(out);
  }
  return std::monostate{};
}

// Column width in characters: the field plus 2, held between 8 and 40. A field of 3 gives 5 and is
// raised to 8, one of 60 gives 62 and is cut to 40.
double Width(const FieldDesc& f) {
  if (f.type == FieldType::kDate) return 11;
  if (f.type == FieldType::kMemo) return 40;
  return std::clamp(static_cast<double>(f.width) + 2, 8.0, 40.0);
}

// How the card shows an asset field: its label, and for a dictionary code
// the texts of the dictionary's entries by code.
struct FieldView {
  std::string label;
  // Gives the field a second column for the text. It is set even when the dictionary turns out to
  // have no entries; that column then stays empty.
  bool has_dictionary = false;
  CodeTexts texts;
};

// A missing field and one that is not character both read as empty, so callers test for an empty
// text alone.
std::string Text(WorkArea& a, const char* field) {
  int i = a.FieldIndex(field);
  if (i < 0) return {};
  Value v = a.Get(i);
  return v.is_char() ? Trim(v.str()) : std::string();
}

// Reads every entry of a dictionary: its code and what `shown` gives on it.
CodeTexts DictionaryTexts(ExportContext& ec, const std::string& file, const std::string& code,
                          const std::string& shown) {
  CodeTexts out;
  // Takes over the transient area, so a caller must be done with any table it has open there.
  WorkArea& d = ec.Open(area::kTransient, file);
  const int f_code = d.FieldIndex(code);
  if (f_code < 0) throw ExportFault(file + ": в справочнике нет поля " + Utf8(code) + "; проверьте настройку карточки (account.vlt)");
  // Compiled once and run for each new code. Open has made the dictionary's area current, so field
  // names in the expression read the record the loop stands on.
  auto compiled = ec.ctx().eval().Compile(shown);
  for (ec.ctx().Check([&] { return d.GoTop(); }); !d.Eof(); ec.ctx().Check([&] { return d.Skip(1); })) {
    const Value key = d.Get(f_code);
    if (out.Has(key)) continue;  // the look-up finds the first entry
    Value v = ec.ctx().Protect([&] { return ec.ctx().eval().Run(*compiled); });
    Value text = VARSTR(v, ec.ctx().settings().dates);
    out.Add(key, text.is_char() ? Utf8(Trim(text.str())) : std::string());
  }
  d.Close();
  return out;
}

// Labels from the card table, then the journal's headings; dictionaries
// from the card table.
std::map<std::string, FieldView> FieldViews(ExportContext& ec) {
  // Keys are upper-cased field names, to match the names in the table structure whatever case the
  // settings use.
  std::map<std::string, FieldView> views;
  {
    WorkArea& j = ec.Open(area::kTransient, "journal.vlt");
    for (j.GoTop(); !j.Eof(); j.Skip(1)) {
      const std::string field = Cp866Upper(Text(j, "FIELD_NAME"));
      const std::string label = Heading(Utf8(Text(j, "NAME_FIELD")));
      if (!field.empty() && !label.empty()) views[field].label = label;
    }
    j.Close();
  }
  struct Dict {
    std::string field, file, code, shown;
  };
  // Only noted down during the scan and read after account.vlt is closed: DictionaryTexts opens
  // its file in the same transient area and would otherwise replace the table being scanned.
  std::vector<Dict> dicts;
  {
    WorkArea& acc = ec.Open(area::kTransient, "account.vlt");
    for (acc.GoTop(); !acc.Eof(); acc.Skip(1)) {
      const std::string field = Cp866Upper(Text(acc, "FIELD_NAME"));
      if (field.empty()) continue;
      const std::string label = Heading(Utf8(Text(acc, "NAME_FIELD")));
      // Runs after the journal, so a card label replaces the journal's heading; an empty one
      // leaves the heading in place.
      if (!label.empty()) views[field].label = label;
      Dict d{field, Text(acc, "DICT_DBF"), Text(acc, "FIELD_COD"), Text(acc, "FIELD_SCR")};
      // All three settings are needed: the file, the field holding the code and the expression to
      // show. With one missing, the field is exported without a text column.
      if (!d.file.empty() && !d.code.empty() && !d.shown.empty()) dicts.push_back(d);
    }
    acc.Close();
  }
  for (const Dict& d : dicts) {
    // Creates the view if neither table gave a label; LabelOf then falls back to the standard
    // heading.
    FieldView& v = views[d.field];
    v.has_dictionary = true;
    v.texts = DictionaryTexts(ec, d.file, d.code, d.shown);
  }
  return views;
}

// The card's label, else the journal's heading, else the standard heading,
// else the field's name.
std::string LabelOf(const FieldView* view, const std::string& field) {
  if (view && !view->label.empty()) return view->label;
  const std::string_view standard = StandardFieldLabel(field);
  return standard.empty() ? Utf8(field) : std::string(standard);
}

// The sheet of assets; fills `names` (asset number -> name) for the postings.
std::size_t WriteAssets(ExportContext& ec, SheetWriter& out, const std::map<std::string, FieldView>& views,
                        CodeTexts* names) {
  WorkArea& a = ec.Open(area::kAssets, "velt.dbf");
  const std::vector<FieldDesc>& fields = a.Fields();
  std::vector<Column> columns;
  // Runs parallel to `fields`, not to `columns`, which is longer by one for each dictionary field.
  // Null marks a field without a view. The pointers lead into `views`, which must not change
  // meanwhile.
  std::vector<const FieldView*> field_views;
  for (const FieldDesc& f : fields) {
    auto it = views.find(f.name);
    const FieldView* view = it == views.end() ? nullptr : &it->second;
    const std::string label = LabelOf(view, f.name);
    // A dictionary code is shown as the number it is, never as "1.00".
    const int decimals = f.type != FieldType::kNumeric ? 0 : view && view->has_dictionary ? kAsIs : f.decimals;
    columns.push_back({label, decimals, Width(f)});
    // Stands directly after its code column, and the row loop adds its cell in the same place.
    // Three fields, the second with a dictionary, give four columns and four cells per row; change
    // both places together.
    if (view && view->has_dictionary) columns.push_back({label + " (наименование)", 0, 30});
    field_views.push_back(view);
  }
  out.BeginSheet(kAssetSheet, "assets", columns);
  const int f_number = a.FieldIndex("NUMBER"), f_name = a.FieldIndex("NAME");
  std::vector<Cell> row;
  std::size_t count = 0;
  for (ec.ctx().Check([&] { return a.GoTop(); }); !a.Eof(); ec.ctx().Check([&] { return a.Skip(1); })) {
    row.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Value v = a.Get(static_cast<int>(i));
      row.push_back(CellOf(v));
      if (field_views[i] && field_views[i]->has_dictionary) row.push_back(field_views[i]->texts.CellFor(v));
    }
    out.Row(row);
    if (f_number >= 0 && f_name >= 0) {
      Cell name = CellOf(a.Get(f_name));
      // A number that occurs twice keeps the name from its first record, as Add ignores later
      // ones.
      if (auto* s = std::get_if<std::string>(&name)) names->Add(a.Get(f_number), std::move(*s));
    }
    ++count;
  }
  // The table is left open on purpose: WriteTotals selects this area again.
  return count;
}

// The postings' own fields: the asset's number as the card labels it, the
// accounts as numbers ("1", "20.01"), the amount.
std::string PostingLabel(const std::string& field, const std::map<std::string, FieldView>& views) {
  // These three headings are tested first, so a label from the card or journal does not replace
  // them.
  if (field == "DEBET") return "Счет дебета";
  if (field == "KREDIT") return "Счет кредита";
  if (field == "SUMMA") return "Сумма";
  auto it = views.find(field);
  return LabelOf(it == views.end() ? nullptr : &it->second, field);
}

std::size_t WritePostings(ExportContext& ec, SheetWriter& out, const std::map<std::string, FieldView>& views,
                          const CodeTexts& names) {
  // Comes before the postings are opened, since it selects the transient area; the Open below then
  // makes the postings current.
  const auto accounts = DictionaryTexts(ec, "balans.dic", "D1", "D2");
  WorkArea& p = ec.Open(area::kPostings, "oborot.dbf");
  const std::vector<FieldDesc>& fields = p.Fields();
  std::vector<Column> columns;
  for (const FieldDesc& f : fields) {
    const bool account = f.name == "DEBET" || f.name == "KREDIT";
    columns.push_back({PostingLabel(f.name, views),
                       f.type != FieldType::kNumeric ? 0 : account ? kAsIs : f.decimals, Width(f)});
  }
  // These three headings must stay in the order of the three look_up calls in the row loop, or
  // names land under the wrong account.
  columns.push_back({"Наименование", 0, 32});
  columns.push_back({"Счет дебета (наименование)", 0, 28});
  columns.push_back({"Счет кредита (наименование)", 0, 28});
  out.BeginSheet(kPostingSheet, "postings", columns);
  const int f_number = p.FieldIndex("NUMBER"), f_debet = p.FieldIndex("DEBET"),
            f_kredit = p.FieldIndex("KREDIT");
  // A table without the field still yields a cell, an empty one, so later cells do not shift to
  // the left.
  auto look_up = [&](const CodeTexts& m, int field) -> Cell {
    return field < 0 ? Cell{} : m.CellFor(p.Get(field));
  };
  std::vector<Cell> row;
  std::size_t count = 0;
  for (ec.ctx().Check([&] { return p.GoTop(); }); !p.Eof(); ec.ctx().Check([&] { return p.Skip(1); })) {
    row.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) row.push_back(CellOf(p.Get(static_cast<int>(i))));
    row.push_back(look_up(names, f_number));
    row.push_back(look_up(accounts, f_debet));
    row.push_back(look_up(accounts, f_kredit));
    out.Row(row);
    ++count;
  }
  p.Close();
  return count;
}

// The totals window's eight figures, rounded as it shows them (to the
// decimals of the amount format FORMAT).
void WriteTotals(ExportContext& ec, SheetWriter& out, const std::string& period) {
  Context& ctx = ec.ctx();
  // Reading the dictionaries and postings has moved the selection, so the asset area is made
  // current again before the totals are computed.
  ctx.areas().Select(area::kAssets);
  RegisterTotals t;
  if (!ComputeTotals(ctx, &t)) throw ExportFault("итоги месяца не вычисляются; проверьте таблицу проводок (oborot.dbf)");
  WorkArea* config = ctx.areas().Find("I");
  // What counts is the number of decimals the FORMAT field is declared with, not its content.
  // Without that area or field, two decimals are used.
  const int f_format = config ? config->FieldIndex("FORMAT") : -1;
  const int decimals = f_format >= 0 ? config->Field(f_format).decimals : 2;
  const double scale = std::pow(10.0, decimals);
  // With two decimals, 1234.567 becomes 123456.7, then 123457, then 1234.57. A value such as
  // -0.001 rounds to negative zero; adding 0.0 makes it plain zero, so no minus sign is written.
  auto rounded = [&](double x) { return std::round(x * scale) / scale + 0.0; };
  out.BeginSheet(kTotalsSheet, "totals",
                 {{"Раздел", 0, 20}, {"Показатель", 0, 20}, {"Сумма", decimals, 20}});
  const struct {
    const char* section;
    const char* item;
    double value;
  } rows[] = {
      {"Основные средства", "Сальдо на начало", t.opening},
      {"Основные средства", "Приход", t.receipts},
      {"Основные средства", "Расход", t.disposals},
      {"Основные средства", "Сальдо на конец", t.closing},
      {"Износ", "Износ на начало", t.wear_opening},
      {"Износ", "Начислено", t.charged},
      {"Износ", "Списано", t.written_off},
      {"Износ", "Износ на конец", t.wear_closing},
  };
  for (const auto& r : rows) out.Row({std::string(r.section), std::string(r.item), rounded(r.value)});
  // The period is text in the second column; the empty third cell keeps the row as long as the
  // headings.
  out.Row({std::string("Период"), period, std::monostate{}});
}

// The working period of config.vlt as "YYYY.MM".
std::string WorkingPeriod(ExportContext& ec) {
  WorkArea& cfg = ec.Open(area::kConfig, "config.vlt");
  const int f = cfg.FieldIndex("T_DATE");
  // A missing field gives an empty value, which fails the date test below and ends in the same
  // message as an unset date.
  const Value v = f >= 0 ? cfg.Get(f) : Value();
  if (!v.is_date() || v.date().empty()) throw ExportFault("config.vlt: нет рабочей даты (T_DATE); задайте ее в программе (F8)");
  char buf[16];
  // March 2026 gives "2026.03", the form in which the month's directory is named and --period is
  // typed.
  std::snprintf(buf, sizeof buf, "%04d.%02d", v.date().year(), v.date().month());
  return buf;
}

// The length is tested first, so p[4] and substr(5) stay within the text. Two-digit months compare
// correctly as strings: "2026.12" passes, "2026.00" and "2026.13" fail, and "2026.1" is already
// too short.
bool ValidPeriodName(const std::string& p) {
  return p.size() == 7 && p[4] == '.' &&
         std::all_of(p.begin(), p.end(), [&](char c) { return c == '.' || (c >= '0' && c <= '9'); }) &&
         p.substr(5) >= "01" && p.substr(5) <= "12";
}

}  // namespace

// On false, `result` may be partly filled, with warnings, the period or some counts, and should
// not be read as a finished export.
bool ExportRegister(const ExportOptions& opt, ExportResult* result, std::string* error) {
  try {
    if (!fs::IsDirectory(opt.work) || !fs::ResolveCaseInsensitive(fs::JoinPath(opt.work, "config.vlt")))
      throw ExportFault(opt.work + ": в каталоге нет config.vlt, это не рабочий каталог программы; укажите каталог, в котором запускается velt");
    if (!opt.period.empty() && !ValidPeriodName(opt.period))
      throw ExportFault("--period " + opt.period + ": месяц задается как ГГГГ.ММ (YYYY.MM), например 2026.12");
    std::string why;
    // Declared before the context, which keeps a reference to it: locals are destroyed in reverse
    // order, so the tables are closed before the snapshot goes.
    Snapshot snap;
    if (!snap.TakeWork(opt.work, &why)) throw ExportFault(why);
    ExportContext ec(snap, opt.work, result);
    // Read even when --period is given, so a working directory without a valid working date is
    // refused either way.
    const std::string working = WorkingPeriod(ec);
    const std::string period = opt.period.empty() ? working : opt.period;
    // Looked for in the real directory, because the month has not been copied at this point.
    const std::string period_dir = fs::JoinPath(opt.work, period);
    if (!fs::IsDirectory(period_dir) || !fs::ResolveCaseInsensitive(fs::JoinPath(period_dir, "velt.dbf")))
      throw ExportFault("месяц " + period + " не найден в " + opt.work + " (нет " + period_dir +
                        "/velt.dbf); выберите существующий месяц ключом --period");
    // The target is checked before the tables are read.
    std::unique_ptr<SheetWriter> out =
        opt.xlsx.empty() ? NewCsvWriter(opt.csv, opt.csv_comma, &why) : NewXlsxWriter(opt.xlsx, &why);
    if (!out) throw ExportFault(why);
    // Must come before UsePeriod, which puts the snapshot's period directory on the search path.
    if (!snap.TakePeriod(period, &why)) throw ExportFault(why);
    ec.UsePeriod();
    result->period = period;

    CodeTexts names;
    const std::map<std::string, FieldView> views = FieldViews(ec);
    result->assets = WriteAssets(ec, *out, views, &names);
    result->postings = WritePostings(ec, *out, views, names);
    WriteTotals(ec, *out, period);
    WriteTaxSheets(
        ec, *out,
        [&views](const std::string& field) {
          // The tax sheets take their headings from the same labels as the asset sheet, with the
          // same fallbacks.
          auto it = views.find(field);
          return LabelOf(it == views.end() ? nullptr : &it->second, field);
        },
        &result->warnings);
    // Comes after the last sheet. The CSV writer holds its texts in memory until here, so a fault
    // in an earlier step leaves no CSV files behind.
    if (!out->Finish(&why)) throw ExportFault(why);
    return true;
  } catch (const ExportFault& f) {
    *error = f.what();
    return false;
  }
}

}  // namespace velt::exporter
