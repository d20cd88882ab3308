/*
 * Loads one CSV file into a period's asset table, all or nothing, as a chain of steps that each
 * return false to stop it. Reading leaves the header row and a reader placed just after it;
 * locking adds the session, the paths, the field list and the held register; the header map then
 * tells which field each cell feeds. Rows are checked and written to a scratch copy, which is
 * indexed and swapped in last. Faults in the data collect in one list and end as a rejection,
 * while system failures stop the run with a single message, so a step may rely on the state left
 * by those before it.
 */
#include "tools/import/importer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>

#include "core/memvars.h"
#include "core/period.h"
#include "periods/period_files.h"
#include "periods/period_paths.h"
#include "periods/period_support.h"
#include "periods/switch_probe.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_system.h"
#include "runtime/table/work_areas.h"
#include "runtime/value/error_info.h"
#include "tools/import/cell_check.h"
#include "tools/import/column_map.h"
#include "tools/import/csv_reader.h"
#include "tools/import/left_out_values.h"
#include "tools/import/mapped_file.h"
#include "tools/import/program_session.h"

namespace velt::tools {
namespace {

namespace stdfs = std::filesystem;

// Closes two messages about a file that cannot be taken as text: an encoding refused in Read, and
// a reader error met in BuildAside.
const char kSaveHint[] =
    "сохраните таблицу как «CSV UTF-8» (или «CSV (разделители — точка с запятой)») и загрузите снова";

// Strips spaces only, not tabs. A string of nothing but spaces returns early, because substr with
// npos as its start would throw. For "  12 " the first non-space is at 2 and the last at 3, so 2
// characters are kept.
std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A system error as the user reads it: in Russian, the system's words after.
std::string SystemError(int err) {
  const char* ru = nullptr;
  switch (err) {
    case ENOENT: ru = "нет такого файла или каталога"; break;
    case EACCES: case EPERM: ru = "нет доступа (права на файл или каталог)"; break;
    case ENOSPC: case EDQUOT: ru = "нет места на диске"; break;
    case EROFS: ru = "диск только для чтения"; break;
    case EISDIR: ru = "это каталог, а не файл"; break;
    case EIO: ru = "ошибка чтения или записи диска"; break;
    default: ru = "ошибка системы"; break;
  }
  return std::string(ru) + " (" + std::strerror(err) + ")";
}

// One run of the import, in the steps it takes.
class Import {
 public:
  // Keeps a reference to the options, so they must outlive the run; ImportAssets passes its own
  // parameter, which does.
  explicit Import(const ImportOptions& opt) : opt_(opt) {}

  // The file read in place, its character set decided, the header read.
  bool Read();
  // The installation set up as the program sets it up, and the period's
  // register held exclusively until the new period is in place: the program
  // holds it the same way while it runs, so one of us must wait.
  bool Lock();
  // What each column holds.
  bool MapHeader();
  // Each row checked and appended to a copy of the period built aside.
  bool BuildAside();
  // Every index of the copy built afresh.
  bool IndexAside();
  // The copy put in the period's place.
  void Commit();

  ImportResult& result() { return result_; }

 private:
  // The constant false lets a step end with `return Fail(...)`, which also stops the chain in
  // ImportAssets.
  bool Fail(ImportStatus s, std::string why) {
    result_.status = s;
    result_.failure = std::move(why);
    return false;
  }
  // For failures once a scratch directory is in play. The session's tables are closed before the
  // tree is removed, so none of them is still open in it; a caller with its own work area on the
  // copy closes that first.
  bool FailAside(const std::string& what) {
    if (session_) session_->ctx().areas().CloseAll();
    RemoveTree(scratch_);
    return Fail(ImportStatus::kFailed, what + "; ничего не загружено");
  }
  void Error(int line, int cell, std::string message);
  void TakeRow(const CsvRow& in, WorkArea& out);
  void ReadValues(const CsvRow& in);
  void CheckCodes(const CsvRow& in);
  void CheckNumber(const CsvRow& in);
  void Append(const CsvRow& in, WorkArea& out);
  bool Reject();

