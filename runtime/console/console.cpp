// Output, colour, boxes and regions of the console. Keyboard: keyboard.cpp;
// menu.cpp, alert.cpp.
#include "runtime/console/console.h"

#include <algorithm>

#include "runtime/console/picture.h"
#include "runtime/console/printer.h"

namespace velt {
namespace {

}  // namespace

// Drawing changes the cell buffer `cells_` and mostly the cursor `row_`/`col_`; nothing reaches
// the window until Refresh presents both. Coordinates may lie outside the screen: such cells are
// skipped, while the cursor keeps the position asked for and is clamped only when presented. The
// buffer's own size sets the bounds, and it follows the window through TakeNewSize, which also
// records the old size so that RestoreRect can place an image saved before the change. Say can go
// to the printer instead of the buffer, and QQOut can feed both.
bool Console::OnScreen(int r, int c) const {
  return r >= 0 && r < cells_.rows() && c >= 0 && c < cells_.cols();
}

// Changes the caller's variables even when it returns false, so a caller that still needs the
// original corner must copy it first. On a 25x80 screen (-2, 70, 5, 90) becomes (0, 70, 5, 79).
bool Console::Clip(int& top, int& left, int& bottom, int& right) const {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, MaxRow());
  right = std::min(right, MaxCol());
  return top <= bottom && left <= right;
}

Console::Console(std::unique_ptr<ScreenBackend> backend, const DateSettings* dates)
    : backend_(std::move(backend)), dates_(dates), printer_(std::make_unique<Printer>()) {
  color_ = ParseColor("");
  auto [rows, cols] = backend_->Size();
  cells_ = CellGrid(rows, cols);
}

Console::~Console() = default;

Printer& Console::printer() { return *printer_; }

bool Console::IsColor() const { return backend_->HasColor(); }

// The cursor advances by the whole text length even when part or all of it is off the screen.
// "HELLO" at column -2 shows "LLO" from column 0 and leaves the cursor at column 3.
void Console::PutText(int row, int col, std::string_view text, uint8_t attr) {
  if (row >= 0 && row <= MaxRow()) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      int c = col + static_cast<int>(i);
      if (c > MaxCol()) break;
      if (c >= 0) cells_[row][c] = Cell{static_cast<uint8_t>(text[i]), attr};
    }
  }
  row_ = row;
  col_ = col + static_cast<int>(text.size());
}

void Console::Say(int row, int col, const Value& v, std::string_view picture) {
  static const DateSettings kDefaultDates;
  std::string text = TransformPicture(v, picture, dates_ ? *dates_ : kDefaultDates);
  // Printer output returns early, so the buffer and the screen cursor stay untouched.
  if (device_printer_) {
    printer_->SayAt(row, col, text);
    return;
  }
  PutText(row, col, text, color_.standard);
}

void Console::Write(int row, int col, std::string_view text) {
  PutText(row, col, text, color_.standard);
}

void Console::WriteAttr(int row, int col, std::string_view text, uint8_t attr) {
  PutText(row, col, text, attr);
}

void Console::SetPos(int row, int col) {
  row_ = row;
  col_ = col;
}

void Console::Clear() {
  for (int r = 0; r < cells_.rows(); ++r)
    for (Cell& c : cells_[r]) c = Cell{' ', color_.standard};
  row_ = col_ = 0;
}

void Console::ClearRect(int top, int left, int bottom, int right) {
  // The cursor goes to the corner as given, even for a rectangle wholly off the screen, and Clip
  // overwrites the arguments.
  int t = top, l = left;
  if (Clip(top, left, bottom, right))
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) cells_[r][c] = Cell{' ', color_.standard};
  row_ = t;
  col_ = l;
}

