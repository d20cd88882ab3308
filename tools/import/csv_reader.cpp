/*
 * Splits CSV bytes into rows of cells in one pass. ParseCsv first settles the encoding and the
 * separator, then walks byte by byte; the flags quoted, after_quote and row_open decide what a
 * quote, a separator or a line end means at that point. The first fault ends the walk with an
 * error text and no rows.
 */
#include "tools/import/csv_reader.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "runtime/platform/cp866.h"

namespace velt::tools {
namespace {

bool ValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t extra = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2
                      : c >= 0xF0 && c < 0xF5 ? 3 : 9;
    // For a one-byte character the bound is raised by one, so the test cannot fire; a longer one
    // must end inside the text. A lone 0xC3 as the last byte has i + 1 == size() and is refused.
    if (extra == 9 || i + extra >= s.size() + (extra == 0)) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += extra + 1;
  }
  return true;
}

// The separator of the first line: the more frequent of ';' and ',' outside quotes.
char DetectSeparator(const std::string& s) {
  int commas = 0, semis = 0;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && (c == '\n' || c == '\r')) break;
    else if (!quoted && c == ',') ++commas;
    else if (!quoted && c == ';') ++semis;
  }
  // A tie, and a first line with neither sign, gives the comma.
  return semis > commas ? ';' : ',';
}

}  // namespace

// RFC 4180 with the spreadsheets' liberties: CRLF or LF, a quote opens a
// quoted cell only at the cell's start, "" inside quotes is one quote.
// Anything after a closing quote but a separator or a line end is an error,
// as is a quote inside an unquoted cell.
CsvData ParseCsv(const std::string& bytes_in) {
  CsvData out;
  std::string_view b = bytes_in;
  if (b.substr(0, 3) == "\xEF\xBB\xBF") b.remove_prefix(3);
  else out.utf8 = ValidUtf8(bytes_in);
  const std::string bytes(b);
  out.separator = DetectSeparator(bytes);
  const char sep = out.separator;

  CsvRow row;
  std::string cell;
  int line = 1;
  bool quoted = false, after_quote = false, row_open = false;
  auto end_cell = [&] {
    // Converted once the cell is complete, so that no multi-byte character is cut.
    row.cells.push_back(out.utf8 ? Utf8ToCp866(cell) : cell);
    cell.clear();
    quoted = after_quote = false;
  };
  auto end_row = [&] {
    if (row_open) {
      end_cell();
      out.rows.push_back(std::move(row));
    }
    row = CsvRow{};
    row_open = false;
  };
  auto fail = [&](const std::string& why) {
    out.error = "line " + std::to_string(line) + ": " + why;
    out.rows.clear();
    return out;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (!row_open && c != '\n' && c != '\r') {
      row_open = true;
      row.line = line;
    }
    if (quoted) {
      if (c == '"') {
        if (i + 1 < bytes.size() && bytes[i + 1] == '"') cell += '"', ++i;
        else quoted = false, after_quote = true;
      } else {
        if (c == '\n') ++line;
        cell += c;
      }
      continue;
    }
    // Closes the cell before the separator; end_row closes the one after it, so "a;b;" gives three
    // cells, the last one empty.
    if (c == sep) {
      end_cell();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      end_row();
      ++line;
    } else if (after_quote) {
      if (c != ' ' && c != '\t') return fail("text after a closing quote");
    } else if (c == '"') {
      // Blanks before an opening quote are allowed and dropped.
      std::size_t k = cell.find_first_not_of(" \t");
      if (k != std::string::npos) return fail("a quote inside an unquoted cell");
      cell.clear();
      quoted = true;
    } else {
      cell += c;
    }
  }
  if (quoted) return fail("the quotes of the last cell are not closed");
  // Takes in a last line that has no line end; after a final line end no row is open and nothing
  // is added.
  end_row();
  return out;
}

CsvData ReadCsvFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    CsvData d;
    d.error = path + ": cannot be read";
    return d;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseCsv(bytes);
}

}  // namespace velt::tools
