// A numeric field's text in whole units of its last decimal, read from the
// right as numbers are written there: the totals' fast path past the general
// parse of the table engine.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace velt {

// `raw` (right-aligned, blanks before, an optional sign, at most `decimals`
// decimals, at most 15 digits counting the decimals filled in) in units of
// 10^-decimals: exactly the field's value as the engine reads it, times
// 10^decimals. False for any other text (left-aligned, blank, stars, too many
// digits or decimals, not a number), which the caller reads the general way.
inline bool AmountUnits(std::string_view raw, int decimals, int64_t* out) {
  const char* const b = raw.data();
  const char* p = b + raw.size();
  int64_t v = 0, place = 1;
  int digits = 0, frac = -1;
  for (; p > b; --p) {
    const char c = p[-1];
    if (c >= '0' && c <= '9') {
      if (++digits > 15) return false;
      v += (c - '0') * place;
      place *= 10;
    } else if (c == '.' && frac < 0) {
      frac = digits;
    } else {
      break;
    }
  }
  if (frac < 0) frac = 0;
  if (digits == 0 || frac > decimals || digits + decimals - frac > 15) return false;
  for (int i = frac; i < decimals; ++i) v *= 10;
  bool neg = false;
  if (p > b && (p[-1] == '-' || p[-1] == '+')) neg = *--p == '-';
  for (; p - b >= 8; p -= 8) {
    uint64_t w;
    std::memcpy(&w, p - 8, 8);
    if (w != 0x2020202020202020ull) return false;
  }
  for (; p > b; --p)
    if (p[-1] != ' ') return false;
  *out = neg ? -v : v;
  return true;
}

}  // namespace velt