void Console::Scroll(int top, int left, int bottom, int right, int n) {
  if (!Clip(top, left, bottom, right)) return;
  int h = bottom - top + 1;
  // No row survives a shift of the full height or more, so this is a plain clear. ClearRect moves
  // the cursor, which a scroll must not do, hence the save and restore around it.
  if (n == 0 || n >= h || -n >= h) {
    int keep_r = row_, keep_c = col_;
    ClearRect(top, left, bottom, right);
    row_ = keep_r;
    col_ = keep_c;
    return;
  }
  const Cell blank{' ', color_.standard};
  auto copy_row = [&](int to, int from) {
    for (int c = left; c <= right; ++c) cells_[to][c] = from < 0 ? blank : cells_[from][c];
  };
  // The copy order keeps each source row intact until it is read. With rows 2..5 and n = 1, row 2
  // takes row 3 first and row 5 is blanked last; n = -1 must run from the bottom for the same
  // reason.
  if (n > 0) {
    for (int r = top; r <= bottom; ++r) copy_row(r, r + n <= bottom ? r + n : -1);
  } else {
    for (int r = bottom; r >= top; --r) copy_row(r, r + n >= top ? r + n : -1);
  }
}

void Console::QQOut(std::string_view text) {
  if (printer_->on()) printer_->Print(text);
  for (unsigned char ch : text) {
    if (ch == '\r') {
      col_ = 0;
      continue;
    }
    if (ch == '\n') {
      ++row_;
      col_ = 0;
    } else {
      // Wrapping waits for the next printable character, so `col_` may rest one past the right
      // edge. A line of exactly 80 characters on an 80-column screen followed by "\r\n" therefore
      // moves down one row, not two.
      if (col_ > MaxCol()) {
        ++row_;
        col_ = 0;
      }
      if (row_ > MaxRow()) {
        Scroll(0, 0, MaxRow(), MaxCol(), 1);
        row_ = MaxRow();
      }
      if (OnScreen(row_, col_)) cells_[row_][col_] = Cell{ch, color_.standard};
      ++col_;
      continue;
    }
    if (row_ > MaxRow()) {
      Scroll(0, 0, MaxRow(), MaxCol(), 1);
      row_ = MaxRow();
    }
  }
}

void Console::QOut(std::string_view text) {
  QQOut("\r\n");
  QQOut(text);
}

std::string Console::SetColor(std::string_view text) {
  std::string old = color_.text;
  // The current colours are the base, so a text naming only the first pair leaves the other four
  // as they are.
  color_ = text.empty() ? ParseColor("") : ParseColor(text, color_);
  return old;
}

void Console::DrawBox(int top, int left, int bottom, int right, std::string_view frame) {
  if (frame.empty()) return;
  auto ch = [&](std::size_t i) {
    // A short frame repeats its last character: "AB" draws the top left corner with A and
    // everything else with B.
    return static_cast<uint8_t>(frame[std::min(i, frame.size() - 1)]);
  };
  const uint8_t a = color_.standard;
  auto put = [&](int r, int c, uint8_t x) {
    if (OnScreen(r, c)) cells_[r][c] = Cell{x, a};
  };
  for (int c = left + 1; c < right; ++c) {
    put(top, c, ch(1));
    if (bottom != top) put(bottom, c, ch(5));
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, ch(7));
    if (right != left) put(r, right, ch(3));
  }
  put(top, left, ch(0));
  if (right != left) put(top, right, ch(2));
  if (bottom != top) {
    put(bottom, right, ch(4));
    put(bottom, left, ch(6));
  }
  // Without the length test, ch(8) on an 8-character frame would fall back to the left edge's
  // character and overwrite the interior.
  if (frame.size() >= 9)
    for (int r = top + 1; r < bottom; ++r)
      for (int c = left + 1; c < right; ++c) put(r, c, ch(8));
  row_ = top + 1;
  col_ = left + 1;
}

std::string Console::SaveRect(int top, int left, int bottom, int right) const {
  std::string out;
  if (bottom < top || right < left) return out;
  out.reserve(static_cast<std::size_t>(bottom - top + 1) * (right - left + 1) * 2);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      // Off-screen cells are stored as default cells, so the image size depends on the rectangle
      // alone (2 rows by 3 columns give 12 bytes). RestoreRect relies on that to recognise the
      // image.
      Cell x = OnScreen(r, c) ? cells_[r][c] : Cell{};
      out += static_cast<char>(x.ch);
      out += static_cast<char>(x.attr);
    }
  return out;
}

