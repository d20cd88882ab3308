#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include "runtime/platform/terminal_backend.h"

#include "runtime/platform/termination.h"

#include <curses.h>
#include <term.h>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <algorithm>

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
    "Нужно окно не меньше 80x24. Увеличьте окно или нажмите Esc, чтобы выйти из программы.",
    "The window must be at least 80x24. Enlarge it, or press Esc to leave the program."};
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

// A change of the window's size wakes the wait for input through this pipe.
int g_winch_pipe[2] = {-1, -1};

void NoteWinch(int) {
  int saved = errno;
  if (g_winch_pipe[1] >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t n = write(g_winch_pipe[1], &b, 1);
  }
  errno = saved;
}

void InstallWinchPipe() {
  if (g_winch_pipe[0] >= 0) return;
  if (pipe(g_winch_pipe) != 0) return;
  for (int fd : g_winch_pipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  struct sigaction sa {};
  sa.sa_handler = NoteWinch;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);
}

// The key sequences the terminal description names, with their codes.
std::vector<std::pair<std::string, int>> DescribedKeys() {
  std::vector<std::string> caps = {"kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kpp",
                                   "knp",   "kich1", "kdch1", "ka1",   "kc1",   "ka3",  "kc3",
                                   "kri",   "kind",  "kLFT",  "kRIT",  "kHOM",  "kEND", "kPRV",
                                   "kNXT",  "kIC",   "kDC",   "kent",  "kcbt"};
  for (int n = 1; n <= 60; ++n) caps.push_back("kf" + std::to_string(n));
  for (const char* base : {"kUP", "kDN", "kLFT", "kRIT", "kHOM", "kEND", "kPRV", "kNXT", "kIC", "kDC"})
    for (char d = '2'; d <= '8'; ++d) caps.push_back(std::string(base) + d);
  std::vector<std::pair<std::string, int>> out;
  for (const std::string& cap : caps) {
    char* seq = tigetstr(cap.c_str());
    if (!seq || seq == reinterpret_cast<char*>(-1) || !*seq) continue;
    if (std::optional<int> k = DescribedKeyCode(cap)) out.emplace_back(seq, *k);
  }
  return out;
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
  // Before the screen opens, so that the resize is this backend's to handle.
  InstallWinchPipe();
  SCREEN* s = newterm(term, out, in);
  if (!s) return nullptr;
  std::unique_ptr<TerminalBackend> b(new TerminalBackend());
  b->screen_ = s;
  b->out_ = out;
  b->in_fd_ = fileno(in);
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
  // The input is read and decoded here, not by ncurses: it knows only the
  // sequences of the terminal description and gives the rest as Esc and
  // typed characters.
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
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
  decoder_ = KeyDecoder(DescribedKeys());
  // A terminal that describes mouse reports gets asked for them.
  char* kmous = tigetstr("kmous");
  mouse_ = kmous != nullptr && kmous != reinterpret_cast<char*>(-1) && *kmous;
  if (mouse_) free_motion_ = FreeMotionWanted();
  CheckSize();
  if (!too_small_) RedrawAll();
  ApplyMouseMode(true);
}

