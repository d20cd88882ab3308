/*
 * Turns decoded keys into the program's integer key codes by table lookup and arithmetic, keeping
 * no state. Capability names are parsed into a key and modifier bits, then go through the same two
 * functions that serve named and function keys, so both routes give equal codes. Typed characters
 * go through CP866; Alt pairs become 256 plus a number, for letters the key's scan code. An empty
 * result means the input has no code here.
 */
#include "runtime/platform/terminal_keys.h"

#include <utility>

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
  if (n <= 10) {
    if (group == 0) return n == 1 ? kF1 : -(n - 1);
    // Shift-F1 gives -10, Ctrl-F5 -24 and Alt-F10 -39, so the groups do not overlap.
    return -(group * 10 + n - 1);
  }
  // Two codes per group: plain F11 is -40, Shift-F11 -42, Alt-F12 -47.
  return -40 - group * 2 - (n - 11);
}

// REQUIRES: u is an upper-case Latin letter.
int ScanOfLatin(int u) {
  // The index plus 16 is the PC scan code, so the NULs stand for the keys between the letter rows:
  // A at index 14 gives 30, Z at 28 gives 44. Changing their number shifts the rows after them.
  static constexpr char kRows[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
  for (int i = 0; i < static_cast<int>(sizeof(kRows)); ++i)
    if (kRows[i] == u) return 16 + i;
  return 0;
}

}  // namespace

std::optional<int> NamedKeyCode(NamedKey k, int mods) {
  struct Codes {
    int plain, ctrl, alt;
  };
  // Indexed by NamedKey.
  static constexpr Codes kCodes[] = {
      {kUp, 397, 408},          {kDown, 401, 416},        {kLeft, kCtrlLeft, 411},
      {kRight, kCtrlRight, 413}, {kHome, kCtrlHome, 407}, {kEnd, kCtrlEnd, 415},
      {kPgUp, kCtrlPgUp, 409},  {kPgDn, kCtrlPgDn, 417},  {kIns, 402, 418},
      {kDel, 403, 419},
  };
  // The rows must stay in the enum's order, since the enumerator is used as the index unchecked.
  const Codes& c = kCodes[static_cast<int>(k)];
  // Ctrl is tested first, so Ctrl-Alt-Left gives the Ctrl code 26.
  if (mods & kModCtrl) return c.ctrl;
  if (mods & (kModAlt | kModMeta)) return c.alt;
  return c.plain;
}

std::optional<int> FunctionKeyCode(int n, int mods) {
  if (n < 1 || n > 12) return std::nullopt;
  // One group is chosen even when several modifiers are held: Ctrl wins over Alt or Meta, and
  // those over Shift.
  int group = (mods & kModCtrl) ? 2 : (mods & (kModAlt | kModMeta)) ? 3 : (mods & kModShift) ? 1 : 0;
  return FunctionKey(n, group);
}

