#include "tools/import/csv_reader.h"

#include <algorithm>
#include <cstring>

namespace velt::tools {
namespace {

// The separator of the first line: the more frequent of ';' and ',' outside quotes.
char DetectSeparator(std::string_view s) {
  int commas = 0, semis = 0;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && (c == '\n' || c == '\r')) break;
    else if (!quoted && c == ',') ++commas;
    else if (!quoted && c == ';') ++semis;
  }
  return semis > commas ? ';' : ',';
}

}  // namespace

CsvReader::CsvReader(std::string_view bytes, Encoding encoding)
    : b_(bytes), enc_(encoding), sep_(DetectSeparator(bytes)) {}

void CsvReader::EndCell(CsvRow* row, std::string_view raw, int start_line) {
  // The strings of the last row are reused: a cell costs no allocation.
  const std::size_t i = cells_++;
  if (i == row->cells.size()) row->cells.emplace_back();
  std::size_t at = 0;
  std::string why;
  if (!ToCp866(raw, enc_, &row->cells[i], &at, &why)) {
    const int line = start_line + static_cast<int>(std::count(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    row->faults.push_back({line, static_cast<int>(i), std::move(why)});
    row->cells[i].clear();
  }
}

// RFC 4180 with the spreadsheets' liberties: a quote opens a quoted cell
// only at the cell's start (after blanks), "" inside quotes is one quote.
// Anything after a closing quote but blanks, a separator or a line end is a
// fault, as is a quote inside an unquoted cell.
bool CsvReader::Next(CsvRow* row) {
  if (!error_.empty()) return false;
  const std::size_t n = b_.size();
  // Blank lines are no rows.
  while (pos_ < n && (b_[pos_] == '\n' || b_[pos_] == '\r')) {
    if (b_[pos_] == '\n') ++line_;
    else if (pos_ + 1 >= n || b_[pos_ + 1] != '\n') ++line_;
    ++pos_;
  }
  if (pos_ >= n) return false;
  row->line = line_;
  row->faults.clear();
  cells_ = 0;
  auto done = [&] {
    row->cells.resize(cells_);
    return true;
  };
  auto fail = [&](const char* why) {
    error_ = why;
    error_line_ = line_;
    return false;
  };
  for (;;) {
    // One cell from pos_.
    std::size_t p = pos_;
    while (p < n && (b_[p] == ' ' || b_[p] == '\t')) ++p;
    const int cell_line = line_;
    if (p < n && b_[p] == '"') {
      unquoted_.clear();
      ++p;
      for (;;) {
        const void* q = std::memchr(b_.data() + p, '"', n - p);
        if (!q) return fail("кавычки последней ячейки не закрыты");
        const std::size_t at = static_cast<const char*>(q) - b_.data();
        const std::string_view part = b_.substr(p, at - p);
        line_ += static_cast<int>(std::count(part.begin(), part.end(), '\n'));
        unquoted_.append(part);
        if (at + 1 < n && b_[at + 1] == '"') {
          unquoted_ += '"';
          p = at + 2;
          continue;
        }
        p = at + 1;
        break;
      }
      while (p < n && (b_[p] == ' ' || b_[p] == '\t')) ++p;
      if (p < n && b_[p] != sep_ && b_[p] != '\n' && b_[p] != '\r') return fail("текст после закрывающей кавычки");
      EndCell(row, unquoted_, cell_line);
    } else {
      p = pos_;
      while (p < n && b_[p] != sep_ && b_[p] != '\n' && b_[p] != '\r') {
        if (b_[p] == '"') return fail("кавычка внутри ячейки без кавычек (заключите ячейку в кавычки и удвойте кавычку)");
        ++p;
      }
      EndCell(row, b_.substr(pos_, p - pos_), cell_line);
    }
    if (p >= n) {
      pos_ = n;
      return done();
    }
    if (b_[p] == sep_) {
      pos_ = p + 1;
      continue;
    }
    // The end of the line (CRLF, LF or a lone CR).
    if (b_[p] == '\r' && p + 1 < n && b_[p + 1] == '\n') ++p;
    pos_ = p + 1;
    ++line_;
    return done();
  }
}

CsvData ParseCsv(const std::string& bytes) {
  CsvData out;
  EncodingGuess g = DetectEncoding(bytes);
  out.encoding = g.encoding;
  CsvReader r(std::string_view(bytes).substr(g.bom), g.encoding);
  out.separator = r.separator();
  CsvRow row;
  while (r.Next(&row)) out.rows.push_back(row);
  if (!r.error().empty()) {
    out.error = "строка " + std::to_string(r.error_line()) + ": " + r.error();
    out.rows.clear();
  }
  return out;
}

}  // namespace velt::tools
