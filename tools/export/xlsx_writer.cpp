// The workbook writer over libxlsxwriter, in its constant-memory mode: rows
// go to the sheet's temporary file as they come, so 100,000 assets need no
// more memory than ten.
#include <xlsxwriter.h>

#include <cstring>
#include <map>

#include "runtime/platform/file_system.h"
#include "tools/export/sheet_writer.h"

namespace velt::exporter {

namespace {

// Start comes first and must succeed; then each BeginSheet is followed by its rows, and Finish
// ends the book. In constant-memory mode a row is flushed once a later one is begun, so cells can
// be written only downwards and a finished row cannot be changed.
class XlsxWriter : public SheetWriter {
 public:
  bool Start(const std::string& file, std::string* error) {
    // The temporary beside the target proves the directory writable; the
    // library writes the workbook over it, and Commit renames it into place.
    if (int rc = target_.Create(file)) {
      *error = file + ": " + SystemText(rc) + "; проверьте, что каталог есть и доступен для записи";
      return false;
    }
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    // Lets the zip container pass the 4 GB limit of the plain format.
    options.use_zip64 = LXW_TRUE;
    book_ = workbook_new_opt(target_.temp_path().c_str(), &options);
    if (!book_) {
      *error = file + ": книга не создается; проверьте каталог и права";
      return false;
    }
    header_ = workbook_add_format(book_);
    format_set_bold(header_);
    date_ = workbook_add_format(book_);
    format_set_num_format(date_, "dd.mm.yyyy");
    return true;
  }
  ~XlsxWriter() override {
    if (book_) {
      // Never finished: the library must still free what it holds; the
      // temporary is removed by target_.
      workbook_close(book_);
    }
  }

  void BeginSheet(const std::string& name, const std::string&,
                  const std::vector<Column>& columns) override {
    sheet_ = workbook_add_worksheet(book_, name.c_str());
    row_ = 0;
    formats_.clear();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      formats_.push_back(NumberFormat(columns[c].decimals));
      const auto col = static_cast<lxw_col_t>(c);
      worksheet_set_column(sheet_, col, col, columns[c].width, nullptr);
      worksheet_write_string(sheet_, 0, col, columns[c].header.c_str(), header_);
    }
    worksheet_freeze_panes(sheet_, 1, 0);
    // Row 0 holds the headers, so the data begin at row 1.
    ++row_;
  }

  void Row(const std::vector<Cell>& cells) override {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const auto col = static_cast<lxw_col_t>(c);
      const Cell& cell = cells[c];
      if (const auto* s = std::get_if<std::string>(&cell)) {
        // An empty text leaves the cell blank, as a monostate does; the column comes from the
        // index, so the cells after it keep their places.
        if (!s->empty()) worksheet_write_string(sheet_, row_, col, s->c_str(), nullptr);
      } else if (const auto* x = std::get_if<double>(&cell)) {
        // A cell beyond the declared columns has no format of its own and gets the default one.
        worksheet_write_number(sheet_, row_, col, *x, c < formats_.size() ? formats_[c] : nullptr);
      } else if (const auto* d = std::get_if<Day>(&cell)) {
        lxw_datetime when = {d->year, d->month, d->day, 0, 0, 0};
        worksheet_write_datetime(sheet_, row_, col, &when, date_);
      } else if (const auto* b = std::get_if<bool>(&cell)) {
        worksheet_write_string(sheet_, row_, col, *b ? kYes : kNo, nullptr);
      }
    }
    ++row_;
  }

  bool Finish(std::string* error) override {
    lxw_error rc = workbook_close(book_);
    // workbook_close frees the book even when it fails, so the pointer is cleared before the
    // result is looked at; otherwise the destructor would close it a second time.
    book_ = nullptr;
    if (rc != LXW_NO_ERROR) {
      *error = std::string("книга не записывается; проверьте место на диске: ") + lxw_strerror(rc);
      return false;
    }
    // Only after the close, since that is when the library writes the workbook to the temporary
    // path.
    if (int e = target_.Commit()) {
      *error = std::string("книгу не удалось поставить на место: ") + SystemText(e);
      return false;
    }
    return true;
  }

 private:
  // One format for each number of decimals, shared by the sheets because formats belong to the
  // book: 2 gives "0.00", 0 gives "0" and kAsIs gives "General", which shows 20.01 and 1 as they
  // are.
  lxw_format* NumberFormat(int decimals) {
    auto it = numbers_.find(decimals);
    if (it != numbers_.end()) return it->second;
    lxw_format* f = workbook_add_format(book_);
    const std::string shown = decimals == kAsIs ? "General" : decimals > 0 ? "0." + std::string(decimals, '0') : "0";
    format_set_num_format(f, shown.c_str());
    return numbers_[decimals] = f;
  }

  // Members are destroyed after the destructor's body, so an unfinished book is closed before
  // target_ removes the temporary.
  fs::AtomicFile target_;
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format *header_ = nullptr, *date_ = nullptr;
  std::map<int, lxw_format*> numbers_;
  std::vector<lxw_format*> formats_;
  lxw_row_t row_ = 0;
};

}  // namespace

std::unique_ptr<SheetWriter> NewXlsxWriter(const std::string& file, std::string* error) {
  auto w = std::make_unique<XlsxWriter>();
  if (!w->Start(file, error)) return nullptr;
  return w;
}

}  // namespace velt::exporter