void Console::RestoreRect(int top, int left, int bottom, int right, std::string_view image) {
  // An image taken to the screen's edge before the window changed its size
  // goes back onto the rectangle it came from.
  auto cells_of = [](int t, int l, int b, int r) {
    return static_cast<std::size_t>(std::max(0, b - t + 1)) * std::max(0, r - l + 1) * 2;
  };
  if (image.size() != cells_of(top, left, bottom, right)) {
    // Tries the latest size first, and moves only edges that touch the present screen edge. An
    // image of a full 25x80 screen has 4000 bytes; restored to 0, 0, 29, 99 on a 30x100 screen,
    // where 6000 are expected, it matches the past size and goes to 0, 0, 24, 79. Without a match
    // the rectangle stays as given.
    for (auto it = past_sizes_.rbegin(); it != past_sizes_.rend(); ++it) {
      int b = bottom == MaxRow() ? it->first - 1 : bottom;
      int r = right == MaxCol() ? it->second - 1 : right;
      if (image.size() == cells_of(top, left, b, r)) {
        bottom = b;
        right = r;
        break;
      }
    }
  }
  std::size_t i = 0;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c, i += 2) {
      if (i + 1 >= image.size()) return;
      if (OnScreen(r, c))
        cells_[r][c] = Cell{static_cast<uint8_t>(image[i]), static_cast<uint8_t>(image[i + 1])};
    }
}

void Console::SetAttrRect(int top, int left, int bottom, int right, uint8_t attr) {
  if (!Clip(top, left, bottom, right)) return;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) cells_[r][c].attr = attr;
}

void Console::SaveScreen() {
  saved_screen_ = std::make_unique<SavedScreen>(SavedScreen{cells_, row_, col_});
}

void Console::RestoreScreen() {
  if (!saved_screen_) return;
  CellGrid saved = std::move(saved_screen_->cells);
  // The buffer's size is the screen's size, so the saved cells must be fitted to the present one;
  // otherwise restoring would undo a resize.
  saved.Resize(cells_.rows(), cells_.cols(), Cell{});
  cells_ = std::move(saved);
  row_ = saved_screen_->row;
  col_ = saved_screen_->col;
  saved_screen_.reset();
}

Cell Console::At(int row, int col) const { return OnScreen(row, col) ? cells_[row][col] : Cell{}; }

void Console::SetCursor(int shape) { cursor_shape_ = shape; }

void Console::Bell() {
  Refresh();
  backend_->Bell();
}

void Console::Refresh() {
  // Clamps copies only: after text that ends in the last column `col_` is MaxCol() + 1, and later
  // output still needs that value.
  int r = std::clamp(row_, 0, MaxRow());
  int c = std::clamp(col_, 0, MaxCol());
  backend_->Present(cells_, r, c, cursor_shape_);
}

}  // namespace velt

namespace velt {

bool Console::TakeNewSize() {
  auto [rows, cols] = backend_->Size();
  // A window made smaller under an open dialog keeps the screen as it is
  // (the terminal shows its middle, where dialogs are) until a screen that
  // lays itself out waits for a key again.
  shrink_pending_ = resize_wanted_ == 0 && (rows < cells_.rows() || cols < cells_.cols());
  // Each axis is held separately: going from 25x80 to 20x100 gives a 25x100 buffer, so growth is
  // taken while the shrink waits.
  if (shrink_pending_) {
    rows = std::max(rows, cells_.rows());
    cols = std::max(cols, cells_.cols());
  }
  if (rows == cells_.rows() && cols == cells_.cols()) return false;
  past_sizes_.emplace_back(cells_.rows(), cells_.cols());
  if (past_sizes_.size() > 8) past_sizes_.erase(past_sizes_.begin());
  cells_.Resize(rows, cols, Cell{' ', 0x07});
  ++size_changes_;
  // Runs after the buffer and the count are updated, so the action can lay out by MaxRow() and
  // MaxCol().
  if (on_resize_) on_resize_();
  return true;
}

}  // namespace velt

namespace velt {

void Console::WantResizeKey() {
  // Must come before TakeNewSize, which holds a shrink back while the count is 0.
  ++resize_wanted_;
  if (shrink_pending_ && TakeNewSize()) Refresh();
}

}  // namespace velt
