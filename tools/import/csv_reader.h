// CSV as spreadsheets write it: UTF-8 with or without a byte-order mark, or
// CP866; comma or semicolon between cells (whichever the first line uses
// outside quotes); quoted cells may hold separators, quotes and line breaks.
// A small reader of its own (RFC 4180): the packaged C parser would add a
// build dependency to every machine for some sixty lines. Every cell is
// handed back in CP866.
#pragma once

#include <string>
#include <vector>

namespace velt::tools {

struct CsvRow {
  int line = 0;  // line of the file where the row begins (1 = the first)
  std::vector<std::string> cells;  // CP866
};

struct CsvData {
  bool utf8 = true;  // false: the file was read as CP866
  char separator = ',';
  std::vector<CsvRow> rows;  // the header first; blank lines left out
  std::string error;         // not empty: the file could not be read
};

CsvData ParseCsv(const std::string& bytes);
CsvData ReadCsvFile(const std::string& path);

}  // namespace velt::tools
