// Terminal keys as the program's key codes: the named keys with their
// modifiers, the capabilities of a terminal description, Alt combinations
// (Esc followed by a character) and typed characters. Pure functions, so the
// mapping is tested without a terminal.
#pragma once

#include <optional>
#include <string_view>

namespace velt {

// The keys that have a name rather than a character.
enum class NamedKey { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel };

// Modifier bits as xterm counts them (its parameter less one).
inline constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

// A named key with modifiers: Ctrl and Alt forms have codes of their own
// (Ctrl-Left 26, Alt-Up 408 ...); Shift counts as the plain key; Meta as Alt.
// Nothing for a combination without a code.
std::optional<int> NamedKeyCode(NamedKey k, int mods);
// F1..F12 with modifiers: Shift, Ctrl and Alt each have their group.
std::optional<int> FunctionKeyCode(int n, int mods);

// The key of a terminal-description capability ("khome", "kf5", "kUP5"
// for Ctrl-Up, "kLFT3" for Alt-Left ...), nothing if the program has no code
// for it. kf13-kf24 are Shift-F1..F12, kf25-kf36 Ctrl-, kf49-kf60 Alt-.
std::optional<int> DescribedKeyCode(std::string_view cap);

// A typed character (a Unicode code point from the UTF-8 input): its CP866
// code, the control codes as they are (Ctrl-letters, Tab, Enter), DEL as
// Backspace; nothing for a character without a CP866 code.
std::optional<int> CharKeyCode(char32_t ch);

// Esc followed at once by `ch`: Alt+key by the key's scan code (Latin letters,
// digits, and the Cyrillic letters of the standard layout on the same keys),
// Alt-Enter, Alt-Backspace ...; nothing when the pair is no Alt key.
std::optional<int> AltKeyCode(char32_t ch);

}  // namespace velt
