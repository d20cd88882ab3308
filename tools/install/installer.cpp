/*
 * Builds an installation in two phases: everything is read, checked and held in memory as Prepared
 * entries, and only then is the target touched. The work sources are listed first because they
 * supply the month (T_DATE of config.vlt) and the structure tables that other sources refer to.
 * The distance between that month and the requested one becomes a shift in months, which Prepare
 * applies to the dates while it converts cells. The finished entries are then written in order,
 * tables through the engine and text files directly, and the result is filled in only when all of
 * them succeeded.
 */
#include "tools/install/installer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "runtime/platform/cp866.h"
#include "runtime/platform/dos_error.h"
#include "runtime/table/work_areas.h"
#include "tools/install/cell_value.h"
#include "tools/install/source_table.h"
#include "tools/install/text_source.h"

namespace velt::install {
namespace {

namespace stdfs = std::filesystem;

// A source table made ready to write: its fields and, per record, the field
// index and value of every non-empty cell.
struct Prepared {
  // Moved in whole by Prepare; the writer needs its fields, which are empty for a text file.
  SourceTable src;
  std::string path;  // relative to the target: "config.vlt", "2026.12/velt.dbf"
  // Pairs of field index and value. Blank cells have no pair, so a record may be shorter than the
  // field list or empty, but it still counts as a record.
  std::vector<std::vector<std::pair<int, Value>>> records;
  bool is_text = false;  // a text file: `text` holds its CP866 bytes
  std::string text;
};

struct TextFile {
  std::string name;
  std::string bytes;
};

// Tables (*.csv) and text files (everything else) of one source directory.
Status ListSources(const stdfs::path& dir, std::vector<SourceTable>* out,
                   std::vector<TextFile>* texts) {
  std::error_code ec;
  if (!stdfs::is_directory(dir, ec))
    return SourceError(dir.string(), 0, "нет каталога исходных файлов установки; укажите его ключом --sources");
  std::vector<std::string> files;
  for (const auto& e : stdfs::directory_iterator(dir, ec))
    if (e.is_regular_file()) files.push_back(e.path().string());
  // Directory iteration has no defined order; sorting makes the order of writing, and which fault
  // is reported first, repeatable.
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    if (stdfs::path(f).extension() != ".csv") {
      TextFile t{stdfs::path(f).filename().string(), {}};
      Status s = ReadTextSource(f, &t.bytes);
      if (!s.ok()) return s;
      texts->push_back(std::move(t));
      continue;
    }
    SourceTable t;
    Status s = ReadSourceTable(f, &t);
    if (!s.ok()) return s;
    out->push_back(std::move(t));
  }
  return Status::Ok();
}

// Names are compared without regard to case, by the CP866 rules. The pointer refers into `tables`
// and is good only while that vector is unchanged.
const SourceTable* FindByName(const std::vector<SourceTable>& tables, const std::string& name) {
  for (const SourceTable& t : tables)
    if (Cp866Lower(t.target) == Cp866Lower(name)) return &t;
  return nullptr;
}

// The fields a structure table describes, read from its source rows.
Status FieldsOfStructure(const SourceTable& st, std::vector<FieldDesc>* out) {
  auto col = [&](const char* name) {
    auto it = std::find(st.columns.begin(), st.columns.end(), name);
    return it == st.columns.end() ? -1 : static_cast<int>(it - st.columns.begin());
  };
  int cn = col("FIELD_NAME"), ct = col("FIELD_TYPE"), cl = col("FIELD_LEN"), cd = col("FIELD_DEC");
  if (cn < 0 || ct < 0 || cl < 0 || cd < 0)
    return SourceError(st.source_path, 0,
                       "это не таблица структуры (нужны FIELD_NAME, FIELD_TYPE, FIELD_LEN, FIELD_DEC)");
  for (std::size_t r = 0; r < st.rows.size(); ++r) {
    const auto& row = st.rows[r];
    // The row is put back into the form of a header cell so that ParseFieldDecl judges both:
    // SUMMA, N, 12, 2 becomes "SUMMA:N:12:2".
    std::string decl = row[static_cast<std::size_t>(cn)] + ":" + row[static_cast<std::size_t>(ct)];
    std::string type = Cp866Upper(row[static_cast<std::size_t>(ct)]);
    // The length goes in for C and N only, because ParseFieldDecl refuses a declared length for D,
    // L and M, whose widths are fixed. FIELD_LEN is thus ignored for those types.
    if (type == "C" || type == "N") decl += ":" + row[static_cast<std::size_t>(cl)];
    // An empty FIELD_DEC leaves a trailing colon, which the parser reads as no fourth part, giving
    // zero decimals.
    if (type == "N") decl += ":" + row[static_cast<std::size_t>(cd)];
    FieldDesc f;
    std::string why;
    if (!ParseFieldDecl(decl, &f, &why)) return SourceError(st.source_path, st.row_lines[r], why);
    out->push_back(f);
  }
  if (out->empty()) return SourceError(st.source_path, 0, "в структуре нет полей");
  return Status::Ok();
}

// `d` moved by `months` whole months; a day past the end of its new month
// becomes that month's last day.
Date ShiftMonths(const Date& d, int months) {
  // Months are counted from year 0 with January as 0, so one division carries over year ends.
  // 31.01.2026 moved by 1 gives 24313, that is year 2026 and month 2, and the day drops from 31 to
  // 28.
  const int index = d.year() * 12 + (d.month() - 1) + months;
  const int year = index / 12, month = index % 12 + 1;
  int day = d.day();
  while (day > 28 && !IsValidYmd(year, month, day)) --day;
  return Date::FromYmd(year, month, day);
}

// Converts one source table into a Prepared entry without touching the disk. The table is taken by
// value because the caller's `work` must stay whole: it is searched here for structures, also on
// behalf of later tables. `out` is assigned only on success.
Status Prepare(SourceTable t, const std::vector<SourceTable>& work, const std::string& dir,
               bool samples, int shift, Prepared* out) {
  if (!t.structure.empty()) {
    const SourceTable* st = FindByName(work, t.structure);
    if (!st)
      return SourceError(t.source_path, 0,
                         "файла структуры " + t.structure + " нет среди исходных файлов");
    Status s = FieldsOfStructure(*st, &t.fields);
    if (!s.ok()) return s;
  }
  // index[c] is the field position of column c. Columns may come in another order than the fields
  // or, with a structure, name only some of them; fields without a column stay blank.
  std::vector<int> index;
  for (const std::string& c : t.columns) {
    auto it = std::find_if(t.fields.begin(), t.fields.end(),
                           [&](const FieldDesc& f) { return f.name == c; });
    if (it == t.fields.end())
      return SourceError(t.source_path, 0, "столбца " + c + " нет среди полей таблицы");
    index.push_back(static_cast<int>(it - t.fields.begin()));
  }
  Prepared p;
  p.path = dir.empty() ? t.target : dir + "/" + t.target;
  // The year an asset was made moves with its date put into service.
  int date_in = -1, year_made = -1;
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    if (t.columns[c] == "DATE_IN") date_in = index[c];
    if (t.columns[c] == "YEAR_MADE") year_made = index[c];
  }
  // With samples off, a sample table keeps its fields and gets no records, so it is still created,
  // empty. Its cells are not converted then.
  if (!(t.samples && !samples)) {
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      std::vector<std::pair<int, Value>> rec;
      for (std::size_t c = 0; c < t.columns.size(); ++c) {
        const FieldDesc& f = t.fields[static_cast<std::size_t>(index[c])];
        Value v;
        std::string why;
        if (!CellToValue(f, t.rows[r][c], &v, &why))
          return SourceError(t.source_path, t.row_lines[r], why);
        // This covers date columns of every table, T_DATE of config.vlt among them, so the working
        // date lands in the month the period directory is named after.
        if (shift != 0 && v.is_date() && !v.date().empty()) v = Value::DateV(ShiftMonths(v.date(), shift));
        if (!v.is_nil()) rec.emplace_back(index[c], std::move(v));
      }
      // Done once the record is complete, since YEAR_MADE may stand before DATE_IN among the
      // columns.
      if (shift != 0 && date_in >= 0 && year_made >= 0) {
        const Value* in = nullptr;
        Value* made = nullptr;
        for (auto& [field, value] : rec) {
          if (field == date_in) in = &value;
          if (field == year_made) made = &value;
        }
        if (in && made && made->is_num() && made->num() > 0) {
          // The date in `in` has already been moved, so shifting it back recovers the old year.
          // With a shift of 1, 15.12.2026 has become 15.01.2027 and `moved` is 1; for 15.03.2026
          // it is 0 and the year made stays. Clamping the day cannot alter the year.
          const int moved = in->date().year() - ShiftMonths(in->date(), -shift).year();
          const FieldDesc& f = t.fields[static_cast<std::size_t>(year_made)];
          *made = Value::Num(made->num() + moved, f.width, f.decimals);
        }
      }
      p.records.push_back(std::move(rec));
    }
  }
  p.src = std::move(t);
  *out = std::move(p);
  return Status::Ok();
}

