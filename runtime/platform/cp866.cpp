/*
 * Converts text between CP866 bytes and UTF-8 and maps the case of CP866 letters. On the way out,
 * kCp866ToUnicode gives the code point of a byte and AppendUtf8 encodes it; on the way in,
 * Utf8ToCp866 decodes a code point and UnicodeToCp866 finds its byte in kReverse. Both tables are
 * const and filled from the constexpr kTable, so neither relies on the other being built first.
 */
#include "runtime/platform/cp866.h"

namespace velt {

const std::array<char32_t, 256> kCp866ToUnicode = [] {
  std::array<char32_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = cp866_detail::kTable[i];
  return t;
}();

namespace {

// Dense reverse map for the code points that occur (all below U+2670).
struct ReverseMap {
  std::array<int16_t, 0x2670> map;
  ReverseMap() {
    map.fill(-1);
    for (int i = 0; i < 256; ++i) {
      char32_t cp = cp866_detail::kTable[i];
      // The lowest byte wins when a code point occurs twice. kTable has a space at both 0 and
      // 0x20, so this loop leaves U+0020 at byte 0; the assignment to map[0x20] below corrects
      // that and has to come after the loop.
      if (cp < map.size() && map[cp] < 0) map[cp] = static_cast<int16_t>(i);
    }
    for (int i = 0; i < 0x20; ++i) map[i] = static_cast<int16_t>(i);  // controls as themselves
    map[0x7F] = 0x7F;
    map[0x20] = 0x20;
  }
};
const ReverseMap kReverse;

}  // namespace

int UnicodeToCp866(char32_t cp) {
  if (cp < kReverse.map.size()) return kReverse.map[cp];
  return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp866ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (unsigned char c : s) {
    // Text files keep their control characters (line breaks, form feeds).
    if (c < 0x20 || c == 0x7F) out += static_cast<char>(c);
    else AppendUtf8(out, kCp866ToUnicode[c]);
  }
  return out;
}

std::string Utf8ToCp866(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    if (b < 0x80) { cp = b; extra = 0; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; }
    else { ++i; continue; }  // stray continuation byte
    ++i;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++i) {
      // On a broken sequence i stays at the byte that did not fit, which the outer loop then reads
      // as a new lead byte: D0 41 loses the D0 but still yields "A".
      if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    if (!ok) continue;
    int c = UnicodeToCp866(cp);
    if (c >= 0) out += static_cast<char>(c);
  }
  return out;
}

unsigned char Cp866Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xA0 && c <= 0xAF) return c - 0x20;  // а..п -> А..П
  // The lower-case Cyrillic letters lie in two runs with box drawing between them, hence two
  // offsets: 0xE0 becomes 0x90, while 0xA0 becomes 0x80.
  if (c >= 0xE0 && c <= 0xEF) return c - 0x50;  // р..я -> Р..Я
  if (c == 0xF1 || c == 0xF3 || c == 0xF5 || c == 0xF7) return c - 1;  // ё є ї ў
  return c;
}

unsigned char Cp866LetterKey(unsigned char c) {
  // Folding case first lets the table hold capitals only: "p" becomes "P", index 8 in kLatin, and
  // so 0x90. The two arrays are parallel and must keep the same order.
  c = Cp866Upper(c);
  // A B C E H K M O P T X and their Cyrillic twins.
  static constexpr char kLatin[] = "ABCEHKMOPTX";
  static constexpr unsigned char kCyrillic[] = {0x80, 0x82, 0x91, 0x85, 0x8D, 0x8A,
                                                0x8C, 0x8E, 0x90, 0x92, 0x95};
  for (int i = 0; kLatin[i]; ++i)
    if (c == static_cast<unsigned char>(kLatin[i])) return kCyrillic[i];
  return c;
}

unsigned char Cp866Lower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0x80 && c <= 0x8F) return c + 0x20;
  if (c >= 0x90 && c <= 0x9F) return c + 0x50;
  if (c == 0xF0 || c == 0xF2 || c == 0xF4 || c == 0xF6) return c + 1;
  return c;
}

std::string Cp866Upper(std::string_view s) {
  std::string out(s);
  for (auto& ch : out) ch = static_cast<char>(Cp866Upper(static_cast<unsigned char>(ch)));
  return out;
}

std::string Cp866Lower(std::string_view s) {
  std::string out(s);
  for (auto& ch : out) ch = static_cast<char>(Cp866Lower(static_cast<unsigned char>(ch)));
  return out;
}

bool Cp866IsAlpha(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xAF) ||
         (c >= 0xE0 && c <= 0xF7);
}

}  // namespace velt
