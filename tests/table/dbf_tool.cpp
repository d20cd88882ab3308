// Command-line access to tables for the interop test:
//   dbf_tool fixture DIR      writes DIR/fixture.dbf (+ .dbt, .ntx) with known content
//   dbf_tool dump FILE        prints the table as JSON (UTF-8), one record a line
//   dbf_tool change FILE      appends a record named "Добавлено" and rewrites
//                             the memo of record 1 (first memo field) as "Изменено"
//                             (fields NAME and the first memo field must exist)
// Exit code 0 on success, 1 with a message on stderr otherwise.
#include <cstdio>
#include <string>

#include "runtime/platform/cp866.h"
#include "runtime/platform/file_system.h"
#include "runtime/table/work_areas.h"
#include "runtime/value/number_rules.h"

namespace velt {
namespace {

// Returns the exit code as well as printing, so that callers can write "return Fail(s)".
int Fail(const Status& s) {
  std::fprintf(stderr, "error %d: %s (%s)\n", s.info().gen_code, s.info().description.c_str(),
               s.info().filename.c_str());
  return 1;
}

// Returns from the enclosing function on failure, so it fits only functions that return int. The
// do/while makes it a single statement, usable after an if without braces. The local is named s_
// because Dump passes its own s, which a local of that name would hide.
#define CHECK_OK(expr)             \
  do {                             \
    Status s_ = (expr);            \
    if (!s_.ok()) return Fail(s_); \
  } while (0)

std::string LongMemo() {
  std::string m;
  for (int i = 1; i <= 40; ++i) m += "Строка " + std::to_string(i) + ": Ёё № ёлка\r\n";
  return m;  // about 900 bytes: two memo blocks
}

int WriteFixture(const std::string& dir) {
  WorkAreas areas;
  areas.set_working_dir(dir);
  CHECK_OK(areas.Create("fixture.dbf", {{"NAME", FieldType::kChar, 20, 0},
                                        {"AMOUNT", FieldType::kNumeric, 12, 2},
                                        {"QTY", FieldType::kNumeric, 5, 0},
                                        {"WHEN", FieldType::kDate, 8, 0},
                                        {"OK", FieldType::kLogical, 1, 0},
                                        {"NOTES", FieldType::kMemo, 10, 0}}));
  WorkArea& a = areas.area(1);
  CHECK_OK(a.Use("fixture.dbf"));
  // The rows cover a long memo, blank fields, a deleted record and a nearly empty one.
  struct Row {
    const char* name;
    double amount;
    int qty;  // -1: left blank
    int y, m, d;
    bool ok;
    std::string memo;
    bool deleted;
  } rows[] = {
      {"Ёлка №1", 1234.56, 10, 1996, 5, 31, true, LongMemo(), false},
      {"ёжик", -0.5, -1, 0, 0, 0, false, "Примечание", false},
      {"Удалённая", 7, 3, 2000, 2, 29, true, "", true},
      {"Пустой", 0, 0, 0, 0, 0, false, "", false},
  };
  for (const auto& r : rows) {
    CHECK_OK(a.AppendBlank());
    CHECK_OK(a.Put(0, Value::Char(Utf8ToCp866(r.name))));
    // An amount of 0 is not written, so the field stays blank and Dump prints null. QTY uses -1
    // for that purpose, because its 0 is stored as a real zero: the last row dumps a null AMOUNT
    // and a QTY of 0.
    if (r.amount != 0) CHECK_OK(a.Put(1, Value::Num(r.amount, 12, 2)));
    if (r.qty >= 0) CHECK_OK(a.Put(2, Value::Num(r.qty, 5, 0)));
    if (r.y) CHECK_OK(a.Put(3, Value::DateV(Date::FromYmd(r.y, r.m, r.d))));
    CHECK_OK(a.Put(4, Value::Bool(r.ok)));
    if (!r.memo.empty()) CHECK_OK(a.Put(5, Value::Char(Utf8ToCp866(r.memo), true)));
    // Delete only marks the record; it stays in the table and Dump lists it with "deleted": true.
    if (r.deleted) CHECK_OK(a.Delete());
  }
  // An index too, as a seed for the fuzz target.
  CHECK_OK(a.CreateIndex("fixture.ntx", "NAME", [&a] { return a.Get(0); }));
  // Commit returns a status, so a failed write is reported through the exit code before the table
  // is closed.
  CHECK_OK(a.Commit());
  a.Close();
  return 0;
}

std::string Json(std::string_view utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool Blank(std::string_view raw) { return raw.find_first_not_of(' ') == std::string_view::npos; }

int Dump(const std::string& file) {
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  // Opened shared and read-only, since a dump has nothing to write.
  CHECK_OK(a.Use(file, {.shared = true, .read_only = true}));
  // A warning does not stop the dump. It goes to stderr, so stdout holds nothing but JSON lines.
  if (!a.open_warning().ok())
    std::fprintf(stderr, "warning: %s\n", a.open_warning().info().description.c_str());
  for (Status s = a.GoTop(); !a.Eof(); s = a.Skip(1)) {
    CHECK_OK(s);
    std::string line = "{\"recno\": " + std::to_string(a.RecNo()) +
                       ", \"deleted\": " + (a.Deleted() ? "true" : "false");
    for (int i = 0; i < a.FieldCount(); ++i) {
      const FieldDesc& f = a.Field(i);
      line += ", " + Json(f.name) + ": ";
      std::string_view raw = a.GetRaw(i);
      Value v = a.Get(i);
      switch (f.type) {
        case FieldType::kChar:
        case FieldType::kMemo: {
          std::string t = v.str();
          // For an all-blank field the search gives npos, and npos + 1 wraps to 0, so the whole
          // text is erased. Memo text keeps its trailing blanks.
          if (f.type == FieldType::kChar) t.erase(t.find_last_not_of(' ') + 1);
          line += Json(Cp866ToUtf8(t));
          break;
        }
        case FieldType::kNumeric: {
          std::string t = FormatNumber(v.num(), 30, f.decimals);
          // A blank number reads as 0, so only the raw text can tell null from a stored zero.
          // Otherwise the padding of the 30-column text is cut off.
          line += Blank(raw) ? "null" : t.substr(t.find_first_not_of(' '));
          break;
        }
        case FieldType::kDate:
          line += v.date().empty() ? "null" : Json(v.date().ToDtos());
          break;
        case FieldType::kLogical:
          line += v.log() ? "true" : "false";
          break;
      }
      // Checked after each field, because the next Get replaces the status. The line is printed
      // only once all fields are read, so a bad field leaves no partial line behind.
      if (!a.last_status().ok()) return Fail(a.last_status());
    }
    std::printf("%s}\n", line.c_str());
  }
  return 0;
}

int Change(const std::string& file) {
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  CHECK_OK(a.Use(file));
  int name = a.FieldIndex("NAME"), memo = -1;
  for (int i = 0; i < a.FieldCount(); ++i)
    if (a.Field(i).type == FieldType::kMemo && memo < 0) memo = i;
  // Record 1 comes first: AppendBlank makes the new record current, and the Put of NAME after it
  // must go there.
  CHECK_OK(a.Goto(1));
  if (memo >= 0) CHECK_OK(a.Put(memo, Value::Char(std::string("Изменено"_cp), true)));
  CHECK_OK(a.AppendBlank());
  CHECK_OK(a.Put(name, Value::Char(std::string("Добавлено"_cp))));
  a.Close();
  return 0;
}

// Rewrites one field of record 1 in place: the header is written on close.
int Edit(const std::string& file) {
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  CHECK_OK(a.Use(file));
  CHECK_OK(a.Goto(1));
  // No record is added, so only the field's bytes and the header have a reason to change.
  CHECK_OK(a.Put(a.FieldIndex("NAME"), Value::Char(std::string("Правка"_cp))));
  a.Close();
  return 0;
}

}  // namespace
}  // namespace velt

// The argument count is tested first in each condition, so argv[1] is read only when it exists.
// Wrong usage returns 2, which keeps it apart from the 1 of a failed operation.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "fixture") return velt::WriteFixture(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "dump") return velt::Dump(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "change") return velt::Change(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "edit") return velt::Edit(argv[2]);
  std::fprintf(stderr, "usage: dbf_tool fixture DIR | dump FILE | change FILE | edit FILE\n");
  return 2;
}
