#include "runtime/table/field_bytes_key.h"

#include <cstddef>

namespace velt {
namespace {

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

}  // namespace

bool StrOfRawIsRaw(std::string_view raw, int decimals) {
  // str() right-aligns the digits with blanks, prints exactly `decimals`
  // fraction digits, one whole digit at least, no leading zeros, no "+" and
  // no "-0". Up to 15 digits the field's number and its text are one to one.
  // Read by pointer: this is asked of every key field of every record added.
  const char* p = raw.data();
  const char* const e = p + raw.size();
  while (p != e && *p == ' ') ++p;
  if (p == e) return false;
  const bool neg = *p == '-';
  if (neg) ++p;
  const char* const whole_at = p;
  while (p != e && IsDigit(*p)) ++p;
  const std::size_t whole = static_cast<std::size_t>(p - whole_at);
  if (whole == 0 || (whole > 1 && *whole_at == '0')) return false;
  bool nonzero = *whole_at != '0';
  if (decimals > 0) {
    if (p == e || *p != '.') return false;
    ++p;
    const char* const frac_at = p;
    while (p != e && IsDigit(*p)) {
      nonzero = nonzero || *p != '0';
      ++p;
    }
    if (p - frac_at != decimals) return false;
  }
  if (p != e) return false;
  if (neg && !nonzero) return false;
  return whole + static_cast<std::size_t>(decimals) <= 15;
}

}  // namespace velt
