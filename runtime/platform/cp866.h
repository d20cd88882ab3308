// CP866 is the character set of everything inside the program: one byte is one
// character. UTF-8 appears only at the edges (source literals, terminal, exported
// files); this header holds the one conversion table and the compile-time literal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velt {

// Unicode code point shown for each CP866 byte. Bytes 1..31 and 127 map to the
// glyphs a PC text screen shows for them (16 is U+25BA, the journal mark).
extern const std::array<char32_t, 256> kCp866ToUnicode;

namespace cp866_detail {

inline constexpr char32_t kTable[256] = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',
    // 0x80..0xAF: А..Я, а..п
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',
    U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',
    U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',
    // 0xB0..0xDF: shades and box drawing
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0..0xEF: р..я
    U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',
    // 0xF0..0xFF
    U'Ё', U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў', U'\u00B0', U'\u2219', U'\u00B7', U'\u221A',
    U'\u2116', U'\u00A4', U'\u25A0', U'\u00A0'};

// Reverse look-up; -1 when the code point has no CP866 byte. Control bytes
// 0..31 map to themselves (so "\n" and "\x1A" in literals survive).
// The PC glyphs of the control range ("►" is 16) are found too, after the
// upper half, so that "►"_cp is the byte 16.
constexpr int FromUnicode(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int i = 0x80; i < 256; ++i)
    if (kTable[i] == cp) return i;
  for (int i = 1; i < 0x20; ++i)
    if (kTable[i] == cp) return i;
  if (cp == kTable[0x7F]) return 0x7F;
  return -1;
}

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  constexpr Utf8Literal(const char (&in)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = in[i];
  }
};

template <std::size_t N>
struct Cp866Array {
  char bytes[N]{};
  std::size_t size = 0;
};

template <Utf8Literal L>
constexpr auto Convert() {
  constexpr std::size_t n = sizeof(L.bytes);
  Cp866Array<n> out{};
  std::size_t i = 0;
  while (i + 1 < n) {  // last byte is the terminating NUL
    auto b = static_cast<unsigned char>(L.bytes[i]);
    char32_t cp = 0;
    int extra = 0;
    if (b < 0x80) { cp = b; extra = 0; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; }
    else { cp = b & 0x07; extra = 3; }
    ++i;
    for (int k = 0; k < extra; ++k, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(L.bytes[i]) & 0x3F);
    int c = FromUnicode(cp);
    if (c < 0) throw "character without a CP866 code in a _cp literal";
    out.bytes[out.size++] = static_cast<char>(c);
  }
  return out;
}

template <Utf8Literal L>
inline constexpr auto kLiteral = Convert<L>();

}  // namespace cp866_detail

// "Привет"_cp is the CP866 text of a UTF-8 source literal, converted at compile
// time. The view points at static storage.
template <cp866_detail::Utf8Literal L>
constexpr std::string_view operator""_cp() {
  return std::string_view(cp866_detail::kLiteral<L>.bytes, cp866_detail::kLiteral<L>.size);
}

// Run-time conversions, for the edges only.
std::string Cp866ToUtf8(std::string_view cp866);
// Characters without a CP866 code are dropped.
std::string Utf8ToCp866(std::string_view utf8);
// CP866 byte of a code point, or -1.
int UnicodeToCp866(char32_t cp);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// Case mapping of CP866 letters (Latin and Cyrillic, Ё/ё included).
unsigned char Cp866Upper(unsigned char c);
// The letter a typed key stands for when it chooses an entry by its first
// letter: upper case, and a Latin letter that looks like a Cyrillic one (the
// Latin H of "HОЯБРЬ", the Latin p of "Пpоводки") as that Cyrillic letter,
// so that either keyboard layout finds the entry.
unsigned char Cp866LetterKey(unsigned char c);
unsigned char Cp866Lower(unsigned char c);
std::string Cp866Upper(std::string_view s);
std::string Cp866Lower(std::string_view s);
bool Cp866IsAlpha(unsigned char c);

}  // namespace velt
