// Terminal input as the program's key codes: the ncurses function-key codes,
// Alt combinations (Esc followed by a character) and typed characters.
// Pure functions, so the mapping is tested without a terminal.
#pragma once

#include <optional>

namespace velt {

// A key code of ncurses (KEY_UP, KEY_F(5), ...): the program's code, or
// nothing for keys it does not know. Shift forms count as the plain keys;
// F13-F24 are Shift-F1..F12, F25-F36 Ctrl-, F49-F60 Alt- (xterm numbering).
std::optional<int> CursesKeyCode(int curses_key);

// The key of an extended terminfo capability name such as "kUP5" (Ctrl-Up)
// or "kLFT3" (Alt-Left); nothing if the program has no code for it.
std::optional<int> ExtendedKeyCode(const char* cap_name);

// A typed character (a Unicode code point from the UTF-8 input): its CP866
// code, the control codes as they are (Ctrl-letters, Tab, Enter), DEL as
// Backspace; nothing for a character without a CP866 code.
std::optional<int> CharKeyCode(char32_t ch);

// Esc followed at once by `ch`: Alt+key by the key's scan code (Latin letters,
// digits, and the Cyrillic letters of the standard layout on the same keys),
// Alt-Enter, Alt-Backspace ...; nothing when the pair is no Alt key.
std::optional<int> AltKeyCode(char32_t ch);

}  // namespace velt
