/*
 * Turns curses key codes, terminfo capability names and typed characters into the program's
 * integer key codes through switches and small tables, with no state kept between calls. Cursor
 * and function keys go through one switch, which the Shift forms of named capabilities reuse.
 * Characters outside ASCII are matched by their CP866 codes. An empty result means that there is
 * no code; it differs from 0, which a typed NUL yields.
 */
#include "runtime/platform/terminal_keys.h"

#include <curses.h>

#include <cstring>

#include "runtime/platform/cp866.h"

namespace velt {
namespace {

// Key codes used here (the console's key_codes.h names them; the platform
// layer sits below it and keeps its own copy of the few it needs).
constexpr int kHome = 1, kCtrlRight = 2, kPgDn = 3, kRight = 4, kUp = 5, kEnd = 6, kDel = 7,
              kBackspace = 8, kEnter = 13, kPgUp = 18, kLeft = 19, kIns = 22, kCtrlEnd = 23,
              kDown = 24, kCtrlLeft = 26, kF1 = 28, kCtrlHome = 29, kCtrlPgDn = 30, kCtrlPgUp = 31,
              kAltBase = 256;

// F1..F12 of one modifier group: F1 is 28 unmodified, otherwise the groups
// -1..-9 (F2..F10), -10.., -20.., -30..; F11/F12 follow at -40.
int FunctionKey(int n, int group) {
  // Takes n from 1 to 12 and group from 0 to 3. Groups step by ten, so F5 gives -4 plain and -14
  // in group 1, and F10 in group 3 ends at -39.
  if (n <= 10) {
    if (group == 0) return n == 1 ? kF1 : -(n - 1);
    return -(group * 10 + n - 1);
  }
  // Starting at -40 keeps clear of the codes above: F11 and F12 give -40 and -41 in group 0, -46
  // and -47 in group 3.
  return -40 - group * 2 - (n - 11);
}

// REQUIRES: u is an upper-case Latin letter.
int ScanOfLatin(int u) {
  // The index plus 16 is the scan code: Q gives 16, A at index 14 gives 30, Z at index 28 gives
  // 44. The NULs hold the places between the letter rows.
  static constexpr char kRows[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
  for (int i = 0; i < static_cast<int>(sizeof(kRows)); ++i)
    if (kRows[i] == u) return 16 + i;
  return 0;
}

}  // namespace

std::optional<int> CursesKeyCode(int k) {
  switch (k) {
    case KEY_UP:
    case KEY_SR:
      return kUp;
    case KEY_DOWN:
    case KEY_SF:
      return kDown;
    case KEY_LEFT:
    case KEY_SLEFT:
      return kLeft;
    case KEY_RIGHT:
    case KEY_SRIGHT:
      return kRight;
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_A1:
      return kHome;
    case KEY_END:
    case KEY_SEND:
    case KEY_C1:
      return kEnd;
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
    case KEY_A3:
      return kPgUp;
    case KEY_NPAGE:
    case KEY_SNEXT:
    case KEY_C3:
      return kPgDn;
    case KEY_IC:
    case KEY_SIC:
      return kIns;
    case KEY_DC:
    case KEY_SDC:
      return kDel;
    case KEY_BACKSPACE:
      return kBackspace;
    case KEY_ENTER:
      return kEnter;
    case KEY_BTAB:
      return kAltBase + 15;  // Shift-Tab
    default:
      break;
  }
  if (k >= KEY_F(1) && k <= KEY_F(60)) {
    int n = k - KEY_F(0);
    // KEY_F(29) falls in slot (29 - 1) / 12 = 2 and is F5 there, so it becomes FunctionKey(5, 2) =
    // -24. F37 to F48 give nothing.
    static constexpr int kGroupOf[5] = {0, 1, 2, -1,
                                        3};  // F1-12, F13-24, F25-36, (Ctrl-Shift), F49-60
    int g = kGroupOf[(n - 1) / 12];
    if (g < 0) return std::nullopt;
    return FunctionKey((n - 1) % 12 + 1, g);
  }
  return std::nullopt;
}

std::optional<int> ExtendedKeyCode(const char* cap) {
  struct Entry {
    const char* name;
    int ctrl, alt;  // 0 = no code
  };
  static constexpr Entry kKeys[] = {
      {"kUP", 397, 408},         {"kDN", 401, 416},        {"kLFT", kCtrlLeft, 411},
      {"kRIT", kCtrlRight, 413}, {"kHOM", kCtrlHome, 407}, {"kEND", kCtrlEnd, 415},
      {"kPRV", kCtrlPgUp, 409},  {"kNXT", kCtrlPgDn, 417}, {"kIC", 402, 418},
      {"kDC", 403, 419},
  };
  std::size_t len = std::strlen(cap);
  if (len < 3) return std::nullopt;
  char mod = cap[len - 1];
  for (const Entry& e : kKeys) {
    // Comparing lengths as well keeps a longer name from matching on its first letters. A modifier
    // digit not handled below runs on through the table and ends in the empty result.
    if (std::strlen(e.name) != len - 1 || std::strncmp(cap, e.name, len - 1) != 0) continue;
    // Modifier digits of the xterm convention: 2 Shift, 3 Alt, 5 Ctrl, 6 Ctrl-Shift, 7 Ctrl-Alt.
    if (mod == '5' || mod == '6') return e.ctrl;
    if (mod == '3' || mod == '7') return e.alt;
    if (mod == '2')
      return CursesKeyCode(std::strcmp(e.name, "kUP") == 0    ? KEY_UP
                           : std::strcmp(e.name, "kDN") == 0  ? KEY_DOWN
                           : std::strcmp(e.name, "kLFT") == 0 ? KEY_LEFT
                           : std::strcmp(e.name, "kRIT") == 0 ? KEY_RIGHT
                           : std::strcmp(e.name, "kHOM") == 0 ? KEY_HOME
                           : std::strcmp(e.name, "kEND") == 0 ? KEY_END
                           : std::strcmp(e.name, "kPRV") == 0 ? KEY_PPAGE
                           : std::strcmp(e.name, "kNXT") == 0 ? KEY_NPAGE
                           : std::strcmp(e.name, "kIC") == 0  ? KEY_IC
                                                              : KEY_DC);
  }
  return std::nullopt;
}

std::optional<int> CharKeyCode(char32_t ch) {
  if (ch == 0x7F) return kBackspace;
  if (ch < 0x20) return static_cast<int>(ch);
  int c = UnicodeToCp866(ch);
  // The test also catches the negative result for a character that CP866 lacks.
  if (c < 0x20) return std::nullopt;  // a glyph of the control range is no key
  return c;
}

std::optional<int> AltKeyCode(char32_t ch) {
  if (ch == '\r' || ch == '\n') return kAltBase + 28;
  if (ch == 0x7F || ch == 8) return kAltBase + 14;
  if (ch == '\t') return kAltBase + 165;
  if (ch == '-') return kAltBase + 130;
  if (ch == '=') return kAltBase + 131;
  // 1 to 9 give 376 to 384; 0, minus and equals carry on with 385 to 387.
  if (ch >= '1' && ch <= '9') return kAltBase + 120 + static_cast<int>(ch - '1');
  if (ch == '0') return kAltBase + 129;
  int u = 0;
  if (ch >= 'a' && ch <= 'z')
    u = static_cast<int>(ch - 'a' + 'A');
  else if (ch >= 'A' && ch <= 'Z')
    u = static_cast<int>(ch);
  else {
    // The Russian layout on the same keys.
    static constexpr char32_t kCyr[] = U"ЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ";
    // Must stay in step with kCyr, position by position: a typed ф is raised to Ф, found at index
    // 10, and stands for A, which ends as 256 + 30 = 286.
    static constexpr char kLat[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    int c = UnicodeToCp866(ch);
    if (c < 0) return std::nullopt;
    unsigned char up = Cp866Upper(static_cast<unsigned char>(c));
    for (int i = 0; kCyr[i]; ++i)
      if (UnicodeToCp866(kCyr[i]) == up) u = kLat[i];
  }
  // Zero must not reach ScanOfLatin, where it would match the first NUL of the rows and give a
  // false scan code of 26.
  int scan = u ? ScanOfLatin(u) : 0;
  if (scan == 0) return std::nullopt;
  return kAltBase + scan;
}

}  // namespace velt