  const ImportOptions& opt_;
  ImportResult result_;
  // Declared before reader_, which is given a view of this mapping: members are destroyed in
  // reverse order, so the reader goes first.
  MappedFile file_;
  std::unique_ptr<CsvReader> reader_;
  CsvRow header_;

  std::unique_ptr<ProgramSession> session_;
  std::string cur_, period_dir_, period_, main_dbf_, scratch_;
  int open_year_ = 0, open_month_ = 0;
  // Separate from the session's own work areas, so the CloseAll calls on the session do not let go
  // of the register. It stays open from Lock until Commit has swapped the copy in.
  WorkAreas held_;
  // The position in this list is the field index used by info_, values_, given_, has_bytes_ and
  // bytes_.
  std::vector<FieldDesc> fields_;
  std::vector<FieldInfo> info_;
  // Must stay sorted, since CheckNumber looks numbers up by binary search.
  std::vector<double> existing_;  // asset numbers of the register, sorted

  // Runs parallel to the header cells. A column feeds a field, carries the name belonging to a
  // field's code (name_of), or has no heading (unnamed).
  std::vector<Column> columns_;
  struct CodeColumn {
    int field = -1, cell = -1;
    std::vector<int> name_cells;  // the columns of its names
    Dictionary dict;
  };
  std::vector<CodeColumn> dictionaries_;
  int number_cell_ = -1;
  // The number comes first in the pair, so sorting brings repeats together, in line order.
  std::vector<std::pair<double, int>> numbers_;          // number, line
  int rows_ = 0;
  // Once this is not ok no further row is appended, though the rows that follow are still checked.
  Status write_;  // the first failure of a write into the copy
  int f_number_ = -1;
  std::unique_ptr<LeftOutValues> left_out_;

