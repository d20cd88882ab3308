// Writes the standard installation: the configuration tables and structure
// files of the working directory and the first period directory, as CP866
// dBASE III tables through the table engine, from the readable sources kept
// in install/ (install/README.md).
//
//   sources/work/*.csv    -> target/<name>
//   sources/period/*.csv  -> target/YYYY.MM/<name>, YYYY.MM from T_DATE of
//                            the first record of work/config.vlt.csv
//   other files there     -> the same places, as CP866 text (text_source.h)
//
// Every source is read and every value checked against its field before the
// first file is written, so a fault in the sources leaves the target as it
// was. Index files are not written: the program builds missing ones at start.
#pragma once

#include <string>
#include <vector>

#include "runtime/value/error_info.h"

namespace velt::install {

struct InstallOptions {
  std::string sources;  // directory holding work/ and period/
  std::string target;   // directory to write into; created when missing
  bool samples = true;  // false: tables marked @samples are written empty
  // An existing installation (any file the installation writes is present)
  // is refused unless this is set. With it the files are rewritten and the
  // index files of the period directory are removed, because they would
  // describe the old tables.
  bool force = false;
  // "YYYY.MM": the first month. Empty keeps the month of the sources. The
  // sample dates (DATE_IN, and YEAR_MADE with it) and the working date move
  // by as many months, so every asset keeps its months in service and its
  // figures.
  std::string period;
};

// "YYYY.MM" -> year and month; false when it is not such a month.
bool ParsePeriod(const std::string& text, int* year, int* month);

struct InstallResult {
  std::string period;                // "2026.12": the first month written
  std::vector<std::string> written;  // paths relative to the target, in order
  std::vector<int> records;          // records per entry of `written`; -1 for a text file
};

// Errors: a fault of the sources (gen::kCorruption or gen::kRead, naming the
// file and line; nothing written), an existing installation without `force`
// (gen::kCreate; nothing written), or the engine's fault while writing.
Status Install(const InstallOptions& options, InstallResult* result);

}  // namespace velt::install
