#include "runtime/table/field_bytes_key.h"

#include <cstddef>

namespace velt {

bool StrOfRawIsRaw(std::string_view raw, int decimals) {
  // str() right-aligns the digits with blanks, prints exactly `decimals`
  // fraction digits, one whole digit at least, no leading zeros, no "+" and
  // no "-0". Up to 15 digits the field's number and its text are one to one.
  std::size_t i = 0;
  const std::size_t e = raw.size();
  while (i < e && raw[i] == ' ') ++i;
  if (i == e) return false;
  const bool neg = raw[i] == '-';
  if (neg) ++i;
  const std::size_t whole_at = i;
  while (i < e && raw[i] >= '0' && raw[i] <= '9') ++i;
  const std::size_t whole = i - whole_at;
  if (whole == 0 || (whole > 1 && raw[whole_at] == '0')) return false;
  bool nonzero = raw[whole_at] != '0';
  if (decimals > 0) {
    if (i == e || raw[i] != '.') return false;
    ++i;
    const std::size_t frac_at = i;
    while (i < e && raw[i] >= '0' && raw[i] <= '9') {
      nonzero = nonzero || raw[i] != '0';
      ++i;
    }
    if (i - frac_at != static_cast<std::size_t>(decimals)) return false;
  }
  if (i != e) return false;
  if (neg && !nonzero) return false;
  return whole + static_cast<std::size_t>(decimals) <= 15;
}

}  // namespace velt
