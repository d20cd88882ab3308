// The sheets of an export as the writers receive them: a name, typed
// columns, then rows of cells in order. Two writers: a workbook (.xlsx) and
// a directory of CSV files; both write under temporary names and put their
// files in place only when everything is written.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "runtime/platform/cp866.h"
#include "runtime/platform/dos_error.h"

namespace velt::exporter {

struct Day {  // a calendar date
  int year, month, day;
};
// Empty (a blank field), text (UTF-8), number, date, or a logical as
// "да"/"нет".
using Cell = std::variant<std::monostate, std::string, double, Day, bool>;

// Column::decimals of a code or an account: the number as it is, without
// trailing zeros ("1", "20.01").
inline constexpr int kAsIs = -1;

struct Column {
  std::string header;
  int decimals = 0;  // numbers: shown with this many decimals (or kAsIs)
  double width = 12;  // in characters, for the workbook
};

class SheetWriter {
 public:
  virtual ~SheetWriter() = default;
  // `name` is the sheet's title, `file` a Latin name for a file of its own.
  virtual void BeginSheet(const std::string& name, const std::string& file,
                          const std::vector<Column>& columns) = 0;
  virtual void Row(const std::vector<Cell>& cells) = 0;
  // Writes everything and moves it into place. False with the reason in
  // *error; nothing is left under the target names then.
  virtual bool Finish(std::string* error) = 0;
};

// Checks at once that the target can be written (false with *error), so that
// a wrong name fails before the tables are read.
std::unique_ptr<SheetWriter> NewXlsxWriter(const std::string& file, std::string* error);
// CSV as a spreadsheet in a Russian locale opens it: UTF-8 with a byte-order
// mark, ';' between cells and a decimal comma; `comma` gives ',' and a
// decimal point instead.
std::unique_ptr<SheetWriter> NewCsvWriter(const std::string& dir, bool comma, std::string* error);

// A system error as the user reads it (UTF-8): its Russian text, then the
// system's own.
inline std::string SystemText(int err) { return Cp866ToUtf8(SystemErrorText(err)); }

inline constexpr const char* kYes = "да";
inline constexpr const char* kNo = "нет";

}  // namespace velt::exporter
