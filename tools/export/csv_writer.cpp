// The CSV writer: one UTF-8 file per sheet, opening with a byte-order mark,
// cells separated by ';' (quoted where a cell holds the separator, a quote or
// a line break), numbers with their decimals and a decimal comma - what a
// spreadsheet in a Russian locale reads without asking; or ',' and a decimal
// point. Dates as YYYY-MM-DD. Every file is written to a temporary and
// renamed into place only when all of them are complete.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "runtime/platform/file_system.h"
#include "tools/export/sheet_writer.h"

namespace velt::exporter {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Quoted(const std::string& s, char separator) {
  const char special[] = {separator, '"', '\r', '\n', 0};
  if (s.find_first_of(special) == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

class CsvWriter : public SheetWriter {
 public:
  explicit CsvWriter(bool comma) : separator_(comma ? ',' : ';'), point_(comma ? '.' : ',') {}
  bool Start(const std::string& dir, std::string* error) {
    dir_ = dir;
    if (!fs::IsDirectory(dir) && fs::MakeDir(dir) != 0 && !fs::IsDirectory(dir)) {
      *error = dir + ": " + SystemText(errno) + "; укажите каталог, который можно создать или записать";
      return false;
    }
    return true;
  }

  void BeginSheet(const std::string&, const std::string& file,
                  const std::vector<Column>& columns) override {
    files_.push_back({fs::JoinPath(dir_, file + ".csv"), std::string(kByteOrderMark)});
    decimals_.clear();
    std::string line;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c) line += separator_;
      line += Quoted(columns[c].header, separator_);
      decimals_.push_back(columns[c].decimals);
    }
    files_.back().text += line + "\r\n";
  }

  void Row(const std::vector<Cell>& cells) override {
    std::string& out = files_.back().text;
    char buf[64];
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c) out += separator_;
      const Cell& cell = cells[c];
      if (const auto* s = std::get_if<std::string>(&cell)) {
        out += Quoted(*s, separator_);
      } else if (const auto* x = std::get_if<double>(&cell)) {
        const int decimals = c < decimals_.size() ? decimals_[c] : 0;
        auto r = decimals == kAsIs ? std::to_chars(buf, buf + sizeof buf, *x + 0.0)
                                   : std::to_chars(buf, buf + sizeof buf, *x, std::chars_format::fixed, decimals);
        for (char* p = buf; p < r.ptr; ++p)
          if (*p == '.') *p = point_;
        out.append(buf, r.ptr);
      } else if (const auto* d = std::get_if<Day>(&cell)) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d->year, d->month, d->day);
        out += buf;
      } else if (const auto* b = std::get_if<bool>(&cell)) {
        out += *b ? kYes : kNo;
      }
    }
    out += "\r\n";
  }

  bool Finish(std::string* error) override {
    std::vector<std::unique_ptr<fs::AtomicFile>> written;
    for (const File& f : files_) {
      auto a = std::make_unique<fs::AtomicFile>();
      int rc = a->Create(f.path);
      if (rc == 0) rc = a->Write(f.text.data(), f.text.size());
      if (rc == 0) rc = a->Sync();
      if (rc) {
        *error = f.path + ": " + SystemText(rc);
        return false;  // the temporaries go with `written`
      }
      written.push_back(std::move(a));
    }
    for (std::size_t i = 0; i < written.size(); ++i)
      if (int rc = written[i]->Commit()) {
        *error = files_[i].path + ": " + SystemText(rc);
        return false;
      }
    return true;
  }

 private:
  struct File {
    std::string path, text;
  };
  char separator_, point_;
  std::string dir_;
  std::vector<File> files_;
  std::vector<int> decimals_;
};

}  // namespace

std::unique_ptr<SheetWriter> NewCsvWriter(const std::string& dir, bool comma, std::string* error) {
  auto w = std::make_unique<CsvWriter>(comma);
  if (!w->Start(dir, error)) return nullptr;
  return w;
}

}  // namespace velt::exporter