  // Per row, reused.
  std::vector<Value> values_;
  std::vector<char> given_;
  std::vector<char> has_bytes_;      // bytes_[f] holds field f as stored
  std::vector<std::string> bytes_;
};

// Adds a fault while the list has room and only counts it afterwards, so more_errors can be above
// 0 only when the list is full. A cell of -1 leaves the column and label empty.
void Import::Error(int line, int cell, std::string message) {
  if (result_.errors.size() >= kListedErrors) {
    ++result_.more_errors;
    return;
  }
  ImportError e;
  e.row = line;
  e.cell = cell;
  e.message = std::move(message);
  if (cell >= 0 && static_cast<std::size_t>(cell) < header_.cells.size()) {
    e.column = Cp866ToUtf8(header_.cells[static_cast<std::size_t>(cell)]);
    // The card's label is added only when the cell feeds a field and the label differs from the
    // header text, so the same words are not shown twice.
    if (cell < static_cast<int>(columns_.size()) && columns_[static_cast<std::size_t>(cell)].field >= 0) {
      const std::size_t f = static_cast<std::size_t>(columns_[static_cast<std::size_t>(cell)].field);
      const std::string label = Cp866ToUtf8(info_[f].label);
      if (label != e.column) e.label = label;
    }
  }
  result_.errors.push_back(std::move(e));
}

// Opens and decodes the input and touches nothing of the program's data, so a bad file or option
// is refused before anything is locked.
bool Import::Read() {
  const std::string path = stdfs::absolute(opt_.csv_path).string();
  // Open returns 0 on success, so a true condition here is an errno to report.
  if (int rc = file_.Open(path))
    return Fail(ImportStatus::kFailed, opt_.csv_path + ": файл не прочитан: " + SystemError(rc));
  std::string_view bytes = file_.bytes();
  EncodingGuess g = DetectEncoding(bytes);
  // An encoding named by the user overrides the guess, even one that refused the file. The byte
  // order mark is skipped only for UTF-8; in the other sets those bytes count as text.
  if (opt_.encoding) {
    g.ok = true;
    g.encoding = *opt_.encoding;
    if (g.encoding != Encoding::kUtf8) g.bom = 0;
  }
  if (!g.ok)
    return Fail(ImportStatus::kFailed,
                opt_.csv_path + ": " + g.why + "; " + kSaveHint +
                    (g.workbook ? "" : " (или укажите кодировку: --encoding utf-8, windows-1251 или cp866)"));
  result_.encoding = g.encoding;
  reader_ = std::make_unique<CsvReader>(bytes.substr(g.bom), g.encoding);
  // Next returns false both at the end of the input and on an error; only the error text tells the
  // two apart.
  if (!reader_->Next(&header_)) {
    if (!reader_->error().empty())
      return Fail(ImportStatus::kFailed, opt_.csv_path + ": строка " + std::to_string(reader_->error_line()) +
                                             ": " + reader_->error());
    return Fail(ImportStatus::kFailed, opt_.csv_path + ": в файле нет строки заголовка; первой строкой "
                                                       "напишите имена столбцов (NUMBER, NAME, ...)");
  }
  // regex_match must cover the whole string: "2026.12" passes, "2026.13" and "2026.1" do not. This
  // keeps anything but a plain month out of the path that Lock builds from it.
  if (!opt_.period.empty() && !std::regex_match(opt_.period, std::regex("[0-9]{4}\\.(0[1-9]|1[0-2])")))
    return Fail(ImportStatus::kFailed, "--period " + opt_.period + ": месяц пишется как ГГГГ.ММ, например 2026.12");
  return true;
}

// Order matters here: probe the configuration, set up the session, choose the period, take the
// register, and only then clear old scratch directories and read the table.
bool Import::Lock() {
  const std::string work = stdfs::absolute(opt_.work_dir).lexically_normal().string();
  {
    // The running program holds its configuration exclusively.
    WorkAreas probe;
    // The probe lives only inside this block, so it is gone before the session is set up over the
    // same directory.
    probe.set_working_dir(work);
    Status s = probe.area(1).Use("config.vlt");
    if (!s.ok() && s.info().os_code == kOsSharingViolation)
      return Fail(ImportStatus::kInUse, "в каталоге " + work + " работает программа (её таблицы заняты); "
                                        "выйдите из неё и загрузите снова");
    if (!s.ok())
      return Fail(ImportStatus::kFailed, work + "/config.vlt: " + Cp866ToUtf8(s.info().description) +
                                             "; укажите рабочий каталог программы (созданный velt_install)");
  }
  try {
    // False stops the set-up before any table is opened; only the configuration and paths are
    // needed here. ProgramExit and standard exceptions become failed results, so the caller gets a
    // message.
    session_ = std::make_unique<ProgramSession>(work, false);
  } catch (const ProgramExit&) {
    return Fail(ImportStatus::kFailed, work + ": программа не смогла начать работу в этом каталоге");
  } catch (const std::exception& e) {
    return Fail(ImportStatus::kFailed, e.what());
  }
  Context& ctx = session_->ctx();
  // Passes the named points of the later swap on to the caller's hook. The lambda captures this,
  // which is sound because the session belongs to this object.
  ctx.State<SwitchProbe>().at = [this](std::string_view p) {
    if (opt_.probe) opt_.probe(p);
    return 0;
  };
  cur_ = core::TextVar(ctx, "CUR_PATH");
  if (!opt_.period.empty()) PointPathsAt(ctx, cur_ + "/" + opt_.period);
  // Read after PointPathsAt, so that a requested month takes effect; with no month requested it is
  // the one the set-up chose.
  period_dir_ = session_->period_dir();
  period_ = stdfs::path(period_dir_).filename().string();
  // The directory name supplies the date: "2026.12" gives 2026 from the first four characters and
  // 12 from positions 5 and 6. A name shorter than seven characters gives month 0.
  open_year_ = std::atoi(period_.substr(0, 4).c_str());
  open_month_ = period_.size() >= 7 ? std::atoi(period_.substr(5, 2).c_str()) : 0;
  main_dbf_ = VarText(ctx, "MAINDBF");
  const std::string table = period_dir_ + "/" + main_dbf_;
  if (!fs::Exists(table))
    return Fail(ImportStatus::kFailed, Cp866ToUtf8(table) + ": нет таблицы основных средств; "
                                                            "откройте этот месяц в программе или укажите другой (--period)");
  WorkArea& reg = held_.area(1);
  if (Status s = reg.Use(table); !s.ok()) {
    // A sharing violation means another process has the table, which the user can cure by leaving
    // the program; other errors are reported as failures.
    if (s.info().os_code == kOsSharingViolation)
      return Fail(ImportStatus::kInUse, "месяц " + period_ + " открыт в программе (таблица основных средств занята); "
                                        "выйдите из программы или из этого месяца и загрузите снова");
    return Fail(ImportStatus::kFailed, Cp866ToUtf8(table) + ": " + Cp866ToUtf8(s.info().description));
  }
  // What an earlier run killed half-way left behind is cleared first.
  RecoverScratchDirs(cur_);
  fields_ = reg.Fields();
  f_number_ = reg.FieldIndex("NUMBER");
  // With no NUMBER field the index is -1, the list stays empty and CheckNumber does nothing.
  if (f_number_ >= 0) {
    existing_.reserve(reg.RecCount());
    for (reg.GoTop(); !reg.Eof(); reg.Skip(1)) existing_.push_back(reg.GetNum(f_number_));
    std::sort(existing_.begin(), existing_.end());
  }
  // Keeps a reference to fields_ and looks up field positions at once, so fields_ has to be filled
  // before this and left alone after it.
  left_out_ = std::make_unique<LeftOutValues>(fields_, open_year_, open_month_);
  return true;
}

// Collects the header's faults rather than stopping at the first, then rejects the file before any
// copy of the period is made.
bool Import::MapHeader() {
  WorkAreas lookup;
  lookup.set_working_dir(cur_);
  lookup.set_search_path({period_dir_});
  info_ = ReadFieldInfo(lookup, fields_);
  std::vector<ColumnFault> faults;
  // Both info_ and columns_ are set before the first call of Error, which reads them to find the
  // card's label.
  columns_ = MapColumns(header_.cells, fields_, info_, &faults);
  for (const CellFault& f : header_.faults) Error(f.line, f.cell, f.why);
  for (const ColumnFault& f : faults) Error(header_.line, f.cell, f.why);
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Column& col = columns_[c];
    if (col.field < 0 || col.name_of) continue;
    // Stays -1 if no column feeds NUMBER; faults about the number then point at the whole row.
    if (col.field == f_number_) number_cell_ = static_cast<int>(c);
    const FieldInfo& fi = info_[static_cast<std::size_t>(col.field)];
    if (fi.dict_dbf.empty()) continue;
    CodeColumn d;
    d.field = col.field;
    d.cell = static_cast<int>(c);
    d.dict = ReadDictionary(lookup, fi);
    if (!d.dict.readable)
      Error(header_.line, d.cell, "словарь " + Cp866ToUtf8(fi.dict_dbf) + " не прочитан; проверьте его в программе (F10, Словарь)");
    // Added even when the dictionary could not be read, so that a name column for this code still
    // finds its partner below and causes no second fault.
    dictionaries_.push_back(std::move(d));
  }
  // A name is checked against the code of its row.
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    // A second pass is needed because a name column may stand to the left of its code column.
    // Several name columns may share one code.
    if (!columns_[c].name_of) continue;
    auto d = std::find_if(dictionaries_.begin(), dictionaries_.end(),
                          [&](const CodeColumn& d) { return d.field == columns_[c].field; });
    if (d != dictionaries_.end()) {
      d->name_cells.push_back(static_cast<int>(c));
      continue;
    }
    const std::size_t f = static_cast<std::size_t>(columns_[c].field);
    Error(header_.line, static_cast<int>(c),
          "наименование без столбца кода " + FieldTitle(fields_[f], info_[f]) + "; добавьте столбец кода или удалите этот");
  }
  return result_.errors.empty() || Reject();
}

