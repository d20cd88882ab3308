// Numbers written into N fields without a temporary string: the bytes, the
// fit and the error of every write are those of the string formatter the
// field writes went through before (kept here as the reference), on a table
// of hard cases and on random values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/table/field_codec.h"
#include "runtime/table/table_messages.h"
#include "runtime/value/number_rules.h"

namespace velt::testing {
namespace {

constexpr double kP10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The string formatter as it was: digits gathered backwards, reversed, padded.
std::string ReferenceFormat(double x, int width, int decimals) {
  if (width <= 0) return std::string();
  if (decimals < 0) decimals = 0;
  if (std::isnan(x) || std::isinf(x)) return std::string(width, '*');
  double r = RoundHalfAway(x, decimals);
  if (r == 0) r = 0;
  char buf[512];
  int n;
  double scaled = decimals <= 15 ? r * kP10[decimals] : 1e300;
  if (std::fabs(scaled) < 1125899906842624.0) {
    long long k = std::llround(scaled);
    unsigned long long u = k < 0 ? static_cast<unsigned long long>(-k) : static_cast<unsigned long long>(k);
    char tmp[40];
    int t = 0;
    for (int i = 0; i < decimals; ++i, u /= 10) tmp[t++] = static_cast<char>('0' + u % 10);
    if (decimals > 0) tmp[t++] = '.';
    do {
      tmp[t++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (k < 0) tmp[t++] = '-';
    for (n = 0; n < t; ++n) buf[n] = tmp[t - 1 - n];
  } else {
    n = std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
  }
  if (n < 0 || n > width || n >= static_cast<int>(sizeof buf)) return std::string(width, '*');
  std::string out(width - n, ' ');
  out.append(buf, n);
  return out;
}

// The reference error text of a number that does not fit its field.
std::string ReferenceWidthError(double x, const FieldDesc& f) {
  std::string s = ReferenceFormat(x, 20, f.decimals);
  s.erase(0, s.find_first_not_of(' '));
  return std::string(table_msg::kDataWidth) + s + std::string(table_msg::kNoFit) + f.name;
}

// One value through the string formatter, the direct one and a field write,
// each against the reference. Returns false at the first difference.
bool SameEverywhere(double x, int width, int decimals) {
  const std::string want = ReferenceFormat(x, width, decimals);
  const bool fits = width <= 0 || want[0] != '*';
  EXPECT_EQ(FormatNumber(x, width, decimals), want) << x << " " << width << "," << decimals;
  std::vector<char> out(static_cast<std::size_t>(width > 0 ? width : 0) + 2, '#');
  EXPECT_EQ(FormatNumberInto(x, width, decimals, out.data() + 1), fits) << x;
  EXPECT_EQ(std::string(out.data() + 1, out.size() - 2), want) << x << " " << width << "," << decimals;
  EXPECT_EQ(out.front(), '#');
  EXPECT_EQ(out.back(), '#');
  if (width >= 1 && width <= 32 && decimals >= 0) {
    FieldDesc f{"AMOUNT", FieldType::kNumeric, width, decimals};
    std::string rec(static_cast<std::size_t>(width), 'x');
    Status s = EncodeField(f, Value::Num(x, width, decimals), rec.data(), "t.dbf");
    if (fits) {
      EXPECT_TRUE(s.ok()) << x;
      EXPECT_EQ(rec, want);
    } else {
      EXPECT_EQ(s.info().gen_code, gen::kDataWidth) << x;
      EXPECT_EQ(s.info().description, ReferenceWidthError(x, f));
      EXPECT_EQ(rec, std::string(static_cast<std::size_t>(width), 'x')) << "refused value left bytes";
    }
  }
  return !::testing::Test::HasFailure();
}

TEST(FieldWrite, HardCasesMatchTheStringFormatter) {
  std::vector<double> xs = {0.0, -0.0, 1, -1, 9, 10, 99, 100, -99, -100, 123456.789, -123456.789,
                            1e15, -1e15, 1e16, 1e19, 1e20, -1e20, 1e21, 1e300, -1e300,
                            1125899906842623.0, 1125899906842624.0, 1125899906842625.0,
                            4503599627370495.5, 9007199254740993.0, 5e-324, -5e-324, 1e-16, -1e-16,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
  // Halves in every decimal, at several magnitudes, both signs, and their neighbours.
  for (int d = 0; d <= 15; ++d)
    for (double whole : {0.0, 1.0, 2.0, 12.0, 999.0, 12345.0, 99999999.0}) {
      double half = (whole * kP10[d] + 0.5) / kP10[d];
      for (double v : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300), whole + 0.005,
                       whole + 0.015, whole + 0.045, whole + 0.995})
        for (double sign : {1.0, -1.0}) xs.push_back(sign * v);
    }
  for (double x : xs)
    for (int w = 0; w <= 20; ++w)
      for (int d = -1; d <= 17; ++d)
        if (!SameEverywhere(x, w, d)) return;
  for (double x : xs)
    for (int w : {32, 64, 65, 100, 400})
      for (int d : {0, 2, 15, 20, 40})
        if (!SameEverywhere(x, w, d)) return;
}

TEST(FieldWrite, RandomValuesMatchTheStringFormatter) {
  std::mt19937_64 rng(20261224);
  std::uniform_int_distribution<int> width(1, 20), decimals(0, 15), magnitude(-18, 22), kind(0, 3);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    double x;
    const int w = width(rng), d = decimals(rng);
    switch (kind(rng)) {
      case 0:  // any magnitude
        x = unit(rng) * std::pow(10.0, magnitude(rng));
        break;
      case 1:  // exactly on a half of the last decimal
        x = (std::floor(unit(rng) * 1e6) + 0.5) / kP10[d];
        break;
      case 2:  // money-like amounts
        x = std::round(unit(rng) * 1e9) / 100;
        break;
      default:  // right at the edge of the field's width
        x = unit(rng) * std::pow(10.0, std::max(0, w - d - 1));
        break;
    }
    if (!SameEverywhere(x, w, d)) return;
  }
}

TEST(FieldWrite, WrongTypeIsRefusedBeforeFormatting) {
  FieldDesc f{"AMOUNT", FieldType::kNumeric, 10, 2};
  std::string rec(10, 'x');
  EXPECT_EQ(EncodeField(f, Value::Char("12"), rec.data(), "t.dbf").info().gen_code, gen::kDataType);
  EXPECT_EQ(rec, std::string(10, 'x'));
}

}  // namespace
}  // namespace velt::testing