// The working date in the first record of config.vlt.
Status PeriodOf(const std::vector<SourceTable>& work, Date* period) {
  const SourceTable* cfg = FindByName(work, "config.vlt");
  if (!cfg) return SourceError("work/config.vlt.csv", 0, "нет главной таблицы настройки");
  auto it = std::find(cfg->columns.begin(), cfg->columns.end(), "T_DATE");
  if (it == cfg->columns.end() || cfg->rows.empty())
    return SourceError(cfg->source_path, 0, "месяц задается полем T_DATE первой записи");
  std::size_t c = static_cast<std::size_t>(it - cfg->columns.begin());
  Value v;
  std::string why;
  FieldDesc date{"T_DATE", FieldType::kDate, 8, 0};
  // A blank cell converts successfully to NIL, so it is tested for separately; `why` is then empty
  // and the message says so.
  if (!CellToValue(date, cfg->rows[0][c], &v, &why) || v.is_nil())
    return SourceError(cfg->source_path, cfg->row_lines[0],
                       "T_DATE: " + (why.empty() ? std::string("пусто") : why));
  *period = v.date();
  return Status::Ok();
}

std::string PeriodName(int year, int month) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d.%02d", year, month);
  return buf;
}

// Gives the memo file's path: "2026.12/velt.dbf" becomes "2026.12/velt.dbt". A dot that belongs to
// a directory is no extension, so "2026.12/velt" gets ".dbt" appended instead of being cut at
// "2026".
std::string MemoCompanion(const std::string& path) {
  std::size_t dot = path.find_last_of('.');
  std::size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".dbt";
  return path.substr(0, dot) + ".dbt";
}

