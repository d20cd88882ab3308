#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include "runtime/platform/terminal_backend.h"

#include "runtime/platform/termination.h"

#include <curses.h>
#include <term.h>

#include <chrono>
#include <clocale>
#include <cstring>

#include "runtime/platform/cp866.h"
#include "runtime/platform/terminal_keys.h"

#undef lines
#undef columns

namespace velt {
namespace {

// PC colour numbers (blue = 1, red = 4) against curses ones (red = 1, blue = 4).
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr const char* kTooSmall = "Terminal too small: 80x25 needed / Нужен экран 80x25";
constexpr int kEscDelayMs = 25;

}  // namespace

std::unique_ptr<TerminalBackend> TerminalBackend::Open(FILE* out, FILE* in, const char* term) {
  std::setlocale(LC_ALL, "");
  SCREEN* s = newterm(term, out, in);
  if (!s) return nullptr;
  std::unique_ptr<TerminalBackend> b(new TerminalBackend());
  b->screen_ = s;
  b->out_ = out;
  b->open_ = true;
  b->Init();
  return b;
}

TerminalBackend::~TerminalBackend() { Shutdown(); }

void TerminalBackend::Init() {
  set_term(screen_);
  raw();  // Ctrl-C, Ctrl-S and Ctrl-Q are keys of the program (PgDn, Left, ...)
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(kEscDelayMs);
  leaveok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    colors_ = (COLORS >= 16 && COLOR_PAIRS >= 128) ? 16 : (COLOR_PAIRS >= 64 ? 8 : 0);
    for (int fg = 0; fg < colors_; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        int pair = PairFor(fg, bg);
        if (pair == 0) continue;
        short f = static_cast<short>(kCursesColor[fg & 7] + (fg >= 8 ? 8 : 0));
        init_pair(static_cast<short>(pair), f, kCursesColor[bg]);
      }
  }
  // Extended capabilities name the Ctrl and Alt forms of the cursor keys.
  static const char* const kBases[] = {"kUP",  "kDN",  "kLFT", "kRIT", "kHOM",
                                       "kEND", "kPRV", "kNXT", "kIC",  "kDC"};
  for (const char* base : kBases)
    for (const char* mod : {"2", "3", "5", "6", "7"}) {
      std::string name = std::string(base) + mod;
      char* seq = tigetstr(name.c_str());
      if (!seq || seq == reinterpret_cast<char*>(-1)) continue;
      int code = key_defined(seq);
      std::optional<int> k = ExtendedKeyCode(name.c_str());
      if (code > 0 && k) extended_[code] = *k;
    }
  mmask_t want = BUTTON1_PRESSED | BUTTON2_PRESSED | BUTTON3_PRESSED | REPORT_MOUSE_POSITION;
  mmask_t got = mousemask(want, nullptr);
  mouse_ = got != 0 && has_mouse();
  if (mouse_) {
    mouseinterval(0);
    motion_ = (got & REPORT_MOUSE_POSITION) != 0;
    // Any-motion reporting; ncurses asks only for clicks by itself.
    if (motion_ && out_) {
      std::fputs("\033[?1003h", out_);
      std::fflush(out_);
    }
  }
  CheckSize();
}

int TerminalBackend::PairFor(int fg, int bg) const {
  // Pair 0 is the terminal's default, white on black.
  if (colors_ == 8) fg &= 7;
  if (fg == 7 && bg == 0) return 0;
  int n = fg * 8 + bg;
  return n == 0 ? 7 * 8 : n;
}

namespace {

void ToCchar(Cell cell, int colors, int pair_of_cell, cchar_t* out) {
  wchar_t wc[2] = {static_cast<wchar_t>(cell.ch == 0 ? U' ' : kCp866ToUnicode[cell.ch]), 0};
  int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 7;
  attr_t a = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (colors > 0) {
    pair = static_cast<short>(pair_of_cell);
    if (colors == 8 && fg >= 8) a |= A_BOLD;
  } else {
    // Monochrome: a light background is reverse video, bright is bold, blue
    // on black is the underline of the old monochrome adapter.
    if (bg >= 4 || (bg != 0 && (fg & 7) == 0)) a |= A_REVERSE;
    if (fg >= 8) a |= A_BOLD;
    if ((fg & 7) == 1 && bg == 0) a |= A_UNDERLINE;
  }
  setcchar(out, wc, a, pair, nullptr);
}

}  // namespace

void TerminalBackend::DrawSpan(const std::array<Cell, kScreenCols>& row, int r, int from, int to) {
  // One call per changed span of a row: cheaper than a call per cell.
  cchar_t span[kScreenCols];
  for (int c = from; c <= to; ++c) {
    Cell cell = row[c];
    int pair = colors_ > 0 ? PairFor(cell.attr & 0x0F, (cell.attr >> 4) & 7) : 0;
    ToCchar(cell, colors_, pair, &span[c - from]);
  }
  mvwadd_wchnstr(stdscr, r, from, span, to - from + 1);
}

void TerminalBackend::CheckSize() {
  bool small = LINES < kScreenRows || COLS < kScreenCols;
  if (small) {
    too_small_ = true;
    ShowTooSmall();
  } else if (too_small_ || !shown_valid_) {
    too_small_ = false;
    RedrawAll();
  }
}

