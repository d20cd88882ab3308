/*
 * Matches header cells to table fields by gathering the spellings a field goes by and looking each
 * header up among them. ReadFieldInfo comes first: its result runs parallel to the field list, and
 * MapColumns indexes both with the same number. ReadDictionary takes one entry of that result and
 * loads the codes that Dictionary::NameOf searches. The configuration tables are read in work area
 * 1 and the dictionaries in area 2. Labels stay in CP866 until a message is built in UTF-8.
 */
#include "tools/import/column_map.h"

#include "runtime/platform/cp866.h"
#include "ui/common/field_labels.h"

namespace velt::tools {
namespace {

using namespace std::string_literals;

std::string Trimmed(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

// A label as the columns compare it: blanks, dots and a colon at the end
// do not count, nor the letter case.
std::string Key(std::string_view s) {
  // Both the known labels and the headers pass through here, so "Дата ввода.:" and "ДАТА ВВОДА"
  // meet as one key. A header of dots alone comes out empty and counts as unnamed.
  std::string t = Trimmed(s);
  while (!t.empty() && (t.back() == '.' || t.back() == ' ' || t.back() == ':')) t.pop_back();
  return Cp866Upper(t);
}

// A negative index, meaning the table has no such field, reads as empty text, so callers pass
// FieldIndex results on unchecked.
std::string Text(WorkArea& a, int f) { return f < 0 ? std::string() : Trimmed(a.GetRaw(f)); }

// FIELD_NAME -> NAME_FIELD of a configuration table; every field read by
// `take` for the rows of known fields.
template <typename Take>
void ReadLabels(WorkAreas& areas, const char* table, const std::vector<FieldDesc>& fields, Take take) {
  WorkArea& a = areas.area(1);
  // A table that cannot be opened is passed over without an error; the labels then come from the
  // other table or the standard headings.
  if (!a.Use(table, {.shared = true, .read_only = true}).ok()) return;
  const int f_name = a.FieldIndex("FIELD_NAME");
  // The index is tested in the loop condition so that a table without FIELD_NAME reads no rows yet
  // still reaches Close.
  for (a.GoTop(); f_name >= 0 && !a.Eof(); a.Skip(1)) {
    if (a.Deleted()) continue;
    // Just the table's side is raised to upper case; the names in `fields` are compared as they
    // stand and must already be in capitals.
    const std::string name = Cp866Upper(Text(a, f_name));
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].name == name) take(a, i);
  }
  a.Close();
}

const char kNameSuffix[] = " (наименование)";

}  // namespace

// Numeric codes are matched by exact value, text codes after the same trimming ReadDictionary gave
// them. The pointer leads into the dictionary's own map, so it must not outlive the dictionary.
const std::string* Dictionary::NameOf(const Value& code) const {
  if (code.is_num()) {
    auto it = numbers.find(code.num());
    return it == numbers.end() ? nullptr : &it->second;
  }
  auto it = texts.find(Trimmed(code.str()));
  return it == texts.end() ? nullptr : &it->second;
}

std::vector<FieldInfo> ReadFieldInfo(WorkAreas& areas, const std::vector<FieldDesc>& fields) {
  std::vector<FieldInfo> out(fields.size());
  ReadLabels(areas, "journal.vlt", fields, [&](WorkArea& a, std::size_t i) {
    std::string l = Text(a, a.FieldIndex("NAME_FIELD"));
    if (!l.empty()) out[i].label = out[i].heading = l;
  });
  // Runs after the journal so that the card's label replaces the journal's. The heading is left
  // alone, which keeps both spellings usable as column names.
  ReadLabels(areas, "account.vlt", fields, [&](WorkArea& a, std::size_t i) {
    std::string l = Text(a, a.FieldIndex("NAME_FIELD"));
    while (!l.empty() && (l.back() == '.' || l.back() == ' ')) l.pop_back();
    if (!l.empty()) out[i].label = l;
    out[i].dict_dbf = Text(a, a.FieldIndex("DICT_DBF"));
    out[i].dict_code = Text(a, a.FieldIndex("FIELD_COD"));
    out[i].dict_name = Text(a, a.FieldIndex("FIELD_SCR"));
  });
  // A field neither labels: its standard heading, as the export writes it.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (out[i].label.empty()) {
      const std::string_view standard = StandardFieldLabel(fields[i].name);
      out[i].label = standard.empty() ? fields[i].name : Utf8ToCp866(standard);
    }
  return out;
}

