// CSV as spreadsheets write it: comma or semicolon between cells (whichever
// the first line uses more outside quotes); quoted cells may hold
// separators, quotes and line breaks; CRLF or LF. A small reader of its own
// (RFC 4180): the packaged C parser would add a build dependency to every
// machine for some sixty lines. It reads the bytes in place, one row at a
// time, so a file of any length takes the memory of one row; every cell is
// handed back in CP866.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/import/text_encoding.h"

namespace velt::tools {

// A cell whose bytes cannot be taken (an invalid UTF-8 sequence, a NUL, a
// character CP866 lacks): the row is read on, the cell left empty.
struct CellFault {
  int line = 0;   // the line of the file holding the byte
  int cell = 0;   // 0-based
  std::string why;  // UTF-8
};

struct CsvRow {
  int line = 0;  // line of the file where the row begins (1 = the first)
  std::vector<std::string> cells;  // CP866
  std::vector<CellFault> faults;
};

class CsvReader {
 public:
  // `bytes` (without a byte-order mark) must outlive the reader.
  CsvReader(std::string_view bytes, Encoding encoding);

  char separator() const { return sep_; }
  // The next row that is not blank, into *row (its vectors reused); false at
  // the end of the file or at a fault of the quoting, which stops the
  // reading (error() and error_line() say what and where).
  bool Next(CsvRow* row);
  const std::string& error() const { return error_; }
  int error_line() const { return error_line_; }

 private:
  void EndCell(CsvRow* row, std::string_view raw, int start_line);

  std::string_view b_;
  std::size_t pos_ = 0;
  std::size_t cells_ = 0;  // cells of the row being read
  int line_ = 1;
  Encoding enc_;
  char sep_ = ',';
  std::string error_;
  int error_line_ = 0;
  std::string unquoted_;  // a quoted cell with its doubled quotes made single
};

// The whole of a small text at once.
struct CsvData {
  Encoding encoding = Encoding::kUtf8;
  char separator = ',';
  std::vector<CsvRow> rows;  // the header first; blank lines left out
  std::string error;         // not empty: the file could not be read
};
CsvData ParseCsv(const std::string& bytes);

}  // namespace velt::tools