void TerminalBackend::ShowTooSmall() {
  shown_valid_ = false;
  werase(stdscr);
  mvwaddstr(stdscr, 0, 0, kTooSmall);
  curs_set(0);
  wrefresh(stdscr);
}

void TerminalBackend::RedrawAll() {
  werase(stdscr);
  clearok(stdscr, TRUE);
  for (int r = 0; r < kScreenRows; ++r) DrawSpan(last_[r], r, 0, kScreenCols - 1);
  shown_ = last_;
  shown_valid_ = true;
  wmove(stdscr, cur_row_, cur_col_);
  curs_set(cur_shape_ ? 1 : 0);
  wrefresh(stdscr);
}

void TerminalBackend::Present(const CellGrid& cells, int cursor_row, int cursor_col,
                              int cursor_shape) {
  if (!open_) return;
  last_ = cells;
  cur_row_ = cursor_row;
  cur_col_ = cursor_col;
  cur_shape_ = cursor_shape;
  if (too_small_) return;
  if (!shown_valid_) {
    RedrawAll();
    return;
  }
  for (int r = 0; r < kScreenRows; ++r) {
    if (cells[r] == shown_[r]) continue;
    int from = 0, to = kScreenCols - 1;
    while (cells[r][from] == shown_[r][from]) ++from;
    while (cells[r][to] == shown_[r][to]) --to;
    DrawSpan(cells[r], r, from, to);
    shown_[r] = cells[r];
  }
  wmove(stdscr, cursor_row, cursor_col);
  curs_set(cursor_shape ? 1 : 0);
  wrefresh(stdscr);
}

std::optional<InputEvent> TerminalBackend::Decode(int rc, unsigned int ch) {
  InputEvent ev;
  if (rc == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) {
      CheckSize();
      if (too_small_) return std::nullopt;
      ev.kind = InputEvent::Kind::kResize;
      return ev;
    }
    if (too_small_) return std::nullopt;  // waiting for a larger window
    if (ch == KEY_MOUSE) {
      MEVENT me;
      if (getmouse(&me) != OK) return std::nullopt;
      ev.kind = InputEvent::Kind::kMouse;
      ev.mouse.left = me.bstate & BUTTON1_PRESSED;
      ev.mouse.middle = me.bstate & BUTTON2_PRESSED;
      ev.mouse.right = me.bstate & BUTTON3_PRESSED;
      // One cell of motion is eight mickeys.
      if (mouse_x_ >= 0) {
        ev.mouse.dx_mickeys = (me.x - mouse_x_) * 8;
        ev.mouse.dy_mickeys = (me.y - mouse_y_) * 8;
      }
      mouse_x_ = me.x;
      mouse_y_ = me.y;
      if (ev.mouse.left || ev.mouse.middle || ev.mouse.right) {
        ev.mouse.dx_mickeys = ev.mouse.dy_mickeys = 0;
      }
      return ev;
    }
    auto ext = extended_.find(static_cast<int>(ch));
    std::optional<int> k = ext != extended_.end() ? std::optional<int>(ext->second)
                                                  : CursesKeyCode(static_cast<int>(ch));
    if (!k) return std::nullopt;
    ev.key = *k;
    return ev;
  }
  if (too_small_) return std::nullopt;
  if (ch == 27) {
    // Alt-x arrives as Esc and x together; a lone Esc has nothing behind it.
    wint_t next = 0;
    wtimeout(stdscr, 0);
    int rc2 = wget_wch(stdscr, &next);
    if (rc2 == OK) {
      if (std::optional<int> alt = AltKeyCode(static_cast<char32_t>(next))) {
        ev.key = *alt;
        return ev;
      }
      unget_wch(static_cast<wchar_t>(next));
    } else if (rc2 == KEY_CODE_YES) {
      ungetch(static_cast<int>(next));  // Esc, then that key
    }
    ev.key = 27;
    return ev;
  }
  std::optional<int> k = CharKeyCode(static_cast<char32_t>(ch));
  if (!k) return std::nullopt;
  ev.key = *k;
  return ev;
}

std::optional<InputEvent> TerminalBackend::Poll(int timeout_ms) {
  ThrowIfTerminationRequested();
  if (!open_) return std::nullopt;
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    int wait = -1;
    if (timeout_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = left.count() < 0 ? 0 : static_cast<int>(left.count());
    }
    wtimeout(stdscr, wait);
    wint_t ch = 0;
    int rc = wget_wch(stdscr, &ch);
    if (rc == ERR) {
      ThrowIfTerminationRequested();
      if (timeout_ms < 0) continue;  // a signal interrupted the endless wait
      return std::nullopt;
    }
    if (std::optional<InputEvent> ev = Decode(rc, static_cast<unsigned int>(ch))) return ev;
    if (timeout_ms >= 0 && Clock::now() >= deadline) return std::nullopt;
  }
}

void TerminalBackend::Bell() {
  if (open_) beep();
}

void TerminalBackend::Shutdown() {
  if (!open_) return;
  open_ = false;
  if (motion_ && out_) {
    std::fputs("\033[?1003l", out_);
    std::fflush(out_);
  }
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
}

}  // namespace velt