std::optional<int> DescribedKeyCode(std::string_view cap) {
  struct Entry {
    std::string_view name;
    NamedKey key;
    int mods;
  };
  static constexpr Entry kPlain[] = {
      {"kcuu1", NamedKey::kUp, 0},    {"kcud1", NamedKey::kDown, 0},  {"kcub1", NamedKey::kLeft, 0},
      {"kcuf1", NamedKey::kRight, 0}, {"khome", NamedKey::kHome, 0},  {"kend", NamedKey::kEnd, 0},
      {"kpp", NamedKey::kPgUp, 0},    {"knp", NamedKey::kPgDn, 0},    {"kich1", NamedKey::kIns, 0},
      {"kdch1", NamedKey::kDel, 0},   {"ka1", NamedKey::kHome, 0},    {"kc1", NamedKey::kEnd, 0},
      {"ka3", NamedKey::kPgUp, 0},    {"kc3", NamedKey::kPgDn, 0},    {"kri", NamedKey::kUp, 0},
      {"kind", NamedKey::kDown, 0},   {"kLFT", NamedKey::kLeft, 0},   {"kRIT", NamedKey::kRight, 0},
      {"kHOM", NamedKey::kHome, 0},   {"kEND", NamedKey::kEnd, 0},    {"kPRV", NamedKey::kPgUp, 0},
      {"kNXT", NamedKey::kPgDn, 0},   {"kIC", NamedKey::kIns, 0},     {"kDC", NamedKey::kDel, 0},
  };
  for (const Entry& e : kPlain)
    if (cap == e.name) return NamedKeyCode(e.key, e.mods);
  if (cap == "kent") return kEnter;
  if (cap == "kcbt") return kAltBase + 15;  // Shift-Tab
  if (cap.size() > 2 && cap.substr(0, 2) == "kf") {
    int n = 0;
    for (char ch : cap.substr(2)) {
      if (ch < '0' || ch > '9') return std::nullopt;
      n = n * 10 + (ch - '0');
    }
    // F13-24 Shift, F25-36 Ctrl, F37-48 Ctrl-Shift (no codes), F49-60 Alt.
    static constexpr int kModsOf[5] = {0, kModShift, kModCtrl, -1, kModAlt};
    // The range test must come first: it keeps the index within the five entries, where kf61 would
    // reach past them.
    if (n < 1 || n > 60 || kModsOf[(n - 1) / 12] < 0) return std::nullopt;
    // For kf29, 28 / 12 picks Ctrl and 28 % 12 + 1 gives F5, hence -24.
    return FunctionKeyCode((n - 1) % 12 + 1, kModsOf[(n - 1) / 12]);
  }
  // Extended names: the key and the xterm modifier digit (kUP5 Ctrl-Up).
  static constexpr std::pair<std::string_view, NamedKey> kExtended[] = {
      {"kUP", NamedKey::kUp},     {"kDN", NamedKey::kDown},  {"kLFT", NamedKey::kLeft},
      {"kRIT", NamedKey::kRight}, {"kHOM", NamedKey::kHome}, {"kEND", NamedKey::kEnd},
      {"kPRV", NamedKey::kPgUp},  {"kNXT", NamedKey::kPgDn}, {"kIC", NamedKey::kIns},
      {"kDC", NamedKey::kDel},
  };
  // Also keeps back() from being called on an empty name.
  if (cap.size() < 3) return std::nullopt;
  char digit = cap.back();
  if (digit < '2' || digit > '8') return std::nullopt;
  // The digit less one is the modifier mask: kUP5 gives 4, Ctrl, hence 397; kUP2 gives 1, Shift,
  // hence the plain 5.
  for (const auto& [name, key] : kExtended)
    if (cap.substr(0, cap.size() - 1) == name) return NamedKeyCode(key, digit - '1');
  return std::nullopt;
}

std::optional<int> CharKeyCode(char32_t ch) {
  if (ch == 0x7F) return kBackspace;
  if (ch < 0x20) return static_cast<int>(ch);
  int c = UnicodeToCp866(ch);
  // The test also catches the negative result for a character outside CP866.
  if (c < 0x20) return std::nullopt;  // a glyph of the control range is no key
  return c;
}

std::optional<int> AltKeyCode(char32_t ch) {
  if (ch == '\r' || ch == '\n') return kAltBase + 28;
  if (ch == 0x7F || ch == 8) return kAltBase + 14;
  if (ch == '\t') return kAltBase + 165;
  if (ch == '-') return kAltBase + 130;
  if (ch == '=') return kAltBase + 131;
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
    static constexpr char kLat[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    int c = UnicodeToCp866(ch);
    // Must precede the cast, which would wrap a negative result into some valid byte.
    if (c < 0) return std::nullopt;
    // Case is folded on the CP866 byte, so the letters below are compared as CP866 too. Both й and
    // Й lead to Q, scan code 16, and so to 272 like Alt-Q.
    unsigned char up = Cp866Upper(static_cast<unsigned char>(c));
    for (int i = 0; kCyr[i]; ++i)
      if (UnicodeToCp866(kCyr[i]) == up) u = kLat[i];
  }
  // Zero must not reach ScanOfLatin: it would match the first NUL of the gap and return 26.
  int scan = u ? ScanOfLatin(u) : 0;
  if (scan == 0) return std::nullopt;
  return kAltBase + scan;
}

}  // namespace velt