bool Import::Reject() {
  std::stable_sort(result_.errors.begin(), result_.errors.end(),
                   [](const ImportError& a, const ImportError& b) {
                     return a.row != b.row ? a.row < b.row : a.cell < b.cell;
                   });
  result_.status = ImportStatus::kRejected;
  return false;
}

// One row: its values read and checked, and appended to `out` while no
// fault has been found anywhere.
void Import::TakeRow(const CsvRow& in, WorkArea& out) {
  // A line of separators only is the blank row a spreadsheet saves.
  if (in.faults.empty() &&
      std::all_of(in.cells.begin(), in.cells.end(),
                  [](const std::string& c) { return c.find_first_not_of(" \t") == std::string::npos; }))
    return;
  for (const CellFault& f : in.faults) Error(f.line, f.cell, f.why);
  // The row ends here because ReadValues uses a cell's position to index columns_; a longer row
  // would run past its end, and a shifted one would give misleading faults.
  if (in.cells.size() != header_.cells.size()) {
    Error(in.line, -1, "в строке " + std::to_string(in.cells.size()) + " ячеек, а в заголовке " +
                           std::to_string(header_.cells.size()) + "; проверьте разделители и кавычки");
    return;
  }
  ReadValues(in);
  CheckCodes(in);
  CheckNumber(in);
  // The first fault anywhere ends the writing, as the copy will be thrown away, but later rows
  // still go through the checks so that one run reports as many faults as it can.
  if (!result_.errors.empty() || result_.more_errors > 0 || !write_.ok()) return;
  left_out_->Fill(&values_, given_);
  Append(in, out);
}

