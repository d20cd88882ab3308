#include "runtime/console/key_codes.h"

#include <cctype>

namespace velt::key {

int AltOf(char c) {
  // Scan codes of the letter keys, row by row of the keyboard.
  static constexpr char kRows[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
  int u = std::toupper(static_cast<unsigned char>(c));
  if (u >= '1' && u <= '9') return kAltBase + 120 + (u - '1');
  if (u == '0') return kAltBase + 129;
  if (u < 'A' || u > 'Z') return 0;
  for (int i = 0; i < static_cast<int>(sizeof(kRows)); ++i)
    if (kRows[i] == u) return kAltBase + 16 + i;
  return 0;
}

}  // namespace velt::key
