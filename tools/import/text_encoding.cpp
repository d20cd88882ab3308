/*
 * Decides which character set a file is in and converts its text to CP866. Detection looks for
 * signatures first, then scores the bytes from 0x80 up against each set. Conversion goes character
 * by character through a Unicode code point, except for CP866 input, and stops at the first
 * character that cannot be stored, giving its position and the reason.
 */
#include "tools/import/text_encoding.h"

#include <cstdio>

#include "runtime/platform/cp866.h"

namespace velt::tools {
namespace {

// Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF are А..я in order. 0x98 has no
// character.
constexpr char32_t k1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0,      0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// The upper range is computed: 0xC1 gives 0x0410 + 1 = 0x0411. A result of 0 for a byte from 0x80
// up means there is no character, which ToCp866 reports.
char32_t From1251(unsigned char b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410 + (b - 0xC0);
  return k1251High[b - 0x80];
}

// Letters and the punctuation a Russian spreadsheet writes, per set.
bool Plausible866(unsigned char b) {
  // DetectEncoding asks only about bytes from 0x80 up; each hit adds one to this set's score.
  return b <= 0xAF || (b >= 0xE0 && b <= 0xF1) || b == 0xF8 || b == 0xFC || b == 0xFF;
}
bool Plausible1251(unsigned char b) {
  if (b >= 0xC0) return true;
  switch (b) {
    case 0xA8: case 0xB8: case 0xA0: case 0xAB: case 0xBB: case 0x96: case 0x97:
    case 0xB9: case 0x85: case 0x93: case 0x94: case 0x84: case 0x91: case 0x92: case 0xB0:
      return true;
    default:
      return false;
  }
}

// Length of the valid UTF-8 sequence at s[i] (1 for ASCII), 0 when invalid.
std::size_t Utf8Length(std::string_view s, std::size_t i, char32_t* cp) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return *cp = c, 1;
  std::size_t n = 0;
  char32_t v = 0, min = 0;
  if (c >= 0xC2 && c <= 0xDF) n = 2, v = c & 0x1F, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, v = c & 0x0F, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, v = c & 0x07, min = 0x10000;
  else return 0;
  // A sequence cut off by the end of the text is invalid, and this test also keeps the loop below
  // within bounds.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t >> 6) != 2) return 0;
    // Each following byte adds six bits: D0 90 starts as 0x10 and becomes 0x410.
    v = (v << 6) | (t & 0x3F);
  }
  // Refuses overlong forms, surrogates and values above the Unicode range. E0 80 80 decodes to 0,
  // below the minimum of 0x800 for three bytes.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

// Characters of Russian text and its punctuation. Single-byte Cyrillic
// forms a valid UTF-8 sequence now and then by chance, but one that stands
// for a character of some other script (Braille, CJK, ...).
bool LikelyInText(char32_t cp) {
  // E2 A0 80 is valid UTF-8 for U+2800, but falls outside these ranges, so DetectEncoding scores
  // its bytes singly instead of as UTF-8.
  return cp < 0x0800 || (cp >= 0x2000 && cp <= 0x206F) || (cp >= 0x20A0 && cp <= 0x20CF) ||
         (cp >= 0x2100 && cp <= 0x214F) || cp == 0xFEFF;
}

std::string CodePoint(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// The CP866 text of a character, with the typographic ones that CP866 lacks
// as their plain forms. False when there is none.
bool Append866(char32_t cp, std::string* out) {
  // Handled before the general conversion, so these characters get their plain forms. One
  // character may add three bytes, or none and still succeed.
  switch (cp) {
    case 0x00AB: case 0x00BB: case 0x201C: case 0x201D: case 0x201E:
      *out += '"';
      return true;
    case 0x2018: case 0x2019: case 0x201A:
      *out += '\'';
      return true;
    case 0x2013: case 0x2014:
      *out += '-';
      return true;
    case 0x2026:
      *out += "...";
      return true;
    case 0x2022:
      *out += '\xF9';
      return true;
    case 0x00AD:  // the soft hyphen is not seen
      return true;
    case 0x2009: case 0x202F:  // thin spaces that group digits
      *out += ' ';
      return true;
    default:
      break;
  }
  const int b = UnicodeToCp866(cp);
  // The PC glyphs of control bytes stand on the screen only, never in data.
  if (b < 0 || (b < 0x20 && cp >= 0x80) || b == 0x7F) return false;
  *out += static_cast<char>(b);
  return true;
}

// Tab, line feed and carriage return are allowed because CSV text needs them.
bool Control(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F; }

std::string ControlWhy(unsigned char c) {
  return (c == 0 ? std::string("нулевой байт (NUL)") : "управляющий символ с кодом " + std::to_string(c)) +
         "; удалите его из ячейки";
}

}  // namespace

const char* EncodingName(Encoding e) {
  switch (e) {
    case Encoding::kUtf8: return "UTF-8";
    case Encoding::kWindows1251: return "Windows-1251";
    case Encoding::kCp866: return "CP866";
  }
  return "?";
}

bool ParseEncodingName(std::string_view name, Encoding* out) {
  std::string n;
  // The cast matters: tolower is undefined for a negative char. For an unknown name, out is left
  // unchanged.
  for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n == "utf-8" || n == "utf8") return *out = Encoding::kUtf8, true;
  if (n == "windows-1251" || n == "cp1251" || n == "1251") return *out = Encoding::kWindows1251, true;
  if (n == "cp866" || n == "866" || n == "dos" || n == "ibm866") return *out = Encoding::kCp866, true;
  return false;
}

