/*
 * Appends the rows of a CSV file to a period's asset table by rebuilding the period in a scratch
 * directory and swapping it in. ImportAssets first makes sure that neither the configuration nor
 * the asset table is in use, then checks the header and each cell, collecting the faults. Only a
 * file without faults goes on: the period is copied, the rows are appended, the program's own
 * routines build the indexes, and CommitScratch puts the result in place. The session's path
 * variables decide which directory those routines work on, so the order in which they are switched
 * matters.
 */
#include "tools/import/importer.h"

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <cstring>
#include <set>
#include <stdexcept>

#include "core/memvars.h"
#include "core/period.h"
#include "periods/period_files.h"
#include "periods/period_support.h"
#include "periods/switch_probe.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_system.h"
#include "runtime/expr/eval_error.h"
#include "runtime/table/work_areas.h"
#include "runtime/value/error_info.h"
#include "runtime/value/number_rules.h"
#include "tools/import/cell_check.h"
#include "tools/import/csv_reader.h"
#include "tools/import/program_session.h"

namespace velt::tools {
namespace {

namespace stdfs = std::filesystem;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// Dots, blanks and colons go at the end but only blanks at the front: " Asset no. ...:" becomes
// "Asset no". Card labels and CSV headers both pass through here, so that they compare equal.
std::string TrimLabel(std::string s) {
  while (!s.empty() && (s.back() == '.' || s.back() == ' ' || s.back() == ':')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// A card field of "account.vlt": its label and the dictionary it is chosen from.
struct CardField {
  std::string label;      // CP866, dots trimmed
  std::string dict_dbf;   // "" = no dictionary
  std::string dict_code;  // the dictionary's code field
};

// Keyed by the field name in capitals. When the card cannot be opened the map is empty: columns
// are then found by field name only and no dictionary is consulted.
std::map<std::string, CardField> ReadCard(WorkAreas& areas) {
  std::map<std::string, CardField> out;
  WorkArea& a = areas.area(1);
  if (!a.Use("account.vlt", {.shared = true, .read_only = true}).ok()) return out;
  const int f_name = a.FieldIndex("FIELD_NAME"), f_label = a.FieldIndex("NAME_FIELD");
  const int f_dict = a.FieldIndex("DICT_DBF"), f_code = a.FieldIndex("FIELD_COD");
  for (a.GoTop(); !a.Eof(); a.Skip(1)) {
    if (a.Deleted() || f_name < 0) continue;
    CardField c;
    if (f_label >= 0) c.label = TrimLabel(std::string(a.GetRaw(f_label)));
    if (f_dict >= 0) c.dict_dbf = Trimmed(std::string(a.GetRaw(f_dict)));
    if (f_code >= 0) c.dict_code = Trimmed(std::string(a.GetRaw(f_code)));
    out[Upper(Trimmed(std::string(a.GetRaw(f_name))))] = c;
  }
  a.Close();
  return out;
}

// The codes of a dictionary, as text of the trimmed raw field (numbers by value).
struct Codes {
  // Tells a dictionary that could not be read from one that lacks the code; the two get different
  // messages.
  bool found = false;
  std::set<std::string> text;
  std::set<double> numbers;
};

Codes ReadCodes(WorkAreas& areas, const CardField& c) {
  Codes out;
  WorkArea& a = areas.area(2);
  if (!a.Use(c.dict_dbf, {.shared = true, .read_only = true}).ok()) return out;
  const int f = a.FieldIndex(c.dict_code);
  if (f >= 0) {
    // Set only when the code field exists too, so a missing table and a missing field are reported
    // alike.
    out.found = true;
    const bool num = a.Field(f).type == FieldType::kNumeric;
    for (a.GoTop(); !a.Eof(); a.Skip(1)) {
      if (a.Deleted()) continue;
      if (num) out.numbers.insert(a.GetNum(f));
      else out.text.insert(Trimmed(std::string(a.GetRaw(f))));
    }
  }
  a.Close();
  return out;
}

bool CodeExists(const Codes& c, const Value& v) {
  // Zero, like blank text below, means that no code was given and passes. A number is also sought
  // in text dictionaries, written without decimals: 12.0 is looked up as "12".
  if (v.is_num()) return v.num() == 0 || c.numbers.count(v.num()) || c.text.count(std::to_string(static_cast<long long>(v.num())));
  if (v.is_char()) {
    std::string t = Trimmed(v.str());
    return t.empty() || c.text.count(t);
  }
  return true;
}

// The names come from the program's own variables, so they must be asked for after the set-up has
// run. ImportAssets uses the list twice: for the copying of the period and for the check that each
// index was built.
std::vector<std::string> PeriodIndexFiles(Context& ctx) {
  std::vector<std::string> out;
  for (int i = 1; i <= core::ArrayLength(ctx, "INDEX_NTX"); ++i) out.push_back(core::ArrayText(ctx, "INDEX_NTX", i));
  if (const Value* v = ctx.vars().Find("OBORNTX"); v && v->is_char()) out.push_back(v->str());
  for (int i = 1; i <= core::ArrayLength(ctx, "DICT_NTX"); ++i)
    if (std::string n = core::ArrayText(ctx, "DICT_NTX", i); !n.empty()) out.push_back(n);
  return out;
}

// The three settings must move together. ProgramSession::period_dir() reads BAL_PATH and so
// follows each call; USE_PATH carries the closing slash.
void PointPathsAt(Context& ctx, const std::string& dir) {
  ctx.vars().SetPublic("BAL_PATH", Value::Char(dir));
  ctx.vars().SetPublic("USE_PATH", Value::Char(dir + "/"));
  ctx.areas().set_search_path({dir});
}

ImportResult Fail(ImportStatus s, std::string why) {
  ImportResult r;
  r.status = s;
  r.failure = std::move(why);
  return r;
}

using Row = std::vector<std::pair<int, Value>>;  // field index, value

}  // namespace

ImportResult ImportAssets(const ImportOptions& opt) {
  const std::string csv_path = stdfs::absolute(opt.csv_path).string();
  CsvData csv = ReadCsvFile(csv_path);
  if (!csv.error.empty()) return Fail(ImportStatus::kFailed, opt.csv_path + ": " + csv.error);
  if (csv.rows.empty()) return Fail(ImportStatus::kFailed, opt.csv_path + ": no header line");
  // The pattern admits only digits and one point, so the period joined to CUR_PATH below names a
  // directory directly beneath it. "2024.13" is refused.
  if (!opt.period.empty() && !std::regex_match(opt.period, std::regex("[0-9]{4}\\.(0[1-9]|1[0-2])")))
    return Fail(ImportStatus::kFailed, "--period " + opt.period + ": not YYYY.MM");

  // The running program holds its configuration exclusively.
  const std::string work = stdfs::absolute(opt.work_dir).string();
  {
    // The block ends the probe's life before ProgramSession starts up over the same directory.
    WorkAreas probe;
    probe.set_working_dir(work);
    Status s = probe.area(1).Use("config.vlt");
    if (!s.ok() && s.info().os_code == kOsSharingViolation)
      return Fail(ImportStatus::kInUse, "the program is running in " + work +
                                            " (its tables are in use); leave it and run the import again");
    if (!s.ok()) return Fail(ImportStatus::kFailed, work + "/config.vlt: " + Cp866ToUtf8(s.info().description));
  }
  std::unique_ptr<ProgramSession> session;
  try {
    // No tables are opened yet: the session's first OPENDBF comes when its paths point at the
    // scratch copy.
    session = std::make_unique<ProgramSession>(work, false);
  } catch (const ProgramExit&) {
    return Fail(ImportStatus::kFailed, "the program's set-up failed");
  } catch (const std::exception& e) {
    return Fail(ImportStatus::kFailed, e.what());
  }
  Context& ctx = session->ctx();
  // Passes the points named during the commit on to the caller's hook. It holds `opt` by
  // reference, which is enough because the session ends with this function.
  ctx.State<SwitchProbe>().at = [&](std::string_view p) {
    if (opt.probe) opt.probe(p);
    return 0;
  };
  const std::string cur = core::TextVar(ctx, "CUR_PATH");
  if (!opt.period.empty()) PointPathsAt(ctx, cur + "/" + opt.period);
  // Read back after the possible switch, so a given period and the open month take the same way
  // from here: "/d/2024.03" yields the period "2024.03".
  const std::string period_dir = session->period_dir();
  const std::string period = stdfs::path(period_dir).filename().string();
  const std::string main_dbf = VarText(ctx, "MAINDBF");
  if (!fs::Exists(period_dir + "/" + main_dbf))
    return Fail(ImportStatus::kFailed, period_dir + "/" + Cp866ToUtf8(main_dbf) + ": no asset table");

  // The register, held exclusively until the new period is in place: the
  // program holds it the same way while it runs, so one of us must wait.
  WorkAreas held;
  WorkArea& reg = held.area(1);
  if (Status s = reg.Use(period_dir + "/" + main_dbf); !s.ok()) {
    if (s.info().os_code == kOsSharingViolation)
      return Fail(ImportStatus::kInUse, "the period " + period +
                                            " is open in the program (its asset table is in use); "
                                            "leave the program or the month and run the import again");
    return Fail(ImportStatus::kFailed, period_dir + "/" + Cp866ToUtf8(main_dbf) + ": " +
                                           Cp866ToUtf8(s.info().description));
  }
  // What an earlier run killed half-way left behind is cleared first.
  RecoverScratchDirs(cur);
  const std::vector<FieldDesc> fields = reg.Fields();
  const int f_number = reg.FieldIndex("NUMBER");
  // The loop has no test of Deleted(), unlike ReadCard, so the number of a record marked as
  // deleted still counts as taken.
  std::set<double> numbers;
  if (f_number >= 0)
    for (reg.GoTop(); !reg.Eof(); reg.Skip(1)) numbers.insert(reg.GetNum(f_number));

  // A set of work areas apart from the session's and from the held register: the card uses area 1,
  // each dictionary in turn area 2.
  WorkAreas lookup;
  lookup.set_working_dir(cur);
  lookup.set_search_path({period_dir});
  const std::map<std::string, CardField> card = ReadCard(lookup);

  ImportResult result;
  auto error = [&](int row, const std::string& column, std::string message) {
    result.errors.push_back({row, Cp866ToUtf8(column), std::move(message)});
  };

  // Columns.
  const CsvRow& header = csv.rows.front();
  // Field index for each header cell, in the same order, -1 when unknown. An unknown column is an
  // error, and rows are read only without errors, so -1 never reaches fields[] below.
  std::vector<int> column_field;
  std::set<int> seen;
  for (const std::string& h : header.cells) {
    const std::string name = Trimmed(h);
    int f = -1;
    for (std::size_t i = 0; i < fields.size() && f < 0; ++i)
      if (fields[i].name == Upper(name)) f = static_cast<int>(i);
    // Field names win; labels are tried only for a header still without a field, and unlike field
    // names they must match in case.
    for (const auto& [fname, c] : card)
      if (f < 0 && !c.label.empty() && c.label == TrimLabel(name)) f = reg.FieldIndex(fname);
    if (f < 0) error(header.line, h, "no field of the asset table and no card label has this name");
    else if (!seen.insert(f).second) error(header.line, h, "a second column for the field " + fields[static_cast<std::size_t>(f)].name);
    column_field.push_back(f);
  }
  if (f_number < 0 || !seen.count(f_number)) error(header.line, "NUMBER", "the asset number column is missing");

  // Each dictionary is read once per column before the rows, and only for fields the file really
  // has.
  std::map<int, Codes> codes;
  for (int f : seen) {
    auto it = card.find(fields[static_cast<std::size_t>(f)].name);
    if (it != card.end() && !it->second.dict_dbf.empty()) codes[f] = ReadCodes(lookup, it->second);
  }

  // Rows.
  std::vector<Row> rows;
  std::map<double, int> file_numbers;  // number -> line
  if (result.errors.empty()) {
    for (std::size_t r = 1; r < csv.rows.size(); ++r) {
      const CsvRow& in = csv.rows[r];
      // With a wrong number of cells the columns can no longer be matched, so the row gets one
      // error and its cells are not looked at.
      if (in.cells.size() != header.cells.size()) {
        error(in.line, "", std::to_string(in.cells.size()) + " cells, the header has " +
                               std::to_string(header.cells.size()));
        continue;
      }
      Row row;
      for (std::size_t c = 0; c < in.cells.size(); ++c) {
        const int f = column_field[c];
        const FieldDesc& fd = fields[static_cast<std::size_t>(f)];
        Value v;
        std::string why;
        // A bad cell ends only its own check, so a row with three bad cells gives three errors.
        // The incomplete row is still stored but never written, as the errors stop the import
        // below.
        if (!CellValue(in.cells[c], fd, &v, &why)) {
          error(in.line, header.cells[c], why);
          continue;
        }
        if (auto it = codes.find(f); it != codes.end()) {
          const CardField& cf = card.at(fd.name);
          if (!it->second.found) {
            error(in.line, header.cells[c], "the dictionary " + Cp866ToUtf8(cf.dict_dbf) + " cannot be read");
            continue;
          }
          if (!CodeExists(it->second, v)) {
            error(in.line, header.cells[c], "no code " + Cp866ToUtf8(Trimmed(in.cells[c])) +
                                                " in the dictionary " + Cp866ToUtf8(cf.dict_dbf));
            continue;
          }
        }
        if (f == f_number) {
          const double n = v.num();
          if (n <= 0) error(in.line, header.cells[c], "an asset needs a number above 0");
          else if (numbers.count(n)) error(in.line, header.cells[c], "asset " + std::to_string(static_cast<long long>(n)) + " is already in the register");
          else if (auto [it, fresh] = file_numbers.emplace(n, in.line); !fresh)
            error(in.line, header.cells[c], "asset " + std::to_string(static_cast<long long>(n)) + " is also on line " + std::to_string(it->second));
        }
        row.emplace_back(f, v);
      }
      rows.push_back(std::move(row));
    }
  }
  // The last exit before the copy is begun; below it `rows` holds only complete rows.
  if (!result.errors.empty()) {
    result.status = ImportStatus::kRejected;
    return result;
  }
  if (opt.probe) opt.probe("checked");

  // The new period, built aside.
  const std::string scratch = ScratchDirFor(cur, period);
  // For failures once the scratch directory is named: the session's tables are closed before the
  // tree they may lie in is removed.
  auto fail = [&](const std::string& what) {
    ctx.areas().CloseAll();
    RemoveTree(scratch);
    return Fail(ImportStatus::kFailed, what + "; nothing was imported");
  };
  if (DirResult d = StartScratch(scratch); !d.ok()) return fail(d.file + ": " + std::strerror(d.error));
  if (DirResult d = CopyPeriodFiles(ctx, period_dir, scratch, PeriodIndexFiles(ctx)); !d.ok())
    return fail(d.file + ": " + std::strerror(d.error));
  if (opt.probe) opt.probe("copied");
  {
    // Areas of their own for the appending. The table is opened without `shared`, so it has to be
    // closed again before OPENDBF opens the same file.
    WorkAreas w;
    WorkArea& a = w.area(1);
    Status s = a.Use(scratch + "/" + main_dbf);
    // After the first failure the tests of s.ok() skip every further write, so `s` still holds the
    // cause when it is reported. Fields without a column keep what AppendBlank gave them.
    for (std::size_t r = 0; s.ok() && r < rows.size(); ++r) {
      s = a.AppendBlank();
      for (const auto& [f, v] : rows[r])
        if (s.ok()) s = a.Put(f, v);
    }
    if (s.ok()) s = a.Commit();
    a.Close();
    if (!s.ok()) return fail(Cp866ToUtf8(s.info().description + " " + s.info().filename));
  }
  if (opt.probe) opt.probe("appended");
  // Must come before OPENDBF and CREATENTX, which would otherwise be run with the paths of the
  // real period.
  PointPathsAt(ctx, scratch);
  OPENDBF(ctx);
  CREATENTX(ctx, /*log=*/true);
  // used() is asked first, as area 1 may be closed when the index building went wrong.
  const bool committed = ctx.areas().area(1).used() && ctx.Check([&] { return ctx.areas().area(1).Commit(); });
  ctx.areas().CloseAll();
  // Turned back before the result is judged, so the paths name the real period on the failure path
  // and in CommitScratch alike.
  PointPathsAt(ctx, period_dir);
  // Nobody is there to answer a message, so one that would have waited counts as a failure even if
  // the commit succeeded; its text is taken from the screen.
  if (!committed || session->waits() > 0) return fail("the indexes cannot be built: " + session->ScreenText());
  // The build is believed only when each index file is on disk.
  for (const std::string& ntx : PeriodIndexFiles(ctx))
    if (!fs::Exists(scratch + "/" + ntx)) return fail(scratch + "/" + Cp866ToUtf8(ntx) + ": not built");
  if (opt.probe) opt.probe("indexed");

  std::string kept;
  if (DirResult d = CommitScratch(ctx, scratch, period_dir, cur, period, &kept); !d.ok())
    return fail(d.file + ": " + std::strerror(d.error));
  // Released only after the commit, so the period stayed held throughout, and before the replaced
  // copy is removed.
  reg.Close();
  // The replaced copy was only the way back while the rename was pending.
  if (!kept.empty()) RemoveTree(kept);
  result.status = ImportStatus::kImported;
  result.rows = static_cast<int>(rows.size());
  return result;
}

}  // namespace velt::tools
