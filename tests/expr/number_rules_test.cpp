// The number text every conversion uses (str(), the journal, reports).
#include "runtime/value/number_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace velt {
namespace {

TEST(NumberRulesTest, FormatNumberCases) {
  struct Case {
    double x;
    int width, decimals;
    std::string want;
  };
  const std::vector<Case> cases = {
      {2, 10, 0, "         2"},
      {1.005, 6, 2, "  1.01"},  // binary noise does not round down
      {-1.005, 6, 2, " -1.01"},
      {2.5, 3, 0, "  3"},  // half away from zero
      {-2.5, 3, 0, " -3"},
      {-0.001, 6, 2, "  0.00"},  // no "-0"
      {0, 4, 0, "   0"},
      {0.5, 5, 2, " 0.50"},
      {12345, 4, 0, "****"},  // does not fit: stars of the width
      {-123, 4, 0, "-123"},
      {-1234, 4, 0, "****"},
      {1234.5, 10, 2, "   1234.50"},
      {1e17, 20, 0, "  100000000000000000"},  // past the fast path
      {123.456, 0, 2, ""},
      {NAN, 3, 0, "***"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.x, c.width, c.decimals), c.want) << c.x;
}

TEST(NumberRulesTest, FormatNumberAgreesWithPrintfOfTheRoundedValue) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mag(-8, 9);
  for (int i = 0; i < 20000; ++i) {
    double x = std::pow(10.0, mag(rng)) * (rng() % 2 ? 1 : -1);
    int d = static_cast<int>(rng() % 6);  // |x| * 10^d stays below 1e14
    char buf[512];
    double r = RoundHalfAway(x, d);
    if (r == 0) r = 0;
    std::snprintf(buf, sizeof buf, "%*.*f", 30, d, r);
    ASSERT_EQ(FormatNumber(x, 30, d), buf) << x << " " << d;
  }
}

// Where x * 10^d has 15-16 digits a few ulps are more than the digits can
// spare: no nudge may move such values (434732000000 with 4 decimals once
// came back as 434732000000.0004).
TEST(NumberRulesTest, RoundingLeavesLongValuesAlone) {
  struct Case {
    double x;
    int d;
    const char* text;  // FormatNumber(x, 20, d)
  };
  const Case cases[] = {
      {434732000000.0, 4, "   434732000000.0000"},
      {-434732000000.0, 4, "  -434732000000.0000"},
      {4503599627370495.0, 0, "    4503599627370495"},  // 2^52 - 1
      {112589990684.2624, 4, "   112589990684.2624"},   // just below 2^50 scaled
      {99999999999.99, 2, "      99999999999.99"},
      {1.005, 2, "                1.01"},  // the short values keep their nudge
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.x, 20, c.d), c.text) << c.x;
  EXPECT_EQ(RoundHalfAway(434732000000.0, 4), 434732000000.0);
  EXPECT_EQ(RoundHalfAway(4503599627370495.0, 0), 4503599627370495.0);
}

// Rounding to the last bit as the formula with the library's floor gives it,
// over amounts of both signs, halves, values past 2^52 and non-numbers.
TEST(NumberRulesTest, RoundingMatchesTheLibraryFloorToTheBit) {
  auto reference = [](double x, int d) {
    const double p = std::pow(10.0, d), y = x * p;
    double nudge = std::fabs(y) * 4 * 2.220446049250313e-16;
    if (nudge > 1e-3) nudge = 0;
    return (x >= 0 ? std::floor(y + 0.5 + nudge) : -std::floor(-y + 0.5 + nudge)) / p;
  };
  std::vector<double> xs = {0.0, -0.0, 0.5, -0.5, 0.49999999999999994, -0.49999999999999994,
                            1.005, -1.005, 2.5, -2.5, -0.001, -0.3, 1e15, -1e15,
                            4503599627370495.5, -4503599627370497.0, 9.3e18, -9.3e18, 1e300,
                            -1e300, INFINITY, -INFINITY, NAN};
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> amount(-1e7, 1e7);
  for (int i = 0; i < 20000; ++i) xs.push_back(i % 2 ? amount(rng) : std::round(amount(rng)) / 200);
  for (double x : xs)
    for (int d : {0, 1, 2, 3, 4}) {
      const double got = RoundHalfAway(x, d), want = reference(x, d);
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << x;
      } else {
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << x << " " << d;
        EXPECT_EQ(got, want) << std::hexfloat << x << " " << d;
      }
    }
}

TEST(NumberRulesTest, RoundingAndWidths) {
  EXPECT_DOUBLE_EQ(RoundHalfAway(2.345, 2), 2.35);
  EXPECT_DOUBLE_EQ(RoundHalfAway(-2.345, 2), -2.35);
  EXPECT_DOUBLE_EQ(RoundHalfAway(1.5, 0), 2);
  EXPECT_EQ(DefaultWidth(1, 0), 10);
  EXPECT_EQ(DefaultWidth(1, 2), 13);
  EXPECT_EQ(DefaultWidth(12345678901.0, 0), 12);
  int dec = -1;
  EXPECT_DOUBLE_EQ(ParseNumberPrefix("  -12.50abc", &dec), -12.5);
  EXPECT_EQ(dec, 2);
}

}  // namespace
}  // namespace velt
