#include "runtime/widgets/browse.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "runtime/console/key_codes.h"
#include "runtime/console/picture.h"
#include "runtime/expr/context.h"
#include "runtime/widgets/user_call.h"

namespace velt {
namespace {

constexpr std::string_view kMemoCell = "  <Memo>  ";

bool IsBareName(std::string_view s) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_';
}

std::vector<std::string> SplitLines(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = s.find(';', start);
    out.emplace_back(s.substr(start, p == std::string_view::npos ? s.npos : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return out;
}

std::string Fit(std::string s, int width) {
  s.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return s;
}

struct Column {
  std::string text;
  std::shared_ptr<const CompiledExpr> code;
  int field = -1;  // fast path: a bare field name of the browsed area
  std::string picture;
  std::vector<std::string> heading;
  int width = 0;
  // Set once the error handler has defaulted a fault of this column: the
  // column then shows blanks for the rest of the browse instead of asking
  // again for every cell of every redraw.
  mutable bool failed = false;
};

class Browser {
 public:
  Browser(Context& ctx, const BrowseSetup& setup)
      : ctx_(ctx),
        con_(ctx.console()),
        setup_(setup),
        area_(ctx.area()),
        user_(ctx, setup.user_function) {}

  int Run();

 private:
  // Geometry of the visible columns: start column of each, from left_col_.
  void Layout();
  void EnsureVisible();
  Value CellValue(const Column& c);
  std::string CellText(const Column& c);
  void DrawHeadings();
  void DrawRow(int r, bool current_row);
  void DrawCurrentCell(bool highlighted);
  // Re-reads the rows on screen around the current record.
  void Refresh();
  void FixEof();
  int CallUser(int mode);
  // The columns compiled and measured, the rows laid out under the headings.
  void SetUpColumns();
  // Append mode: the blank record past the last, on the row below the last shown.
  void StartAppend();
  // Keys that move over the records / over the columns; false for other keys.
  bool MoveRecord(int k);
  bool MoveColumn(int k);
  // Any other key: the user function's exception call, or Enter and Esc
  // without one. False when the browse ends.
  bool OtherKey(int k);
  // The area's moves. A fault of the engine (a damaged index pointing past
  // the table) goes to the error handler, once per key, and the move counts
  // as having met the edge: never rows redrawn silently from a record that
  // did not move.
  bool Nav(const std::function<Status()>& op);
  bool Skip(int64_t n) { return Nav([this, n] { return area_.Skip(n); }); }
  bool Goto(uint32_t r) { return Nav([this, r] { return area_.Goto(r); }); }
  bool GoTop() { return Nav([this] { return area_.GoTop(); }); }
  bool GoBottom() { return Nav([this] { return area_.GoBottom(); }); }
  bool HasUser() const { return static_cast<bool>(setup_.user_fn) || user_.valid(); }
  int CellX() const;

  Context& ctx_;
  Console& con_;
  const BrowseSetup& setup_;
  WorkArea& area_;
  UserFunction user_;
  std::vector<Column> cols_;
  int head_lines_ = 0;
  int data_top_ = 0, rows_ = 1;
  int row_pos_ = 0;     // screen row of the current record, 0-based
  int rows_shown_ = 0;  // rows holding records after the last refresh
  int col_ = 0, left_col_ = 0;
  std::vector<int> col_x_;  // screen column of each visible column
  int last_visible_ = 0;
  int hit_ = 0;  // browse_mode::kTop / kBottom after a move that could not go on
  bool empty_ = false;
  bool appending_ = false;
  bool nav_reported_ = false;  // a move of this key already went to the handler
  int sizes_seen_ = 0;         // the console's size changes when last laid out
  // The row `want`, or a lower one when the table ends too soon below it
  // (the records before the current one then fill the window).
  int RowFillingWindow(int want);
  int NextKey();
};

int Browser::RowFillingWindow(int want) {
  want = std::clamp(want, 0, rows_ - 1);
  if (area_.Eof()) return want;
  // Records after the current one, up to the rows below the wanted row.
  const uint32_t here = area_.RecNo();
  int after = 0;
  while (after < rows_ - 1 - want) {
    if (!area_.Skip(1).ok() || area_.Eof()) break;
    ++after;
  }
  if (!area_.Goto(here).ok()) return want;
  return std::max(want, rows_ - 1 - after);
}

int Browser::NextKey() {
  struct Want {
    Console& con;
    bool on;
    Want(Console& c, bool o) : con(c), on(o) {
      if (on) con.WantResizeKey();
    }
    ~Want() {
      if (on) con.UnwantResizeKey();
    }
  } want(con_, setup_.resize_key);
  // A size change while the user function ran (a dialog was open) counts as
  // soon as the browse waits again.
  if (setup_.resize_key && con_.size_changes() != sizes_seen_) {
    sizes_seen_ = con_.size_changes();
    return key::kResized;
  }
  int k = con_.WaitKey();
  sizes_seen_ = con_.size_changes();
  return k;
}

bool Browser::Nav(const std::function<Status()>& op) {
  Status s = op();
  if (s.ok()) return true;
  if (nav_reported_) return false;
  nav_reported_ = true;
  ErrorInfo e = s.info();
  e.can_default = true;  // the browse can go on from where it stands
  bool first = true;
  return ctx_.Check([&] {
    if (!first) return op();
    first = false;
    return Status::Error(e);
  });
}

int Browser::CellX() const {
  int i = col_ - left_col_;
  return i >= 0 && i < static_cast<int>(col_x_.size()) ? col_x_[i] : setup_.left;
}

void Browser::Layout() {
  col_x_.clear();
  const int sep = static_cast<int>(setup_.column_sep.size());
  int x = setup_.left;
  last_visible_ = left_col_;
  for (int c = left_col_; c < static_cast<int>(cols_.size()); ++c) {
    if (c > left_col_) x += sep;
    if (c > left_col_ && x + cols_[c].width - 1 > setup_.right) break;
    col_x_.push_back(x);
    last_visible_ = c;
    x += cols_[c].width;
  }
}

void Browser::EnsureVisible() {
  if (col_ < left_col_) left_col_ = col_;
  Layout();
  while (col_ > last_visible_ && left_col_ < col_) {
    ++left_col_;
    Layout();
  }
}

Value Browser::CellValue(const Column& c) {
  if (c.field >= 0) return area_.Get(c.field);
  if (!c.code || c.failed) return Value::Char("");
  try {
    return ctx_.eval().Run(*c.code);
  } catch (const EvalError&) {
    // Let the handler decide (retry runs the expression again).
    bool ran = false;
    Value v = ctx_.Protect([&] {
      Value r = ctx_.eval().Run(*c.code);
      ran = true;
      return r;
    });
    if (ran) return v;
    c.failed = true;
    return Value::Char("");
  }
}

std::string Browser::CellText(const Column& c) {
  Value v = CellValue(c);
  if (v.is_memo()) return std::string(kMemoCell);
  return TransformPicture(v, c.picture, ctx_.settings().dates);
}

void Browser::DrawHeadings() {
  const uint8_t std_attr = con_.color().standard;
  const int width = setup_.right - setup_.left + 1;
  const int sep = static_cast<int>(setup_.column_sep.size());
  for (int line = 0; line < head_lines_; ++line) {
    std::string row(width, ' ');
    for (std::size_t i = 0; i < col_x_.size(); ++i) {
      const Column& c = cols_[left_col_ + i];
      std::string h = line < static_cast<int>(c.heading.size()) ? c.heading[line] : "";
      h = Fit(h, c.width);
      row.replace(
          col_x_[i] - setup_.left, std::min<int>(c.width, width - (col_x_[i] - setup_.left)),
          h.substr(0, std::max(0, std::min<int>(c.width, width - (col_x_[i] - setup_.left)))));
    }
    con_.WriteAttr(setup_.top + line, setup_.left, row, std_attr);
  }
  auto separator_row = [&](const std::string& s, int screen_row) {
    if (s.empty()) return;
    std::string row(width, s[0]);
    for (std::size_t i = 1; i < col_x_.size(); ++i) {
      int gap = col_x_[i] - sep - setup_.left;
      int off = gap + (sep - static_cast<int>(s.size())) / 2;
      for (int k = 0; k < static_cast<int>(s.size()); ++k)
        if (off + k >= 0 && off + k < width) row[off + k] = s[k];
    }
    con_.WriteAttr(screen_row, setup_.left, row, std_attr);
  };
  if (head_lines_ > 0) separator_row(setup_.heading_sep, setup_.top + head_lines_);
  if (!setup_.footing_sep.empty()) separator_row(setup_.footing_sep, setup_.bottom);
}

void Browser::DrawRow(int r, bool has_record) {
  const uint8_t std_attr = con_.color().standard;
  const int width = setup_.right - setup_.left + 1;
  std::string row(width, ' ');
  if (has_record) {
    for (std::size_t i = 0; i < col_x_.size(); ++i) {
      const Column& c = cols_[left_col_ + i];
      int at = col_x_[i] - setup_.left;
      if (i > 0) {
        int s = at - static_cast<int>(setup_.column_sep.size());
        for (std::size_t k = 0; k < setup_.column_sep.size(); ++k)
          if (s + static_cast<int>(k) < width) row[s + k] = setup_.column_sep[k];
      }
      std::string t = Fit(CellText(c), c.width);
      for (int k = 0; k < c.width && at + k < width; ++k) row[at + k] = t[k];
    }
  }
  con_.WriteAttr(data_top_ + r, setup_.left, row, std_attr);
}

void Browser::DrawCurrentCell(bool highlighted) {
  if (empty_ || cols_.empty()) return;
  const Column& c = cols_[col_];
  int x = CellX();
  int w = std::min(c.width, setup_.right - x + 1);
  if (w <= 0) return;
  std::string t = Fit(CellText(c), w);
  uint8_t attr = highlighted ? con_.color().enhanced : con_.color().standard;
  con_.WriteAttr(data_top_ + row_pos_, x, t, attr);
}

void Browser::FixEof() {
  empty_ = false;
  if (area_.Eof() && !appending_) {
    GoBottom();
    if (area_.Eof()) empty_ = true;
  }
}

void Browser::Refresh() {
  EnsureVisible();
  DrawHeadings();
  FixEof();
  if (empty_) {
    row_pos_ = 0;
    rows_shown_ = 0;
    for (int r = 0; r < rows_; ++r) DrawRow(r, false);
    return;
  }
  row_pos_ = std::clamp(row_pos_, 0, rows_ - 1);
  const bool at_eof = area_.Eof();  // only in append mode
  // A record that moved towards the end (a new key, a new entry) keeps the
  // window full: the records before it stay in view.
  if (!at_eof) row_pos_ = RowFillingWindow(row_pos_);
  // Back to the record of the top row.
  int back = 0;
  while (back < row_pos_) {
    if (!Skip(-1) || area_.Bof()) break;
    ++back;
  }
  row_pos_ = back;
  // Forward over the window.
  int r = 0;
  bool eof_seen = false;
  uint32_t at_row_pos = 0;  // the record drawn on the cursor row
  for (; r < rows_; ++r) {
    if (r > 0) {
      if (!Skip(1)) break;
      if (area_.Eof()) {
        eof_seen = true;
        if (at_eof && r == row_pos_) {
          DrawRow(r, true);  // the blank record of append mode
          ++r;
        }
        break;
      }
    }
    DrawRow(r, true);
    if (r == row_pos_) at_row_pos = area_.RecNo();
  }
  rows_shown_ = r;
  for (int k = r; k < rows_; ++k) DrawRow(k, false);
  // Back to the current record.
  if (at_eof) {
    Goto(area_.RecCount() + 1);
    return;
  }
  // By number: a current record that the filter hides is drawn on the cursor
  // row, and stepping back under the filter would pass over it to the record
  // above, which the keys would then act on.
  if (at_row_pos != 0) {
    Goto(at_row_pos);
    return;
  }
  int last_row =
      eof_seen ? r : r - 1;  // the record of row `last_row` is current now (EOF counts as one)
  for (int k = last_row; k > row_pos_; --k)
    if (!Skip(-1)) break;
}

int Browser::CallUser(int mode) {
  con_.SetPos(data_top_ + row_pos_, CellX());
  if (setup_.user_fn) return setup_.user_fn(mode, col_ + 1);
  return user_.Call(mode, col_ + 1, browse_ret::kContinue);
}

void Browser::SetUpColumns() {
  const int ncols = static_cast<int>(setup_.columns.size());
  bool any_heading = false;
  for (int i = 0; i < ncols; ++i) {
    Column c;
    c.text = setup_.columns[i];
    if (i < static_cast<int>(setup_.pictures.size())) c.picture = setup_.pictures[i];
    if (i < static_cast<int>(setup_.headings.size()) && !setup_.headings[i].empty()) {
      c.heading = SplitLines(setup_.headings[i]);
      any_heading = true;
    }
    if (IsBareName(c.text) && area_.used()) c.field = area_.FieldIndex(c.text);
    if (c.field < 0) {
      try {
        c.code = ctx_.eval().Compile(c.text);
      } catch (const EvalError& e) {
        ctx_.RaiseError(e.info());
      }
    }
    int w = static_cast<int>(CellText(c).size());
    for (const std::string& h : c.heading) w = std::max(w, static_cast<int>(h.size()));
    c.width = std::max(w, 1);
    cols_.push_back(std::move(c));
  }
  if (any_heading)
    for (const Column& c : cols_)
      head_lines_ = std::max(head_lines_, static_cast<int>(c.heading.size()));
  data_top_ = setup_.top + head_lines_ + (head_lines_ > 0 ? 1 : 0);
  int data_bottom = setup_.bottom - (setup_.footing_sep.empty() ? 0 : 1);
  rows_ = std::max(1, data_bottom - data_top_ + 1);
}

void Browser::StartAppend() {
  appending_ = true;
  Goto(area_.RecCount() + 1);
  row_pos_ = std::min(rows_shown_, rows_ - 1);
  Refresh();
}

bool Browser::MoveRecord(int k) {
  switch (k) {
    case key::kDown:
    case key::kUp:
    case key::kPgDn:
    case key::kPgUp:
    case key::kCtrlPgDn:
    case key::kCtrlPgUp:
      break;
    default:
      return false;
  }
  if (empty_) return true;
  const uint32_t before = area_.RecNo();
  const bool was_appending = appending_;
  appending_ = false;
  switch (k) {
    case key::kDown:
      if (was_appending) {
        hit_ = browse_mode::kBottom;
        Refresh();
        break;
      }
      if (!Skip(1)) {
        hit_ = browse_mode::kBottom;
      } else if (area_.Eof()) {
        Skip(-1);
        hit_ = browse_mode::kBottom;
      } else if (row_pos_ < rows_ - 1) {
        ++row_pos_;
        if (row_pos_ >= rows_shown_) Refresh();
      } else {
        Refresh();
      }
      break;
    case key::kUp:
      if (!Skip(-1) || area_.Bof()) {
        hit_ = browse_mode::kTop;
        if (was_appending) Refresh();
      } else if (row_pos_ > 0) {
        --row_pos_;
        if (was_appending) Refresh();
      } else {
        Refresh();
      }
      break;
    case key::kPgDn:
      if (Skip(rows_) && area_.Eof()) {
        GoBottom();
        if (area_.RecNo() == before) hit_ = browse_mode::kBottom;
        row_pos_ = rows_ - 1;
      }
      Refresh();
      break;
    case key::kPgUp:
      if (Skip(-rows_) && area_.Bof()) {
        if (area_.RecNo() == before) hit_ = browse_mode::kTop;
        row_pos_ = 0;
      }
      Refresh();
      break;
    case key::kCtrlPgDn:
      GoBottom();
      if (area_.RecNo() == before) hit_ = browse_mode::kBottom;
      row_pos_ = rows_ - 1;
      Refresh();
      break;
    case key::kCtrlPgUp:
      GoTop();
      if (area_.RecNo() == before) hit_ = browse_mode::kTop;
      row_pos_ = 0;
      Refresh();
      break;
  }
  return true;
}

bool Browser::MoveColumn(int k) {
  const int ncols = static_cast<int>(cols_.size());
  switch (k) {
    case key::kRight:
      if (col_ < ncols - 1) {
        ++col_;
        if (col_ > last_visible_) Refresh();
      }
      return true;
    case key::kLeft:
      if (col_ > 0) {
        --col_;
        if (col_ < left_col_) Refresh();
      }
      return true;
    case key::kHome:
      col_ = left_col_;
      return true;
    case key::kEnd:
      col_ = last_visible_;
      return true;
    case key::kCtrlRight:
      if (last_visible_ < ncols - 1) {
        ++left_col_;
        col_ = std::max(col_, left_col_);
        Layout();
        col_ = std::min(col_, last_visible_);
        Refresh();
      }
      return true;
    case key::kCtrlLeft:
      if (left_col_ > 0) {
        --left_col_;
        Layout();
        col_ = std::min(col_, last_visible_);
        Refresh();
      }
      return true;
    case key::kCtrlHome:
      col_ = 0;
      if (left_col_ != 0) {
        left_col_ = 0;
        Refresh();
      }
      return true;
    case key::kCtrlEnd:
      col_ = ncols - 1;
      if (col_ > last_visible_) Refresh();
      return true;
    default:
      return false;
  }
}

bool Browser::OtherKey(int k) {
  if (!HasUser()) return k != key::kEnter && k != key::kEsc;
  const uint32_t before = area_.RecNo();
  con_.SetLastKey(k);
  int ret = CallUser(browse_mode::kException);
  if (ret == browse_ret::kAbort) return false;
  if (ret == browse_ret::kAppend)
    StartAppend();
  else if (ret == browse_ret::kRefresh || area_.RecNo() != before || area_.Eof())
    Refresh();
  else
    DrawRow(row_pos_, true);  // an in-place edit may have changed it
  return true;
}

int Browser::Run() {
  FixEof();
  SetUpColumns();
  if (cols_.empty()) return 0;

  sizes_seen_ = con_.size_changes();
  if (setup_.row_memory) row_pos_ = *setup_.row_memory;
  Refresh();
  for (;;) {
    if (setup_.row_memory) *setup_.row_memory = row_pos_;
    // Status call once the rows are drawn.
    int mode = empty_ ? browse_mode::kEmpty : hit_;
    hit_ = 0;
    DrawCurrentCell(true);
    if (HasUser() && (mode != browse_mode::kIdle || con_.NextKey() == 0)) {
      int ret = CallUser(mode);
      if (ret == browse_ret::kAbort) break;
      if (ret == browse_ret::kRefresh) Refresh();
      if (ret == browse_ret::kAppend) StartAppend();
    }
    DrawCurrentCell(true);
    con_.SetPos(data_top_ + row_pos_, CellX());
    int k = NextKey();
    if (setup_.row_memory) *setup_.row_memory = row_pos_;
    nav_reported_ = false;
    DrawCurrentCell(false);
    if (MoveRecord(k) || MoveColumn(k)) continue;
    if (!OtherKey(k)) break;
  }
  return col_ + 1;
}

}  // namespace

int Browse(Context& ctx, const BrowseSetup& setup) {
  Browser b(ctx, setup);
  return b.Run();
}

}  // namespace velt
