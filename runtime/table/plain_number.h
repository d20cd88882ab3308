// The spelling of numbers this engine writes into N fields, read inline:
// leading blanks, an optional '-', at most 19 digits with an optional point,
// up to the end of the field. This is the inner loop of every scan, filter
// and sum, so it is kept out of the general reading (field_codec.h), which
// decides every other spelling; for this one both give the same double to
// the last bit (the same integer and the same one division).
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velt {

inline constexpr double kFieldScale[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                         1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                         1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// Byte by byte over [p, e). False for any other spelling (*out untouched),
// blanks included.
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
  double v = static_cast<double>(mant);
  if (frac > 0) v /= kFieldScale[frac];
  *out = neg ? -v : v;
  return true;
}

namespace plain_number {

// Eight digits of value 0..9, one a byte, the first the most significant.
inline uint64_t EightDigits(uint64_t x) {
  x = x * 10 + (x >> 8);
  return (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
          (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
         32;
}

// 16 zero bytes, then 16 of 0xFF: the 16 bytes from kLastBytes + n are a
// mask of the last n of 16 bytes.
alignas(16) inline constexpr unsigned char kLastBytes[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline bool IsPrefix(uint32_t bits) { return (bits & (bits + 1)) == 0; }

}  // namespace plain_number

// Whether a field at `offset` in its record, `width` bytes wide, is read
// by ParsePlainNumber16: the 16 bytes before its end are in the record, and
// it is wide enough for that to pay.
inline bool NumberReadsWide(uint32_t offset, uint32_t width) {
#if defined(__SSE2__)
  return width >= 5 && width <= 16 && offset + width >= 16;
#else
  (void)offset;
  (void)width;
  return false;
#endif
}

// The same over a field of `width` <= 16 bytes ending at `end`, when the 16
// bytes before `end` lie in the same record (NumberReadsWide): all 16 bytes
// are classified at once and the digits gathered without a loop. Bytes
// before the field count as blanks.
inline bool ParsePlainNumber16(const char* end, uint32_t width, double* out) {
#if defined(__SSE2__)
  using namespace plain_number;
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastBytes + width));
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
  x = _mm_or_si128(_mm_and_si128(keep, x), _mm_andnot_si128(keep, _mm_set1_epi8(' ')));
  const __m128i t = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t);
  // Bit i stands for byte i, the first byte of the 16 the most significant.
  const auto bits = [](__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); };
  const uint32_t dg = bits(is_digit);
  const uint32_t sp = bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
  const uint32_t mi = bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('-')));
  const uint32_t dt = bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('.')));
  // Blanks, then at most one '-', then digits with at most one point.
  if ((sp | mi | dt | dg) != 0xFFFF || dg == 0 || (mi & (mi - 1)) != 0 || (dt & (dt - 1)) != 0 ||
      !IsPrefix(sp) || !IsPrefix(sp | mi))
    return false;
  // The digits (anything else 0), with those before the point moved one
  // place on over it: the number's digits as one integer.
  __m128i digits = _mm_and_si128(t, is_digit);
  int frac = 0;
  if (dt != 0) {
    frac = 15 - std::countr_zero(dt);
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastBytes + frac));
    digits = _mm_or_si128(_mm_and_si128(after, digits),
                          _mm_andnot_si128(after, _mm_slli_si128(digits, 1)));
  }
  const auto hi = static_cast<uint64_t>(_mm_cvtsi128_si64(digits));
  const auto lo = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)));
  const uint64_t mant = EightDigits(hi) * 100000000ull + EightDigits(lo);
  double v = static_cast<double>(mant);
  if (frac > 0) v /= kFieldScale[frac];
  *out = mi != 0 ? -v : v;
  return true;
#else
  return ParsePlainNumber(end - width, end, out);
#endif
}

}  // namespace velt
