// The totals read amounts from the right; every text must give what the
// table engine's parse gives, or be left to it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "periods/amount_units.h"
#include "runtime/table/field_codec.h"

namespace velt::testing {
namespace {

// When AmountUnits takes the text, its units are the engine's value scaled.
void ExpectAgrees(const std::string& raw, int decimals) {
  int64_t units = 0;
  if (!AmountUnits(raw, decimals, &units)) return;
  double v = 0;
  ASSERT_EQ(ParseNumericField(raw, &v), NumParse::kOk) << "[" << raw << "]";
  EXPECT_EQ(units, std::llround(v * std::pow(10.0, decimals))) << "[" << raw << "]";
}

TEST(AmountUnits, TakesRightAlignedNumbersAndLeavesTheRest) {
  struct Case {
    const char* raw;
    int decimals;
    bool taken;
    int64_t units;
  } cases[] = {
      {"       1234.56", 2, true, 123456},
      {"      -1234.56", 2, true, -123456},
      {"          8.33", 2, true, 833},
      {"           0.5", 2, true, 50},    // fewer decimals than the field
      {"            12", 2, true, 1200},  // none
      {"           12.", 2, true, 1200},
      {"           .05", 2, true, 5},
      {"          +7.1", 2, true, 710},
      {"          -0.00", 2, true, 0},
      {"999999999999.99", 2, true, 99999999999999},
      {"     7", 0, true, 7},
      {"1234567", 0, true, 1234567},  // the field full
      {"      1.234", 2, false, 0},     // more decimals than the field
      {"1234.56       ", 2, false, 0},  // left-aligned
      {"              ", 2, false, 0},  // blank
      {"**************", 2, false, 0},  // overflow stars
      {"     12 34.56", 2, false, 0},
      {"       --12.00", 2, false, 0},
      {"      1-2.00", 2, false, 0},
      {"     1.2.3", 2, false, 0},
      {"           -", 2, false, 0},
      {"          .", 2, false, 0},
      {"x       12.00", 2, false, 0},
      {"1234567890123456", 0, false, 0},  // past 15 digits
      {"  12345678901234", 2, false, 0},  // 14 digits and two decimals filled in
      {"", 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.raw + "]");
    int64_t units = -1;
    EXPECT_EQ(AmountUnits(c.raw, c.decimals, &units), c.taken);
    if (c.taken) {
      EXPECT_EQ(units, c.units);
    }
    ExpectAgrees(c.raw, c.decimals);
  }
}

// Random texts of digits, blanks, signs and points at every width: whatever
// is taken agrees with the engine.
TEST(AmountUnits, RandomTextsAgreeWithTheEngine) {
  std::mt19937 rng(7);
  const char alphabet[] = "0123456789012345678901234567890123456789 .-+";
  int taken = 0;
  for (int i = 0; i < 200000; ++i) {
    const int width = 1 + static_cast<int>(rng() % 19);
    std::string raw(static_cast<std::size_t>(width), ' ');
    const int start = static_cast<int>(rng() % static_cast<unsigned>(width));
    for (int k = start; k < width; ++k) raw[k] = alphabet[rng() % (sizeof alphabet - 1)];
    const int decimals = static_cast<int>(rng() % 5);
    int64_t units;
    if (AmountUnits(raw, decimals, &units)) ++taken;
    ExpectAgrees(raw, decimals);
  }
  EXPECT_GT(taken, 10000);
}

}  // namespace
}  // namespace velt::testing