void Import::ReadValues(const CsvRow& in) {
  // Nil marks a field the row has not supplied. bytes_ is only resized, so it may still hold text
  // from an earlier row; has_bytes_ says which entries belong to this one.
  values_.assign(fields_.size(), Value());
  given_.assign(fields_.size(), 0);
  has_bytes_.assign(fields_.size(), 0);
  bytes_.resize(fields_.size());
  std::string why;
  for (std::size_t c = 0; c < in.cells.size(); ++c) {
    const Column& col = columns_[c];
    // Blank cells under an empty heading are let through, so trailing separators do no harm; a
    // value there is a fault because it has no field to go to.
    if (col.unnamed) {
      if (in.cells[c].find_first_not_of(" \t") != std::string::npos)
        Error(in.line, static_cast<int>(c), "значение в столбце без заголовка; назовите столбец или удалите значение");
      continue;
    }
    if (col.name_of) continue;
    const std::size_t f = static_cast<std::size_t>(col.field);
    Value v;
    // Numeric fields also pass a buffer for the stored form. A cell that fails stays nil and not
    // given, so CheckCodes does not report it again.
    if (!CellValue(in.cells[c], fields_[f], &v, &why, fields_[f].type == FieldType::kNumeric ? &bytes_[f] : nullptr)) {
      Error(in.line, static_cast<int>(c), why);
      continue;
    }
    values_[f] = std::move(v);
    // A cell of spaces and tabs counts as not given, which lets LeftOutValues derive the field
    // just as if the column were absent.
    given_[f] = in.cells[c].find_first_not_of(" \t") != std::string::npos;
    has_bytes_[f] = given_[f] && fields_[f].type == FieldType::kNumeric;
  }
}

