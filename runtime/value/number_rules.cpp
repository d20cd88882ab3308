#include "runtime/value/number_rules.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velt {

int DefaultWidth(double x, int decimals) {
  int whole = kDefaultNumberWidth;
  double a = std::fabs(x);
  if (a >= 1e9 && std::isfinite(a)) {
    // Widen for big whole parts: digits plus a sign.
    int digits = static_cast<int>(std::floor(std::log10(a))) + 1;
    if (digits + 1 > whole) whole = digits + 1;
  }
  return decimals > 0 ? whole + 1 + decimals : whole;
}

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// "00" to "99", two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

// floor() without the library call the target's baseline instructions
// need for it: below 2^52 in magnitude a truncation through a whole number
// is exact, and a step down for a negative fraction gives the floor. Other
// values (fractionless already, infinities, NaN) take floor() itself.
namespace {
double Floor(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return std::floor(v);
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t > v ? t - 1 : t;
}
}  // namespace

double RoundHalfAway(double x, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 15) return x;
  double p = kPow10[decimals];
  double y = x * p;
  // Nudge by a few ulps so that 1.005 (stored as 1.00499..) rounds up. Where
  // a few ulps approach a unit (16 digits and more) there is no such noise to
  // remove, and the nudge would change the digits.
  double nudge = std::fabs(y) * 4 * 2.220446049250313e-16;
  if (nudge > 1e-3) nudge = 0;
  double r = x >= 0 ? Floor(y + 0.5 + nudge) : -Floor(-y + 0.5 + nudge);
  return r / p;
}

bool FormatNumberInto(double x, int width, int decimals, char* out) {
  if (width <= 0) return true;
  const std::size_t w = static_cast<std::size_t>(width);
  if (decimals < 0) decimals = 0;
  if (std::isnan(x) || std::isinf(x)) {
    std::memset(out, '*', w);
    return false;
  }
  double r = RoundHalfAway(x, decimals);
  if (r == 0) r = 0;  // no "-0"
  double scaled = decimals <= 15 ? r * kPow10[decimals] : 1e300;
  const char* digits;
  std::size_t n;
  char tmp[40];
  char buf[512];
  if (std::fabs(scaled) < 1125899906842624.0) {
    // Below 2^50 the rounded value is an exact count of its last decimal, and
    // its digits are what printf("%.*f") gives; this is the hot path of keys
    // and field writes. The digits are laid down from the right.
    long long k = std::llround(scaled);
    unsigned long long u = k < 0 ? static_cast<unsigned long long>(-k) : static_cast<unsigned long long>(k);
    char* const e = tmp + sizeof tmp;
    char* p = e;
    int i = 0;
    for (; i + 1 < decimals; i += 2, u /= 100) {
      p -= 2;
      std::memcpy(p, kDigitPairs + 2 * (u % 100), 2);
    }
    if (i < decimals) {
      *--p = static_cast<char>('0' + u % 10);
      u /= 10;
    }
    if (decimals > 0) *--p = '.';
    for (; u >= 100; u /= 100) {
      p -= 2;
      std::memcpy(p, kDigitPairs + 2 * (u % 100), 2);
    }
    if (u >= 10) {
      p -= 2;
      std::memcpy(p, kDigitPairs + 2 * u, 2);
    } else {
      *--p = static_cast<char>('0' + u);
    }
    if (k < 0) *--p = '-';
    digits = p;
    n = static_cast<std::size_t>(e - p);
  } else {
    int m = std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
    if (m < 0 || m >= static_cast<int>(sizeof buf)) {
      std::memset(out, '*', w);
      return false;
    }
    digits = buf;
    n = static_cast<std::size_t>(m);
  }
  if (n > w) {
    std::memset(out, '*', w);
    return false;
  }
  std::memset(out, ' ', w - n);
  std::memcpy(out + (w - n), digits, n);
  return true;
}

std::string FormatNumber(double x, int width, int decimals) {
  if (width <= 0) return std::string();
  std::string out(static_cast<std::size_t>(width), ' ');
  FormatNumberInto(x, width, decimals, out.data());
  return out;
}

bool NumberFits(double x, int width, int decimals) {
  std::string s = FormatNumber(x, width, decimals);
  return s.empty() || s[0] != '*' || width == 0;
}

double ParseNumberPrefix(std::string_view s, int* decimals) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    neg = s[i] == '-';
    ++i;
  }
  double v = 0;
  int dec = 0;
  bool point = false;
  // Whole part and fraction digits are gathered as text so the result is the
  // nearest double, not an accumulation of rounding errors.
  std::string digits;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      digits += c;
      if (point) ++dec;
    } else if (c == '.' && !point) {
      point = true;
      digits += '.';
    } else {
      break;
    }
  }
  if (!digits.empty() && digits != ".") v = std::strtod(digits.c_str(), nullptr);
  if (decimals) *decimals = dec;
  return neg ? -v : v;
}

}  // namespace velt
