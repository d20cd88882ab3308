// The CSV writer: one UTF-8 file per sheet (comma separated, quoted where a
// cell holds a comma, a quote or a line break), numbers with their decimals
// and a point, dates as YYYY-MM-DD. Every file is written to a temporary
// and renamed into place only when all of them are complete.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "runtime/platform/file_system.h"
#include "tools/export/sheet_writer.h"

namespace velt::exporter {

namespace {

// Doubles the quotes inside and wraps the cell: 5" pipe becomes "5"" pipe". A cell with none of
// the four characters comes back unchanged.
std::string Quoted(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

class CsvWriter : public SheetWriter {
 public:
  // Must succeed before any sheet is begun, since it sets the directory the file paths are built
  // on. The second IsDirectory accepts a directory that appeared between the first test and
  // MakeDir.
  bool Start(const std::string& dir, std::string* error) {
    dir_ = dir;
    if (!fs::IsDirectory(dir) && fs::MakeDir(dir) != 0 && !fs::IsDirectory(dir)) {
      *error = dir + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  void BeginSheet(const std::string&, const std::string& file,
                  const std::vector<Column>& columns) override {
    // Each sheet's text is gathered in memory and nothing reaches the disk before Finish.
    files_.push_back({fs::JoinPath(dir_, file + ".csv"), {}});
    // The decimals belong to the sheet now being filled; left uncleared, the new columns would be
    // appended after the old ones and Row would take the wrong counts.
    decimals_.clear();
    std::string line;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c) line += ',';
      line += Quoted(columns[c].header);
      decimals_.push_back(columns[c].decimals);
    }
    files_.back().text += line + "\r\n";
  }

  void Row(const std::vector<Cell>& cells) override {
    // Rows go to the sheet begun last, so BeginSheet must have been called: back() on an empty
    // vector is undefined.
    std::string& out = files_.back().text;
    char buf[64];
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c) out += ',';
      const Cell& cell = cells[c];
      // An empty cell matches none of the branches and leaves nothing between its commas, which
      // keeps the later columns in place.
      if (const auto* s = std::get_if<std::string>(&cell)) {
        out += Quoted(*s);
      } else if (const auto* x = std::get_if<double>(&cell)) {
        // to_chars ignores the locale, so the decimal mark is a point everywhere: 12.5 with 2
        // decimals gives 12.50. A cell beyond the declared columns is written with none.
        auto r = std::to_chars(buf, buf + sizeof buf, *x, std::chars_format::fixed,
                               c < decimals_.size() ? decimals_[c] : 0);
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
    // Holds the finished temporaries in the order of `files_`, so that written[i] belongs to
    // files_[i] in the rename loop.
    std::vector<std::unique_ptr<fs::AtomicFile>> written;
    for (const File& f : files_) {
      auto a = std::make_unique<fs::AtomicFile>();
      int rc = a->Create(f.path);
      // Each step runs only if the one before returned 0; otherwise its error code is kept for the
      // message.
      if (rc == 0) rc = a->Write(f.text.data(), f.text.size());
      if (rc == 0) rc = a->Sync();
      if (rc) {
        *error = f.path + ": " + std::strerror(rc);
        return false;  // the temporaries go with `written`
      }
      written.push_back(std::move(a));
    }
    for (std::size_t i = 0; i < written.size(); ++i)
      if (int rc = written[i]->Commit()) {
        *error = files_[i].path + ": " + std::strerror(rc);
        return false;
      }
    return true;
  }

 private:
  struct File {
    std::string path, text;
  };
  std::string dir_;
  std::vector<File> files_;
  std::vector<int> decimals_;
};

}  // namespace

// Returns null with `*error` set when the directory can be neither found nor made.
std::unique_ptr<SheetWriter> NewCsvWriter(const std::string& dir, std::string* error) {
  auto w = std::make_unique<CsvWriter>();
  if (!w->Start(dir, error)) return nullptr;
  return w;
}

}  // namespace velt::exporter
