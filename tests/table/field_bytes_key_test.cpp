// Which numeric field bytes are the text str() prints for their number: the
// test read by pointer must answer as the indexed reading it replaced (kept
// here as the reference), on hard cases and on random field texts.
#include "runtime/table/field_bytes_key.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace velt::testing {
namespace {

bool ReferenceStrOfRawIsRaw(std::string_view raw, int decimals) {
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

TEST(StrOfRawIsRaw, AnswersAsTheReferenceReading) {
  struct Case {
    std::string raw;
    int decimals;
    bool want;
  };
  const std::vector<Case> cases = {
      {"     42", 0, true},
      {"  12.50", 2, true},
      {"   -0.5", 1, true},
      {"      0", 0, true},
      {"   0.00", 2, true},
      {"  -0.00", 2, false},
      {"     -0", 0, false},
      {"    042", 0, false},
      {"    +42", 0, false},
      {"       ", 0, false},
      {"", 0, false},
      {"   12.5", 2, false},
      {"  12.500", 2, false},
      {"   12.", 0, false},
      {"  12.5 ", 1, false},
      {" ***", 0, false},
      {"   -", 0, false},
      {"  .50", 2, false},
      {"1234567890123456", 0, false},
      {"123456789012345", 0, true},
      {"1234567890123.45", 2, true},
      {"12345678901234.56", 2, false},
      {"  1-2", 0, false},
      {"   12", -1, true},
      {"1\xB0", 0, false},
      {"  1:", 0, false},
      {"  /1", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReferenceStrOfRawIsRaw(c.raw, c.decimals), c.want) << "'" << c.raw << "'";
    EXPECT_EQ(StrOfRawIsRaw(c.raw, c.decimals), c.want) << "'" << c.raw << "'";
  }
  // Numbers as a field holds them, half of them with one byte changed, and
  // fields of blanks, digits, points and signs at random.
  std::mt19937 rng(20270104);
  const std::string alphabet = "   0123456789.-+*x/:";
  int held = 0;
  for (int n = 0; n < 200000; ++n) {
    const int decimals = static_cast<int>(rng() % 7) - 1;
    std::string raw;
    if (n % 3 != 2) {
      const int width = 1 + static_cast<int>(rng() % 19);
      const double x = (static_cast<double>(rng() % 2000001) - 1000000.0) /
                       static_cast<double>(1 + rng() % 1000);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%*.*f", width, decimals < 0 ? 0 : decimals, x);
      raw = buf;
      if (n % 3 == 1) raw[rng() % raw.size()] = alphabet[rng() % alphabet.size()];
    } else {
      raw.assign(rng() % 20, ' ');
      for (char& ch : raw) ch = alphabet[rng() % alphabet.size()];
    }
    const bool want = ReferenceStrOfRawIsRaw(raw, decimals);
    held += want;
    ASSERT_EQ(StrOfRawIsRaw(raw, decimals), want) << "'" << raw << "' " << decimals;
  }
  EXPECT_GT(held, 50000);  // the random texts reach both answers
}

}  // namespace
}  // namespace velt::testing