bool HasMemo(const std::vector<FieldDesc>& fields) {
  return std::any_of(fields.begin(), fields.end(),
                     [](const FieldDesc& f) { return f.type == FieldType::kMemo; });
}

Status Fault(const std::string& file, const std::string& message) {
  ErrorInfo e;
  e.gen_code = gen::kCreate;
  e.subsystem = "INSTALL";
  e.filename = file;
  e.description = message;
  return Status::Error(std::move(e));
}

// The first failure stops the writing and is what gets returned. Close runs on that path too, so
// area 1 is free for the next table.
Status WriteTable(WorkAreas& areas, const stdfs::path& target, const Prepared& p) {
  const std::string path = (target / p.path).string();
  Status s = areas.Create(path, p.src.fields);
  if (!s.ok()) return s;
  WorkArea& a = areas.area(1);
  s = a.Use(path);
  for (std::size_t r = 0; s.ok() && r < p.records.size(); ++r) {
    // A new record starts blank and only the cells that had a value are put, which is how empty
    // cells stay blank.
    s = a.AppendBlank();
    for (const auto& [field, value] : p.records[r]) {
      if (!s.ok()) break;
      s = a.Put(field, value);
    }
  }
  if (s.ok()) s = a.Commit();
  a.Close();
  return s;
}

Status WriteText(const stdfs::path& target, const Prepared& p) {
  const std::string path = (target / p.path).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(p.text.data(), static_cast<std::streamsize>(p.text.size()));
  // Closing before the test flushes the buffer, so a full disk is noticed here; a failed open
  // leaves the stream in error as well, and one check covers both.
  out.close();
  if (!out) return Fault(path, "не удалось записать " + path + "; проверьте права и место на диске");
  return Status::Ok();
}

}  // namespace

// Accepts exactly four digits, a point and two digits, from 1900.01 on; "2026.1" and "2026.13" are
// refused. The outputs are written only on success.
bool ParsePeriod(const std::string& text, int* year, int* month) {
  if (text.size() != 7 || text[4] != '.') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 4 && (text[i] < '0' || text[i] > '9')) return false;
  const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(5, 2));
  if (y < 1900 || m < 1 || m > 12) return false;
  *year = y;
  *month = m;
  return true;
}

