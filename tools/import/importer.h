// Taking on assets from a CSV file into the asset table of a period.
//
// The file is read in place, row by row: each row is checked (the value's
// type and width, dates, codes and names of the card's dictionaries, asset
// numbers repeated in the file or already in the register) and appended to
// a copy of the period built aside. One fault anywhere and the copy is
// thrown away: nothing is written. Otherwise every index of the copy is
// built afresh by the program's own CREATENTX and the copy put into place
// by one rename, so that a kill at any moment leaves the period as it was
// or fully imported.
//
// Values a row leaves out: MONTHS counts the months in service from
// DATE_IN to the period's month; SALDO and YEARSALDO are DEBET − KREDIT;
// TAXCOST is DEBET; IN_SERVICE is true; every other number is 0.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/import/text_encoding.h"

namespace velt::tools {

struct ImportOptions {
  std::string work_dir;  // the program's working directory (config.vlt)
  std::string period;    // "YYYY.MM"; empty = the open month (I->T_DATE)
  std::string csv_path;
  std::optional<Encoding> encoding;  // empty: decided by the bytes
  // Progress of a long run: the rows read so far (every 65,536 rows), then
  // -1 when the indexes are being built.
  std::function<void(long rows)> progress;
  // Test hook: called at the named steps of the write ("copied", "checked",
  // "appended", "indexed", and the commit's own points).
  std::function<void(std::string_view)> probe;
};

struct ImportError {
  int row = 0;          // line of the CSV file (where the fault is)
  int cell = -1;        // 0-based column; -1 for the whole row
  std::string column;   // header text (UTF-8), "" for the whole row
  std::string label;    // the field's label on the card when the header differs (UTF-8)
  std::string message;  // UTF-8: what is wrong and what to do
};

enum class ImportStatus { kImported, kRejected, kInUse, kFailed };

struct ImportResult {
  ImportStatus status = ImportStatus::kFailed;
  int rows = 0;                     // rows appended
  Encoding encoding = Encoding::kUtf8;
  std::vector<ImportError> errors;  // kRejected: the faults found, by line
  int more_errors = 0;              // faults found beyond those listed
  std::string failure;              // kInUse / kFailed: why and what to do (UTF-8)
};

// At most this many faults are listed; the rest are counted.
inline constexpr std::size_t kListedErrors = 200;

ImportResult ImportAssets(const ImportOptions& opt);

}  // namespace velt::tools
