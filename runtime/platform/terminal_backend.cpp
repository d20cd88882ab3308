#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include "runtime/platform/terminal_backend.h"

#include "runtime/platform/termination.h"

#include <curses.h>
#include <term.h>

#include <langinfo.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "runtime/platform/cp866.h"
#include "runtime/platform/terminal_keys.h"

#undef lines
#undef columns

namespace velt {
namespace {

// PC colour numbers (blue = 1, red = 4) against curses ones (red = 1, blue = 4).
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// Shown while the window is smaller than the screen; Esc leaves from there.
constexpr const char* kTooSmall[] = {
    "Нужно окно не меньше 80x25. Увеличьте окно или нажмите Esc, чтобы выйти из программы.",
    "The window must be at least 80x25. Enlarge it, or press Esc to leave the program."};
constexpr const char* kNoUtf8 =
    "velt: кодировка терминала не показывает русские буквы и рамки, а UTF-8 в системе нет.\n"
    "  Установите UTF-8: export LANG=C.UTF-8 (или ru_RU.UTF-8), затем запустите снова.\n"
    "velt: the terminal's character set cannot show Russian letters and frames, and the\n"
    "  system has no UTF-8 locale. Set one, e.g. export LANG=C.UTF-8, and start again.\n";
constexpr int kEscDelayMs = 25;
constexpr int kWheelMickeys = 8;  // one notch of the wheel: one screen row

// Characters the screen cannot do without: a Cyrillic letter, frame lines
// and the full block.
constexpr wchar_t kNeededGlyphs[] = {L'Я', L'ё', L'═', L'║', L'│', L'█'};

// UTF-8 text (the sources' literals) as wide characters for ncurses.
std::wstring Widen(std::string_view utf8) {
  std::wstring out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (int k = 1; k <= n && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += static_cast<wchar_t>(cp);
    i += static_cast<std::size_t>(n) + 1;
  }
  return out;
}

bool LocaleShowsScreen() {
  const char* cs = nl_langinfo(CODESET);
  if (cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0)) return true;
  for (wchar_t wc : kNeededGlyphs) {
    char buf[MB_LEN_MAX];
    std::mbstate_t st{};
    if (std::wcrtomb(buf, wc, &st) == static_cast<std::size_t>(-1)) return false;
  }
  return true;
}

// Free pointer motion (every pass of the pointer becomes cursor keys, as the
// DOS mouse did) only on request: a terminal pointer crosses the window all
// the time, and the terminal keeps text selection otherwise.
bool FreeMotionWanted() {
  const char* v = std::getenv("VELT_MOUSE_MOTION");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

}  // namespace

bool TerminalBackend::UseScreenLocale(std::string* why) {
  std::setlocale(LC_ALL, "");
  if (LocaleShowsScreen()) return true;
  // Only the character type changes: messages, numbers and dates keep the
  // user's locale.
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "ru_RU.UTF-8"})
    if (std::setlocale(LC_CTYPE, name) && LocaleShowsScreen()) return true;
  std::setlocale(LC_ALL, "");
  if (why) *why = kNoUtf8;
  return false;
}

std::unique_ptr<TerminalBackend> TerminalBackend::Open(FILE* out, FILE* in, const char* term,
                                                       std::string* why) {
  if (!UseScreenLocale(why)) return nullptr;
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
  mmask_t want = BUTTON1_PRESSED | BUTTON2_PRESSED | BUTTON3_PRESSED | BUTTON1_RELEASED |
                 BUTTON2_RELEASED | BUTTON3_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED |
                 REPORT_MOUSE_POSITION;
  mmask_t got = mousemask(want, nullptr);
  mouse_ = got != 0 && has_mouse();
  if (mouse_) {
    mouseinterval(0);
    motion_ = (got & REPORT_MOUSE_POSITION) != 0;
    free_motion_ = motion_ && FreeMotionWanted();
  }
  CheckSize();
  ApplyMouseMode();
}

