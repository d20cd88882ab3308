#include "tools/import/csv_reader.h"

#include <csv.h>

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
  return semis > commas ? ';' : ',';
}

struct Collector {
  const std::string* text;
  struct csv_parser* parser;
  bool utf8;
  CsvRow row;
  std::vector<CsvRow> rows;
  int line = 1;            // line of the byte the parser has reached
  std::size_t counted = 0;  // bytes up to which `line` is counted
  std::size_t fed = 0;      // bytes handed to the parser so far
  bool row_open = false;
};

void OnCell(void* data, std::size_t len, void* self) {
  auto* c = static_cast<Collector*>(self);
  if (!c->row_open) {
    c->row_open = true;
    c->row.line = c->line;
  }
  std::string cell(data ? static_cast<const char*>(data) : "", data ? len : 0);
  c->row.cells.push_back(c->utf8 ? Utf8ToCp866(cell) : cell);
}

void OnRow(int, void* self) {
  auto* c = static_cast<Collector*>(self);
  if (c->row_open) c->rows.push_back(std::move(c->row));
  c->row = CsvRow{};
  c->row_open = false;
}

}  // namespace

CsvData ParseCsv(const std::string& bytes_in) {
  CsvData out;
  std::string bytes = bytes_in;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  else out.utf8 = ValidUtf8(bytes);
  out.separator = DetectSeparator(bytes);

  struct csv_parser p;
  if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    out.error = "the CSV parser cannot start";
    return out;
  }
  csv_set_delim(&p, static_cast<unsigned char>(out.separator));
  Collector col{&bytes, &p, out.utf8, {}, {}, 1, 0, 0, false};
  // Fed line by line so that every row knows the line it begins on; a
  // quoted cell over several lines simply spans several feeds.
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    std::size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
    if (csv_parse(&p, bytes.data() + pos, end - pos, OnCell, OnRow, &col) != end - pos) {
      std::ostringstream m;
      m << "line " << col.line << ": " << csv_strerror(csv_error(&p))
        << " (a quote inside an unquoted cell, or text after a closing quote)";
      out.error = m.str();
      csv_free(&p);
      return out;
    }
    if (nl != std::string::npos) ++col.line;
    pos = end;
  }
  if (csv_fini(&p, OnCell, OnRow, &col) != 0) {
    out.error = "the last cell's quotes are not closed";
    csv_free(&p);
    return out;
  }
  csv_free(&p);
  out.rows = std::move(col.rows);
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