Dictionary ReadDictionary(WorkAreas& areas, const FieldInfo& f) {
  Dictionary out;
  WorkArea& a = areas.area(2);
  if (!a.Use(f.dict_dbf, {.shared = true, .read_only = true}).ok()) return out;
  const int code = a.FieldIndex(f.dict_code), name = a.FieldIndex(f.dict_name);
  if (code >= 0) {
    // Set once the table is open and has the code field, so a caller can tell an empty dictionary
    // from one that could not be read.
    out.readable = true;
    const bool num = a.Field(code).type == FieldType::kNumeric;
    for (a.GoTop(); !a.Eof(); a.Skip(1)) {
      if (a.Deleted()) continue;
      std::string shown = Text(a, name);
      // emplace keeps the first row of a repeated code. If the name field is absent the code is
      // still entered, with an empty name, and NameOf finds it.
      if (num) out.numbers.emplace(a.GetNum(code), std::move(shown));
      else out.texts.emplace(Text(a, code), std::move(shown));
    }
  }
  a.Close();
  return out;
}

std::string FieldTitle(const FieldDesc& f, const FieldInfo& info) {
  if (info.label == f.name) return f.name;
  return "«" + Cp866ToUtf8(info.label) + "» (" + f.name + ")";
}

std::vector<Column> MapColumns(const std::vector<std::string>& header, const std::vector<FieldDesc>& fields,
                               const std::vector<FieldInfo>& info, std::vector<ColumnFault>* faults) {
  // Every spelling of each field; the field name first, then the labels.
  std::map<std::string, Column> names;
  // emplace never overwrites, so a spelling shared by two fields belongs to the field that comes
  // earlier in the table.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int f = static_cast<int>(i);
    names.emplace(Cp866Upper(fields[i].name), Column{f, false});
    names.emplace(Key(info[i].label), Column{f, false});
    if (!info[i].heading.empty()) names.emplace(Key(info[i].heading), Column{f, false});
    if (!info[i].dict_dbf.empty()) {
      // The keys are in capitals, so the suffix must be too. It is attached after Key has cut the
      // label's final dots: "Группа." gives "ГРУППА (НАИМЕНОВАНИЕ)".
      const std::string suffix = Cp866Upper(Utf8ToCp866(kNameSuffix));
      names.emplace(Key(info[i].label) + suffix, Column{f, true});
      names.emplace(Cp866Upper(fields[i].name) + suffix, Column{f, true});
    }
  }
  std::vector<Column> out;
  // The pair lets a code and its dictionary name each have a column; a second column of the same
  // kind is a fault.
  std::set<std::pair<int, bool>> seen;
  int number = -1;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == "NUMBER") number = static_cast<int>(i);
  bool has_number = false;
  // One Column is pushed per header cell, faulty or not, so out[c] always describes cell c. For
  // the cells "NUMBER", "Number.", "" and a word no field goes by, the first is mapped, the second
  // is a duplicate, the third is unnamed and the fourth is unknown.
  for (std::size_t c = 0; c < header.size(); ++c) {
    Column col;
    if (auto it = names.find(Key(header[c])); it != names.end()) col = it->second;
    const int cell = static_cast<int>(c);
    if (Key(header[c]).empty()) {
      // The empty columns a spreadsheet saves after the last one.
      col.unnamed = true;
    } else if (col.field < 0) {
      faults->push_back({cell, "в таблице основных средств нет такого поля, и на карточке нет такой надписи; "
                               "назовите столбец именем поля (NUMBER, NAME, DEBET, ...) или надписью карточки, "
                               "или удалите его"});
    } else if (!seen.insert({col.field, col.name_of}).second) {
      // The index is saved for the message before col.field is reset to -1, which leaves the
      // repeated column tied to no field.
      const std::size_t f = static_cast<std::size_t>(col.field);
      faults->push_back({cell, "второй столбец для поля " + FieldTitle(fields[f], info[f]) + "; оставьте один"});
      col.field = -1;
    } else if (col.field == number && !col.name_of) {
      has_number = true;
    }
    out.push_back(col);
  }
  // Cell -1 because the fault belongs to no column. The label is added only when the table has the
  // field, since `number` indexes `info`.
  if (number < 0 || !has_number)
    faults->push_back({-1, "нет столбца инвентарного номера (NUMBER" +
                               (number >= 0 ? ", «" + Cp866ToUtf8(info[static_cast<std::size_t>(number)].label) + "»" : ""s) +
                               "); добавьте его"});
  return out;
}

}  // namespace velt::tools