EncodingGuess DetectEncoding(std::string_view bytes) {
  EncodingGuess g;
  // The mark settles the matter without a look at the rest; the caller skips its 3 bytes.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    g.bom = 3;
    return g;
  }
  if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4) ||
      bytes.substr(0, 4) == std::string_view("\xD0\xCF\x11\xE0", 4)) {
    g.ok = false;
    g.workbook = true;
    g.why = "это книга электронной таблицы (xlsx, ods или xls), а не текст CSV";
    return g;
  }
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    g.ok = false;
    g.why = "файл в кодировке UTF-16 (\"Юникод\")";
    return g;
  }
  // high counts the bytes from 0x80 up. Bytes inside UTF-8 sequences are scored for the
  // single-byte sets too, so the totals can be compared.
  std::size_t high = 0, in_utf8 = 0, fit866 = 0, fit1251 = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    if (std::size_t n = Utf8Length(bytes, i, &cp); n > 0 && LikelyInText(cp)) {
      high += n, in_utf8 += n;
      for (std::size_t k = 0; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(bytes[i + k]);
        fit866 += Plausible866(b), fit1251 += Plausible1251(b);
      }
      i += n;
      continue;
    }
    ++high, fit866 += Plausible866(c), fit1251 += Plausible1251(c);
    ++i;
  }
  // Plain ASCII, or more than half of the high bytes in likely sequences, keeps the default guess:
  // with 100 high bytes, 51 are enough and 50 are not. A few broken bytes therefore do not change
  // the verdict, and conversion later points at them.
  if (high == 0 || in_utf8 * 2 > high) return g;
  // A tie goes to Windows-1251.
  g.encoding = fit1251 >= fit866 ? Encoding::kWindows1251 : Encoding::kCp866;
  const std::size_t fit = g.encoding == Encoding::kWindows1251 ? fit1251 : fit866;
  // At least nine in ten high bytes must fit the chosen set: of 200, 180 pass and 179 are refused.
  if (fit * 10 < high * 9) {
    g.ok = false;
    g.why = "байты файла не похожи на русский текст ни в UTF-8, ни в Windows-1251, ни в CP866";
  }
  return g;
}

// On failure `at` is the offset in the input, not in the output, and out holds the text converted
// so far. On success at and why are not written.
bool ToCp866(std::string_view in, Encoding e, std::string* out, std::size_t* at, std::string* why) {
  out->clear();
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      // A permitted control character such as a tab is taken as the first of a run; the run then
      // extends over printable ASCII only.
      if (Control(c)) return *at = i, *why = ControlWhy(c), false;
      // A run of plain characters is taken at once.
      std::size_t j = i + 1;
      while (j < in.size() && static_cast<unsigned char>(in[j]) >= 0x20 && static_cast<unsigned char>(in[j]) < 0x7F) ++j;
      out->append(in.data() + i, j - i);
      i = j;
      continue;
    }
    char32_t cp = 0;
    std::size_t n = 1;
    switch (e) {
      // Already in the target set, so the byte is copied unchanged. The continue belongs to the
      // for loop and skips the conversion below the switch.
      case Encoding::kCp866:
        *out += static_cast<char>(c);
        ++i;
        continue;
      case Encoding::kWindows1251:
        cp = From1251(c);
        if (cp == 0) return *at = i, *why = "байт 0x98, которого нет в Windows-1251; сохраните файл как «CSV UTF-8» или укажите --encoding", false;
        break;
      case Encoding::kUtf8:
        n = Utf8Length(in, i, &cp);
        if (n == 0) return *at = i, *why = "неверная последовательность байтов UTF-8; сохраните файл как «CSV UTF-8» или укажите --encoding", false;
        break;
    }
    // The message shows both the character and its code point, as the character alone may be
    // invisible or unfamiliar.
    if (!Append866(cp, out)) {
      std::string shown;
      AppendUtf8(shown, cp);
      return *at = i, *why = "символ \"" + shown + "\" (" + CodePoint(cp) + ") нельзя сохранить: в кодировке программы (CP866) его нет; замените его буквой или знаком из русской кодировки", false;
    }
    i += n;
  }
  return true;
}

}  // namespace velt::tools