// Each code is in its dictionary, and a name beside it is the code's name.
void Import::CheckCodes(const CsvRow& in) {
  for (const CodeColumn& d : dictionaries_) {
    const std::size_t f = static_cast<std::size_t>(d.field);
    const Value& code = values_[f];
    // A code of 0 passes as "no code", without a look-up and without comparing the names beside
    // it.
    if (!d.dict.readable || !given_[f] || (code.is_num() && code.num() == 0)) continue;
    const std::string& code_text = in.cells[static_cast<std::size_t>(d.cell)];
    const std::string* name = d.dict.NameOf(code);
    if (!name) {
      Error(in.line, d.cell,
            "кода " + Cp866ToUtf8(Trim(code_text)) + " нет в словаре " + Cp866ToUtf8(info_[f].dict_dbf) +
                "; добавьте его в словарь (F10, Словарь) или исправьте код");
      continue;
    }
    // An empty name passes. Otherwise the match is exact, including case, after outer spaces are
    // stripped from the cell.
    for (int c : d.name_cells) {
      const std::string given = Trim(in.cells[static_cast<std::size_t>(c)]);
      if (!given.empty() && given != *name)
        Error(in.line, c,
              "\"" + Cp866ToUtf8(given) + "\" — не наименование кода " + Cp866ToUtf8(Trim(code_text)) +
                  " (в словаре: \"" + Cp866ToUtf8(*name) + "\"); исправьте код или наименование");
    }
  }
}

// The asset number: above 0, not in the register; repeats within the file
// are found when it has been read through.
void Import::CheckNumber(const CsvRow& in) {
  if (f_number_ < 0) return;
  const Value& v = values_[static_cast<std::size_t>(f_number_)];
  // A missing number is nil and becomes 0 here, so it is refused by the same test as a zero or
  // negative one. Only numbers that pass both tests are kept for the search for repeats.
  const double n = v.is_num() ? v.num() : 0;
  if (n <= 0)
    Error(in.line, number_cell_, "инвентарный номер должен быть больше 0; впишите номер");
  else if (std::binary_search(existing_.begin(), existing_.end(), n))
    Error(in.line, number_cell_, "основное средство " + std::to_string(static_cast<long long>(n)) +
                                     " уже есть в реестре; дайте другой номер или удалите строку");
  else
    numbers_.emplace_back(n, in.line);
}

// Every write leaves its outcome in write_, which ends the loop at the first failure and which
// BuildAside examines after the last row. Nil fields keep what AppendBlank put there.
void Import::Append(const CsvRow& in, WorkArea& out) {
  write_ = out.AppendBlank();
  for (std::size_t f = 0; write_.ok() && f < fields_.size(); ++f) {
    if (values_[f].is_nil()) continue;
    // A number the file gave is stored in the bytes its check formatted.
    write_ = has_bytes_[f] ? out.PutRaw(static_cast<int>(f), bytes_[f]) : out.Put(static_cast<int>(f), values_[f]);
    // A value too wide for its field is a fault of the data, not of the disk: it is listed against
    // the row and write_ is reset, so the run ends as rejected instead of failed.
    if (!write_.ok() && write_.info().gen_code == gen::kDataWidth) {
      // Only a derived value can be too wide: the given ones were checked.
      Error(in.line, -1, "вычисленное значение поля " + FieldTitle(fields_[f], info_[f]) +
                             " не помещается в поле; впишите его в файл");
      write_ = Status::Ok();
    }
  }
  // Reaches the caller only through Commit, when every row has been written without a fault.
  ++rows_;
}

