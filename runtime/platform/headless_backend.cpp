/*
 * Feeds a program scripted input and keeps what it draws. The Push functions append entries to one
 * queue and Poll takes them off the front, so a test fills the script before, or from a checkpoint
 * during, the loop that polls. Present copies the grid, and the text readers work on that copy, so
 * they show the state of the last Present.
 */
#include "runtime/platform/headless_backend.h"

#include "runtime/platform/termination.h"

#include "runtime/platform/cp866.h"

namespace velt {

std::string GridRowText(const CellGrid& g, int r) {
  std::string out;
  if (r < 0 || r >= g.rows()) return out;
  out.reserve(static_cast<std::size_t>(g.cols()));
  for (const Cell& c : g[r]) out += static_cast<char>(c.ch);
  return out;
}

std::string GridRowUtf8(const CellGrid& g, int r) {
  std::string out;
  if (r < 0 || r >= g.rows()) return out;
  // Through the glyph table, so control-range cells show as the terminal shows them.
  for (const Cell& c : g[r]) AppendUtf8(out, c.ch == 0 ? U' ' : kCp866ToUnicode[c.ch]);
  return out;
}

std::string GridUtf8(const CellGrid& g) {
  std::string out;
  for (int r = 0; r < g.rows(); ++r) {
    std::string line = GridRowUtf8(g, r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // The break goes before every row but the first, so the text has no final newline and blank
    // rows stay as empty lines.
    if (r) out += '\n';
    out += line;
  }
  return out;
}

void HeadlessBackend::PushKeys(const std::vector<int>& keys) {
  for (int k : keys) {
    Entry e;
    e.event.kind = InputEvent::Kind::kKey;
    e.event.key = k;
    script_.push_back(std::move(e));
  }
}

void HeadlessBackend::PushText(std::string_view cp866) {
  for (unsigned char c : cp866) PushKey(c);
}

void HeadlessBackend::PushMouse(const MouseEvent& m) {
  Entry e;
  e.event.kind = InputEvent::Kind::kMouse;
  e.event.mouse = m;
  script_.push_back(std::move(e));
}

void HeadlessBackend::PushResize(int rows, int cols) {
  Entry e;
  e.event.kind = InputEvent::Kind::kResize;
  e.rows = rows;
  e.cols = cols;
  script_.push_back(std::move(e));
}

void HeadlessBackend::PushCheckpoint(std::function<void()> fn) {
  Entry e;
  e.checkpoint = std::move(fn);
  script_.push_back(std::move(e));
}

int HeadlessBackend::PendingCheckpoints() const {
  int n = 0;
  for (const Entry& e : script_) n += e.checkpoint ? 1 : 0;
  return n;
}

std::string HeadlessBackend::TextAt(int r, int c, int len) const {
  std::string row = RowText(r);
  // A row outside the grid gives an empty text, so this test covers it too.
  if (c < 0 || c >= static_cast<int>(row.size())) return {};
  return row.substr(c, len);
}

void HeadlessBackend::Present(const CellGrid& cells, int cursor_row, int cursor_col,
                              int cursor_shape) {
  shown_ = cells;
  cursor_row_ = cursor_row;
  cursor_col_ = cursor_col;
  cursor_shape_ = cursor_shape;
  ++presents_;
}

std::optional<InputEvent> HeadlessBackend::Poll(int timeout_ms) {
  ThrowIfTerminationRequested();
  while (!script_.empty()) {
    // The entry leaves the queue before its callback runs, so a checkpoint may push more entries,
    // and one that throws is not run again.
    Entry e = std::move(script_.front());
    script_.pop_front();
    if (e.checkpoint) {
      e.checkpoint();
      continue;
    }
    // The size changes before the event is returned, so a caller that asks Size on a resize gets
    // the new one.
    if (e.event.kind == InputEvent::Kind::kResize && e.rows > 0) size_ = {e.rows, e.cols};
    return e.event;
  }
  // An empty script: a bounded wait simply times out; an endless one would hang.
  if (timeout_ms >= 0) return std::nullopt;
  ++exhausted_;
  InputEvent ev;
  ev.key = on_exhausted_ ? on_exhausted_() : 27;
  return ev;
}

}  // namespace velt
