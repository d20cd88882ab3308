// Taking on assets from a CSV file into the asset table of a period.
//
// Columns are named by the asset table's field names or by the card labels
// of "account.vlt" (dots and blanks at the end do not count). Every row is
// checked first: the value's type and width, dates, codes of the card's
// dictionaries, asset numbers repeated in the file or already in the
// register. One error anywhere and nothing is written. Otherwise the period
// is rebuilt in a scratch directory (the rows appended, every index built
// afresh by the program's own CREATENTX) and put into place by one rename,
// so that a kill at any moment leaves the period as it was or fully imported.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velt::tools {

struct ImportOptions {
  std::string work_dir;  // the program's working directory (config.vlt)
  std::string period;    // "YYYY.MM"; empty = the open month (I->T_DATE)
  std::string csv_path;
  // Test hook: called at the named steps of the write ("checked", "copied",
  // "appended", "indexed", and the commit's own points).
  std::function<void(std::string_view)> probe;
};

struct ImportError {
  int row = 0;          // line of the CSV file where the row begins
  std::string column;   // header text (UTF-8), "" for the whole row
  std::string message;  // UTF-8
};

enum class ImportStatus { kImported, kRejected, kInUse, kFailed };

struct ImportResult {
  ImportStatus status = ImportStatus::kFailed;
  int rows = 0;                     // rows appended
  std::vector<ImportError> errors;  // kRejected: every fault found
  std::string failure;              // kInUse / kFailed: why (UTF-8)
};

ImportResult ImportAssets(const ImportOptions& opt);

}  // namespace velt::tools