Status Install(const InstallOptions& options, InstallResult* result) {
  const stdfs::path sources(options.sources);
  std::vector<SourceTable> work, period;
  std::vector<TextFile> work_texts, period_texts;
  Status s = ListSources(sources / "work", &work, &work_texts);
  if (s.ok()) s = ListSources(sources / "period", &period, &period_texts);
  if (!s.ok()) return s;
  Date source_date;
  s = PeriodOf(work, &source_date);
  if (!s.ok()) return s;
  // The month of the sources stands unless options.period replaces it just below.
  int year = source_date.year(), month = source_date.month();
  if (!options.period.empty() && !ParsePeriod(options.period, &year, &month))
    return Fault(options.period, "месяц " + options.period + " задан неверно: нужен ГГГГ.ММ, например 2027.01");
  // From 2026.12 to 2027.01 this is 24325 - 24324 = 1; an earlier month gives a negative shift.
  const int shift = (year * 12 + month) - (source_date.year() * 12 + source_date.month());
  const std::string period_dir = PeriodName(year, month);

  std::vector<Prepared> tables;
  for (SourceTable& t : work) {
    Prepared p;
    // `t` is copied, not moved: the period tables below still look up structures and compare names
    // in `work`.
    s = Prepare(t, work, "", options.samples, shift, &p);
    if (!s.ok()) return s;
    tables.push_back(std::move(p));
  }
  for (SourceTable& t : period) {
    if (FindByName(work, t.target))
      return SourceError(t.source_path, 0,
                         "таблица месяца не может называться так же, как файл рабочего каталога");
    Prepared p;
    s = Prepare(t, work, period_dir, options.samples, shift, &p);
    if (!s.ok()) return s;
    tables.push_back(std::move(p));
  }
  // The address of the list tells the two directories apart: work texts go to the target itself,
  // period texts into the month's directory.
  for (auto* texts : {&work_texts, &period_texts}) {
    for (TextFile& t : *texts) {
      Prepared p;
      p.is_text = true;
      p.path = texts == &work_texts ? t.name : period_dir + "/" + t.name;
      p.text = std::move(t.bytes);
      tables.push_back(std::move(p));
    }
  }

  const stdfs::path target = stdfs::absolute(options.target);
  std::error_code ec;
  // config.vlt first: it is what makes a directory an installation.
  std::stable_partition(tables.begin(), tables.end(),
                        [](const Prepared& p) { return p.path == "config.vlt"; });
  // All paths are checked before anything is created, so a refusal changes nothing. The memo file
  // counts too, since a leftover one would belong to an earlier table.
  if (!options.force) {
    for (const Prepared& p : tables) {
      std::vector<std::string> paths{p.path};
      if (HasMemo(p.src.fields)) paths.push_back(MemoCompanion(p.path));
      for (const std::string& rel : paths)
        if (stdfs::exists(target / rel, ec))
          return Fault((target / rel).string(), "в каталоге " + target.string() +
                                                    " уже есть установка (есть " + rel +
                                                    "); чтобы записать ее заново, добавьте --force");
    }
  }
  // Creates the target as well when it is missing, being the parent of the period directory.
  stdfs::create_directories(target / period_dir, ec);
  if (ec)
    return Fault((target / period_dir).string(), "не удалось создать каталог " +
                                                     (target / period_dir).string() + ": " +
                                                     Cp866ToUtf8(SystemErrorText(ec.value())) +
                                                     "; проверьте права и место на диске");
  if (options.force) {
    for (const auto& e : stdfs::directory_iterator(target / period_dir, ec))
      if (e.is_regular_file() && Cp866Lower(e.path().extension().string()) == ".ntx")
        stdfs::remove(e.path(), ec);
  }

  WorkAreas areas;
  areas.set_working_dir(target.string());
  InstallResult r;
  r.period = period_dir;
  for (const Prepared& p : tables) {
    s = p.is_text ? WriteText(target, p) : WriteTable(areas, target, p);
    if (!s.ok()) return s;
    r.written.push_back(p.path);
    // Kept in step with `written`, one entry for each path.
    r.records.push_back(p.is_text ? -1 : static_cast<int>(p.records.size()));
  }
  *result = std::move(r);
  return Status::Ok();
}

}  // namespace velt::install
