// Field bytes in a record and the values they stand for (docs/formats/dbf.md):
// C blank-padded text, N right-aligned number text, D YYYYMMDD, L one letter,
// M the memo block number as right-aligned digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/table/work_areas.h"
#include "runtime/value/error_info.h"
#include "runtime/value/value.h"

namespace velt {

enum class NumParse { kOk, kBlankOrStars, kBad };

// Numeric text of an N field. Blanks and a field of stars (another program's
// overflow mark) read as 0 with kBlankOrStars; other non-numeric text is kBad
// (value 0). Exact: the digits are gathered as an integer and scaled once.
// Every spelling is read here; ParseNumericField below takes the common one
// inline and gives the same double for it.
NumParse ParseNumericFieldGeneral(std::string_view raw, double* out);

// The spelling this engine writes (leading blanks, an optional '-', at most
// 19 digits with an optional point, up to the end of the field), read
// inline: the inner loop of every scan and filter. False for anything else
// (*out untouched), which the general reading then decides.
inline constexpr double kFieldScale[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                         1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                         1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
inline bool ParsePlainNumber(const char* p, const char* e, double* out) {
  while (p < e && *p == ' ') ++p;
  if (p == e) return false;
  const bool neg = *p == '-';
  p += neg;
  const char* const digits = p;
  uint64_t mant = 0;
  unsigned c;
  while (p < e && (c = static_cast<unsigned>(*p - '0')) < 10) {
    mant = mant * 10 + c;
    ++p;
  }
  long whole = p - digits, frac = 0;
  if (p < e && *p == '.') {
    const char* const f = ++p;
    while (p < e && (c = static_cast<unsigned>(*p - '0')) < 10) {
      mant = mant * 10 + c;
      ++p;
    }
    frac = p - f;
  }
  if (p != e || whole + frac == 0 || whole + frac > 19) return false;
  // The same integer and the same one division as the general reading, so
  // the same double to the last bit.
  double v = static_cast<double>(mant);
  if (frac > 0) v /= kFieldScale[frac];
  *out = neg ? -v : v;
  return true;
}

inline NumParse ParseNumericField(std::string_view raw, double* out) {
  if (ParsePlainNumber(raw.data(), raw.data() + raw.size(), out)) return NumParse::kOk;
  return ParseNumericFieldGeneral(raw, out);
}

bool ParseLogicalField(std::string_view raw);
Date ParseDateField(std::string_view raw);
// Memo block number; 0 for blanks. False for text that is not a number.
bool ParseMemoBlock(std::string_view raw, uint32_t* block);

// Writes the bytes of `v` for field `f` into `out` (f.width bytes). Memo
// fields are not handled here (the caller stores the text first). Errors:
// gen::kDataType for a value of the wrong type, gen::kDataWidth for a number
// that does not fit; `out` is untouched then.
Status EncodeField(const FieldDesc& f, const Value& v, char* out, const std::string& file);

// Empty value of a field's type (what a blank record reads as).
Value EmptyValue(const FieldDesc& f);

}  // namespace velt
