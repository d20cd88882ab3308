// The inline readings of numbers in N fields (byte by byte, and 16 bytes at
// once) against the general reading: whenever an inline reading takes a
// text, it gives the very double the general one gives (same bits, -0
// included); every other text is left to the general reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/table/field_codec.h"
#include "runtime/table/plain_number.h"
#include "runtime/value/number_rules.h"

namespace velt::testing {
namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Reading {
  bool taken;
  double value;
};

// The field `text` at `offset` in a record of `record` bytes (the bytes
// around it '9', so that a reading that strays out of the field shows).
Reading Wide(const std::string& text, uint32_t offset, std::size_t record = 48) {
  std::vector<char> rec(record, '9');
  std::memcpy(rec.data() + offset, text.data(), text.size());
  double v = -7;
  bool taken = ParsePlainNumber16(rec.data() + offset + text.size(),
                                  static_cast<uint32_t>(text.size()), &v);
  return {taken, v};
}

Reading Bytewise(const std::string& text) {
  double v = -7;
  bool taken = ParsePlainNumber(text.data(), text.data() + text.size(), &v);
  return {taken, v};
}

// Both inline readings of `text` agree with the general one; returns
// whether they took it.
bool Agrees(const std::string& text) {
  double general = -1;
  NumParse g = ParseNumericFieldGeneral(text, &general);
  Reading b = Bytewise(text);
  if (b.taken) {
    EXPECT_EQ(g, NumParse::kOk) << '[' << text << ']';
    EXPECT_TRUE(SameBits(b.value, general)) << '[' << text << "] " << b.value << " " << general;
  }
  if (text.size() <= 16) {
    for (uint32_t offset : {uint32_t{16} - static_cast<uint32_t>(text.size()), uint32_t{20}}) {
      Reading w = Wide(text, offset);
      EXPECT_EQ(w.taken, b.taken) << '[' << text << "] at " << offset;
      if (w.taken) {
        EXPECT_TRUE(SameBits(w.value, general)) << '[' << text << "] at " << offset;
      }
    }
  }
  double through = -1;
  EXPECT_EQ(ParseNumericField(text, &through), g) << '[' << text << ']';
  EXPECT_TRUE(SameBits(through, general)) << '[' << text << ']';
  return b.taken;
}

TEST(PlainNumber, HardCases) {
  struct Case {
    const char* text;
    bool inline_reading;  // taken by the inline readings (else the general one decides)
  } cases[] = {
      {"     12.50", true},  {"  -0.01", true},   {"-0", true},           {"  -0.00", true},
      {"0", true},           {"7", true},         {".5", true},           {"  5.", true},
      {" -.5", true},        {"00012", true},     {"1234567890123456", true},
      {"        ", false},   {" ", false},        {"-", false},           {"   -", false},
      {" .", false},         {"********", false}, {"  **", false},        {"12  ", false},
      {"  1 2", false},      {"1.2.3", false},    {"+5", false},          {"--1", false},
      {"1-", false},         {" - 1", false},     {"1e5", false},         {"  1,5", false},
      {"\xA0\xA1", false},   {"12/", false},      {"12:", false},         {".", false},
      {"-.", false},         {"5-.", false},      {"99999999999999999999", false},
      {"9999999999999999999", true},              {"1234567890.1234567890", false}, {"123456789.1234567890", true},
      {" 12345678.123456789", true},              {"0.000000001", true},
      {"1.123456789", true},  // nine decimals: the 16-byte reading hands it on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Agrees(c.text), c.inline_reading);
  }
  // A zero byte inside the field is not a digit.
  EXPECT_FALSE(Agrees(std::string("1\0" "2", 3)));
  EXPECT_FALSE(Agrees(std::string(" \0", 2)));
}

// What the engine writes (str() of every kind of number, every width and
// number of decimals) is taken inline and reads back as the general
// reading reads it.
TEST(PlainNumber, EverythingTheEngineWrites) {
  std::mt19937_64 rng(5);
  int taken = 0, total = 0;
  for (int width = 1; width <= 20; ++width)
    for (int dec = 0; dec <= std::min(width - 2, 15); ++dec)
      for (int i = 0; i < 400; ++i) {
        double mag = std::pow(10.0, static_cast<double>(rng() % 20) - 4);
        double x = (static_cast<double>(rng() % 2000001) - 1000000) / 1000000.0 * mag;
        if (i % 5 == 0) x = static_cast<double>(static_cast<int64_t>(rng() % 2001) - 1000);
        std::string text = FormatNumber(x, width, dec);
        ++total;
        if (Agrees(text)) {
          ++taken;
        } else if (text.find('*') == std::string::npos && text.size() <= 19) {
          ADD_FAILURE() << "not taken inline: [" << text << ']';
        }
      }
  EXPECT_GT(taken, total / 2);
}

// Texts made of the characters that matter, in every order, widths 1..16:
// the three readings never disagree.
TEST(PlainNumber, RandomTextsAgree) {
  const char alphabet[] = {' ', ' ', ' ', '-', '.', '0', '1', '5', '9', '+', '*', 'A', '\0', '/'};
  std::mt19937 rng(9);
  for (int i = 0; i < 300000; ++i) {
    std::size_t width = 1 + rng() % 16;
    std::string text(width, ' ');
    // Mostly blanks first and digits after, so that many texts are numbers.
    std::size_t blanks = rng() % (width + 1);
    for (std::size_t k = blanks; k < width; ++k)
      text[k] = rng() % 4 ? static_cast<char>('0' + rng() % 10) : alphabet[rng() % sizeof alphabet];
    Agrees(text);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace velt::testing