void TerminalBackend::ApplyMouseMode(bool on) {
  if (!mouse_ || !out_) return;
  // Clicks, motion with a button held (or any motion when asked for), in the
  // extended form that has no limit on the column.
  std::fputs(on ? (free_motion_ ? "\033[?1000h\033[?1003h\033[?1006h" : "\033[?1000h\033[?1002h\033[?1006h")
                : "\033[?1006l\033[?1003l\033[?1002l\033[?1000l",
             out_);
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

void TerminalBackend::DrawSpan(std::span<const Cell> row, int r, int from, int to) {
  // One call per changed span of a row: cheaper than a call per cell.
  // Grid row r, columns from..to, shown less the offset of the view.
  const int y = r - off_row_;
  if (y < 0 || y >= rows_) return;
  from = std::max(from, off_col_);
  to = std::min(to, off_col_ + cols_ - 1);
  if (from > to) return;
  std::vector<cchar_t> span(static_cast<std::size_t>(to - from + 1));
  for (int c = from; c <= to; ++c) {
    Cell cell = row[c];
    int pair = colors_ > 0 ? PairFor(cell.attr & 0x0F, (cell.attr >> 4) & 7) : 0;
    ToCchar(cell, colors_, pair, &span[c - from]);
  }
  mvwadd_wchnstr(stdscr, y, from - off_col_, span.data(), to - from + 1);
}

std::pair<int, int> TerminalBackend::Size() const {
  return {std::max(rows_, kMinScreenRows), std::max(cols_, kMinScreenCols)};
}

bool TerminalBackend::CheckSize() {
  struct winsize ws {};
  if (ioctl(fileno(out_), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS))
    resize_term(ws.ws_row, ws.ws_col);
  rows_ = LINES;
  cols_ = COLS;
  bool small = rows_ < kMinScreenRows || cols_ < kMinScreenCols;
  if (small) {
    too_small_ = true;
    ShowTooSmall();
    return false;
  }
  too_small_ = false;
  shown_valid_ = false;
  return true;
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

void TerminalBackend::PlaceCursor(int row, int col, int shape) {
  const int y = row - off_row_, x = col - off_col_;
  const bool seen = y >= 0 && y < rows_ && x >= 0 && x < cols_;
  wmove(stdscr, std::clamp(y, 0, rows_ - 1), std::clamp(x, 0, cols_ - 1));
  curs_set(shape && seen ? 1 : 0);
}

void TerminalBackend::RedrawAll() {
  // A screen larger than the window (kept while a dialog is open) is shown
  // by its middle, where the dialogs are.
  off_row_ = std::max(0, (last_.rows() - rows_) / 2);
  off_col_ = std::max(0, (last_.cols() - cols_) / 2);
  werase(stdscr);
  clearok(stdscr, TRUE);
  for (int r = 0; r < last_.rows(); ++r) DrawSpan(last_[r], r, 0, last_.cols() - 1);
  shown_ = last_;
  shown_valid_ = true;
  PlaceCursor(cur_row_, cur_col_, cur_shape_);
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
  if (!shown_valid_ || shown_.rows() != cells.rows() || shown_.cols() != cells.cols()) {
    RedrawAll();
    return;
  }
  for (int r = 0; r < cells.rows(); ++r) {
    std::span<const Cell> now = cells[r], was = shown_[r];
    if (std::equal(now.begin(), now.end(), was.begin())) continue;
    int from = 0, to = cells.cols() - 1;
    while (now[from] == was[from]) ++from;
    while (now[to] == was[to]) --to;
    DrawSpan(now, r, from, to);
    std::copy(now.begin(), now.end(), shown_[r].begin());
  }
  PlaceCursor(cursor_row, cursor_col, cursor_shape);
  wrefresh(stdscr);
}

std::optional<InputEvent> TerminalBackend::Convert(const TerminalInput& in) {
  if (too_small_) {
    // The one key that works while the window is too small: Esc leaves.
    if (in.kind == TerminalInput::Kind::kKey && in.key == 27 && on_leave_) on_leave_();
    return std::nullopt;
  }
  if (in.kind == TerminalInput::Kind::kMouse) return DecodeMouse(in);
  InputEvent ev;
  ev.key = in.key;
  return ev;
}

bool TerminalBackend::ReadInput(int wait_ms) {
  pollfd fds[2] = {{in_closed_ ? -1 : in_fd_, POLLIN, 0}, {g_winch_pipe[0], POLLIN, 0}};
  int rc = poll(fds, 2, wait_ms);
  if (rc <= 0) return false;  // time-out, or a signal (checked by the caller)
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (read(g_winch_pipe[0], drain, sizeof drain) > 0) {
    }
    resized_ = true;
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buf[512];
    ssize_t n = read(in_fd_, buf, sizeof buf);
    if (n > 0) {
      decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
      last_input_ = std::chrono::steady_clock::now();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal is gone: the hang-up signal ends the program; until it
      // comes, the wait must not spin on the closed input.
      in_closed_ = true;
    }
  }
  return true;
}

std::optional<InputEvent> TerminalBackend::Poll(int timeout_ms) {
  ThrowIfTerminationRequested();
  if (!open_) return std::nullopt;
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    ThrowIfTerminationRequested();
    if (resized_) {
      resized_ = false;
      if (CheckSize()) {
        InputEvent ev;
        ev.kind = InputEvent::Kind::kResize;
        return ev;
      }
    }
    if (std::optional<TerminalInput> in = decoder_.Next(false)) {
      if (std::optional<InputEvent> ev = Convert(*in)) return ev;
      continue;
    }
    const auto now = Clock::now();
    int wait = -1;
    if (timeout_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      wait = left < 0 ? 0 : static_cast<int>(left);
    }
    if (decoder_.holding()) {
      // A lone Esc, or the start of a sequence: settled once nothing more
      // comes within the Esc wait (even when the caller would not wait).
      auto held = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_input_).count();
      if (held >= kEscDelayMs) {
        if (std::optional<TerminalInput> in = decoder_.Next(true))
          if (std::optional<InputEvent> ev = Convert(*in)) return ev;
        continue;
      }
      wait = kEscDelayMs - static_cast<int>(held);
    }
    if (!ReadInput(wait)) {
      ThrowIfTerminationRequested();
      if (decoder_.holding() || resized_) continue;
      if (timeout_ms >= 0 && Clock::now() >= deadline) return std::nullopt;
    }
  }
}

std::optional<InputEvent> TerminalBackend::DecodeMouse(const TerminalInput& m) {
  InputEvent ev;
  ev.kind = InputEvent::Kind::kMouse;
  const int x = m.x, y = m.y;
  const int dx = mouse_x_ >= 0 ? x - mouse_x_ : 0, dy = mouse_y_ >= 0 ? y - mouse_y_ : 0;
  if (m.button >= 64) {
    // The wheel: a row up or down, like that much motion of the mouse.
    ev.mouse.dy_mickeys = m.button == 64 ? -kWheelMickeys : kWheelMickeys;
    return ev;
  }
  mouse_x_ = x;
  mouse_y_ = y;
  if (m.motion) {
    // Motion: with a button held always; free motion only when asked for.
    if (m.button == 3 && !free_motion_) return std::nullopt;
    ev.mouse.dx_mickeys = dx * 8;  // one cell of motion is eight mickeys
    ev.mouse.dy_mickeys = dy * 8;
    return ev;
  }
  if (!m.press) return std::nullopt;  // a release: the press did the work
  ev.mouse.left = m.button == 0;
  ev.mouse.middle = m.button == 1;
  ev.mouse.right = m.button == 2;
  return ev;
}

void TerminalBackend::Bell() {
  if (open_) beep();
}

void TerminalBackend::Shutdown() {
  if (!open_) return;
  open_ = false;
  ApplyMouseMode(false);
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
}

}  // namespace velt