// Copies the period, fills the copy and decides between failure, rejection and going on. Each way
// out that abandons the copy also removes it.
bool Import::BuildAside() {
  Context& ctx = session_->ctx();
  scratch_ = ScratchDirFor(cur_, period_);
  if (DirResult d = StartScratch(scratch_); !d.ok()) return FailAside(d.file + ": " + SystemError(d.error));
  if (DirResult d = CopyPeriodFiles(ctx, period_dir_, scratch_, PeriodIndexFiles(ctx)); !d.ok())
    return FailAside(d.file + ": " + SystemError(d.error));
  if (opt_.probe) opt_.probe("copied");
  {
    // These work areas belong to this block, so the table is closed before IndexAside opens the
    // same file through the session.
    WorkAreas w;
    WorkArea& a = w.area(1);
    if (Status s = a.Use(scratch_ + "/" + main_dbf_); !s.ok())
      return FailAside(Cp866ToUtf8(s.info().description + " " + s.info().filename));
    CsvRow row;
    long read = 0;
    while (reader_->Next(&row)) {
      TakeRow(row, a);
      // The low 16 bits are zero at 65,536, 131,072 and so on. Blank rows are included here,
      // unlike in rows_.
      if ((++read & 0xFFFF) == 0 && opt_.progress) opt_.progress(read);
    }
    // Looked at before the faults: a failed write is reported as a failure even if some rows were
    // faulty too.
    if (!write_.ok()) {
      a.Close();
      return FailAside(scratch_ + "/" + Cp866ToUtf8(main_dbf_) + ": " + Cp866ToUtf8(write_.info().description));
    }
    if (!reader_->error().empty())
      Error(reader_->error_line(), -1, reader_->error() + "; " + kSaveHint);
    // Numbers repeated in the file, named at their second line.
    std::sort(numbers_.begin(), numbers_.end());
    for (std::size_t i = 1; i < numbers_.size(); ++i)
      if (numbers_[i].first == numbers_[i - 1].first) {
        Error(numbers_[i].second, number_cell_,
              "основное средство " + std::to_string(static_cast<long long>(numbers_[i].first)) +
                  " есть и в строке " + std::to_string(numbers_[i - 1].second) + "; дайте другой номер");
      }
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<std::pair<double, int>>().swap(numbers_);
    if (!result_.errors.empty() || result_.more_errors > 0) {
      a.Close();
      RemoveTree(scratch_);
      return Reject();
    }
    if (opt_.probe) opt_.probe("checked");
    // The status is kept while the table is closed, so the table is shut on success and failure
    // alike before FailAside can remove the directory.
    Status s = a.Commit();
    a.Close();
    if (!s.ok()) return FailAside(Cp866ToUtf8(s.info().description + " " + s.info().filename));
  }
  if (opt_.probe) opt_.probe("appended");
  return true;
}

// Runs the program's own open and index routines on the copy by pointing the session's paths at it
// for the time being.
bool Import::IndexAside() {
  Context& ctx = session_->ctx();
  if (opt_.progress) opt_.progress(-1);
  PointPathsAt(ctx, scratch_);
  OPENDBF(ctx);
  CREATENTX(ctx, /*log=*/true);
  // If area 1 is not in use the table did not open; the && then skips the commit and counts the
  // build as failed.
  const bool committed = ctx.areas().area(1).used() && ctx.Check([&] { return ctx.areas().area(1).Commit(); });
  ctx.areas().CloseAll();
  // Restored before any return below, so neither a failure nor the final swap sees the session
  // still pointing at the scratch directory.
  PointPathsAt(ctx, period_dir_);
  // Nobody can answer a message in this session, so one the program would have waited on counts as
  // a failure, and the screen text supplies the reason.
  if (!committed || session_->waits() > 0) return FailAside("индексы не построены: " + session_->ScreenText());
  for (const std::string& ntx : PeriodIndexFiles(ctx))
    if (!fs::Exists(scratch_ + "/" + ntx)) return FailAside(scratch_ + "/" + Cp866ToUtf8(ntx) + ": индекс не построен");
  if (opt_.probe) opt_.probe("indexed");
  return true;
}

// The register is let go only after the swap has succeeded, so the lock covers the whole
// replacement. If the swap fails, FailAside sets the result.
void Import::Commit() {
  std::string kept;
  if (DirResult d = CommitScratch(session_->ctx(), scratch_, period_dir_, cur_, period_, &kept); !d.ok()) {
    FailAside(d.file + ": " + SystemError(d.error));
    return;
  }
  held_.area(1).Close();
  // The replaced copy was only the way back while the rename was pending.
  if (!kept.empty()) RemoveTree(kept);
  // The result starts as kFailed, and this is the one place that turns it into success.
  result_.status = ImportStatus::kImported;
  result_.rows = rows_;
}

}  // namespace

// The && chain stops at the first step that returns false, which has already set the status. The
// result is moved out because run ends here.
ImportResult ImportAssets(const ImportOptions& opt) {
  Import run(opt);
  if (run.Read() && run.Lock() && run.MapHeader() && run.BuildAside() && run.IndexAside()) run.Commit();
  return std::move(run.result());
}

}  // namespace velt::tools