void TerminalBackend::ApplyMouseMode() {
  if (!motion_ || !out_) return;
  // ncurses asks for any-motion reports by itself when position reports are
  // in the mask; it sends that with its output, so this goes after a refresh.
  std::fputs(free_motion_ ? "\033[?1003h" : "\033[?1003l\033[?1002h", out_);
  std::fflush(out_);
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
  // Each language from a line of its own, broken at blanks to the width.
  int row = 0;
  for (const char* text : kTooSmall) {
    std::wstring line = Widen(text);
    while (!line.empty() && row < LINES) {
      std::size_t n = line.size();
      if (static_cast<int>(n) > COLS) {
        n = line.rfind(L' ', static_cast<std::size_t>(COLS));
        if (n == std::wstring::npos || n == 0) n = static_cast<std::size_t>(COLS);
      }
      mvwaddnwstr(stdscr, row++, 0, line.c_str(), static_cast<int>(n));
      line.erase(0, n);
      if (!line.empty() && line[0] == L' ') line.erase(0, 1);
    }
  }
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
  ApplyMouseMode();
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
      return DecodeMouse(me.bstate, me.x, me.y);
    }
    auto ext = extended_.find(static_cast<int>(ch));
    std::optional<int> k = ext != extended_.end() ? std::optional<int>(ext->second)
                                                  : CursesKeyCode(static_cast<int>(ch));
    if (!k) return std::nullopt;
    ev.key = *k;
    return ev;
  }
  if (too_small_) {
    // The one key that works while the window is too small: Esc leaves.
    if (ch == 27 && on_leave_) on_leave_();
    return std::nullopt;
  }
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

std::optional<InputEvent> TerminalBackend::DecodeMouse(unsigned long bstate, int x, int y) {
  constexpr unsigned long kPressed[3] = {BUTTON1_PRESSED, BUTTON2_PRESSED, BUTTON3_PRESSED};
  constexpr unsigned long kReleased[3] = {BUTTON1_RELEASED, BUTTON2_RELEASED, BUTTON3_RELEASED};
  InputEvent ev;
  ev.kind = InputEvent::Kind::kMouse;
  bool pressed = false, released = false;
  for (int b = 0; b < 3; ++b) {
    if (bstate & kPressed[b]) {
      held_ |= 1 << b;
      pressed = true;
    }
    if (bstate & kReleased[b]) {
      held_ &= ~(1 << b);
      released = true;
    }
  }
  const int dx = mouse_x_ >= 0 ? x - mouse_x_ : 0, dy = mouse_y_ >= 0 ? y - mouse_y_ : 0;
  mouse_x_ = x;
  mouse_y_ = y;
  if (bstate & (BUTTON4_PRESSED | BUTTON5_PRESSED)) {
    // The wheel: a row up or down, like that much motion of the mouse.
    ev.mouse.dy_mickeys = (bstate & BUTTON4_PRESSED) ? -kWheelMickeys : kWheelMickeys;
    return ev;
  }
  if (pressed) {
    ev.mouse.left = bstate & BUTTON1_PRESSED;
    ev.mouse.middle = bstate & BUTTON2_PRESSED;
    ev.mouse.right = bstate & BUTTON3_PRESSED;
    return ev;
  }
  if (released) return std::nullopt;  // the press did the work
  // Motion: with a button held always; free motion only when asked for.
  if (held_ == 0 && !free_motion_) return std::nullopt;
  // One cell of motion is eight mickeys.
  ev.mouse.dx_mickeys = dx * 8;
  ev.mouse.dy_mickeys = dy * 8;
  return ev;
}

void TerminalBackend::Bell() {
  if (open_) beep();
}

void TerminalBackend::Shutdown() {
  if (!open_) return;
  open_ = false;
  if (motion_ && out_) {
    std::fputs("\033[?1003l\033[?1002l", out_);
    std::fflush(out_);
  }
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
}

}  // namespace velt
