// Key codes as the application compares and stuffs them: printable keys give
// their CP866 code, control keys the classic in-key numbers, Alt combinations
// 256 + the keyboard scan code.
#pragma once

namespace velt::key {

inline constexpr int kNone = 0;
inline constexpr int kHome = 1;
inline constexpr int kCtrlRight = 2;
inline constexpr int kPgDn = 3;
inline constexpr int kRight = 4;
inline constexpr int kUp = 5;
inline constexpr int kEnd = 6;
inline constexpr int kDel = 7;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kCtrlEnter = 10;
inline constexpr int kEnter = 13;
inline constexpr int kLeft = 19;
inline constexpr int kIns = 22;
inline constexpr int kCtrlEnd = 23;  // also Ctrl-W
inline constexpr int kCtrlW = 23;
inline constexpr int kDown = 24;
inline constexpr int kCtrlY = 25;
inline constexpr int kCtrlLeft = 26;
inline constexpr int kEsc = 27;
inline constexpr int kF1 = 28;
inline constexpr int kCtrlHome = 29;
inline constexpr int kCtrlPgDn = 30;
inline constexpr int kCtrlPgUp = 31;
inline constexpr int kPgUp = 18;
inline constexpr int kSpace = 32;
inline constexpr int kF2 = -1;
inline constexpr int kF3 = -2;
inline constexpr int kF4 = -3;
inline constexpr int kF5 = -4;
inline constexpr int kF6 = -5;
inline constexpr int kF7 = -6;
inline constexpr int kF8 = -7;
inline constexpr int kF9 = -8;
inline constexpr int kF10 = -9;
// Shift-F1..F10: -10..-19; Ctrl-F1..F10: -20..-29; Alt-F1..F10: -30..-39.
inline constexpr int kShiftF1 = -10;
inline constexpr int kCtrlF1 = -20;
inline constexpr int kAltF1 = -30;
// Alt combinations: 256 + scan code.
inline constexpr int kAltBase = 256;
inline constexpr int kAltI = 279;
inline constexpr int kAltEnter = 284;
inline constexpr int kAltX = 301;
inline constexpr int kAltUp = 408;
inline constexpr int kAltLeft = 411;
inline constexpr int kAltRight = 413;
inline constexpr int kAltDown = 416;
inline constexpr int kAltIns = 418;

// Not a key: what a wait that asked for it (Console::WantResizeKey) reads
// when the window changed its size. Outside every key's range.
inline constexpr int kResized = 0x10000;

// Alt + a Latin letter or digit, by the scan code of its key; 0 if none.
int AltOf(char c);

}  // namespace velt::key
