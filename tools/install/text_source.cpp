/*
 * Reads a whole file, drops a leading UTF-8 byte-order mark, and converts it to CP866 line by
 * line, so that a refused character can be reported with its line number.
 */
#include "tools/install/text_source.h"

#include <fstream>
#include <sstream>

#include "tools/install/source_table.h"

namespace velt::install {

Status ReadTextSource(const std::string& path, std::string* cp866) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return SourceError(path, 0, "файл не читается");
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::string out;
  int line = 1;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string piece =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    std::string cp, bad;
    if (!Utf8ToCp866Strict(piece, &cp, &bad))
      return SourceError(path, line, "знак, которого нет в CP866: " + bad);
    out += cp;
    if (end == std::string::npos) break;
    // Added just after a piece that ended in LF: "a\nb" gains no line end after b, and "a\n" keeps
    // its one.
    out += "\r\n";
    start = end + 1;
    ++line;
  }
  *cp866 = std::move(out);
  return Status::Ok();
}

}  // namespace velt::install
