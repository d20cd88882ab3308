/*
 * Covers the formatting of values by picture strings and the rules for typing into a masked field.
 * ParsePicture splits a picture into functions and a mask, TransformPicture applies one to a
 * value, and FitMaskChar decides on a single typed character.
 */
#include "runtime/console/picture.h"

#include <gtest/gtest.h>

#include "runtime/platform/cp866.h"

namespace velt {
namespace {

// A number too big for its mask turns the digits into asterisks but keeps the point. In "99-99"
// the dash uses up a character of the value, so "1234" loses its 3; with @R it is inserted and all
// four remain.
TEST(PictureTest, TransformTable) {
  DateSettings ds;
  struct Case {
    Value v;
    const char* picture;
    std::string want;
  } cases[] = {
      {Value::Num(1234.567, 10, 3), "9999.99", "1234.57"},
      {Value::Num(5, 10, 0), "9999.99", "   5.00"},
      {Value::Num(-5.5, 10, 1), "9999.99", "  -5.50"},
      {Value::Num(12345, 10, 0), "9999.99", "****.**"},
      {Value::Num(1996, 4, 0), "####", "1996"},
      {Value::Num(1234567.5, 12, 2), "9,999,999.99", "1,234,567.50"},
      {Value::Num(4567.5, 12, 2), "9,999,999.99", "    4,567.50"},
      {Value::Num(42, 10, 0), "@Z 9999", "  42"},
      {Value::Num(0, 10, 0), "@Z 9999", "    "},
      {Value::Num(-12, 10, 0), "@( 9999", " (12)"},
      {Value::Num(42, 10, 0), "@B 9999", "42  "},
      {Value::Num(42, 6, 0), "", "    42"},
      {Value::Num(7, 5, 0), "**999", "****7"},
      {Value::Char("abc"), "@!", "ABC"},
      {Value::Char("абв"_cp), "@!", std::string("АБВ"_cp)},
      {Value::Char("abc"), "XX", "ab"},
      {Value::Char("1234"), "99-99", "12-4 "},
      {Value::Char("1234"), "@R 99-99", "12-34"},
      {Value::Char("ab"), "!X", "Ab"},
      {Value::Bool(true), "Y", "Y"},
      {Value::Bool(false), "L", "F"},
      {Value::DateV(Date::FromYmd(2001, 12, 31)), "@D", "31.12.01"},
  };
  for (const Case& c : cases) EXPECT_EQ(TransformPicture(c.v, c.picture, ds), c.want) << c.picture;
}

TEST(PictureTest, ParseFunctionsAndTemplate) {
  // The functions end at the first blank, and the digits after S belong to it, so K is still read
  // as a function.
  Picture p = ParsePicture("@!S20K XXXX");
  EXPECT_TRUE(p.Has('!'));
  EXPECT_TRUE(p.Has('K'));
  EXPECT_EQ(p.scroll_width, 20);
  EXPECT_EQ(p.mask, "XXXX");
  EXPECT_EQ(ParsePicture("9999.99").mask, "9999.99");
  EXPECT_TRUE(ParsePicture("@!").mask.empty());
}

TEST(PictureTest, EditPositionsAndAcceptedCharacters) {
  EXPECT_TRUE(IsMaskPosition('9', 'N'));
  EXPECT_FALSE(IsMaskPosition('.', 'N'));
  EXPECT_FALSE(IsMaskPosition('-', 'C'));
  // -1 means the character is refused.
  EXPECT_EQ(FitMaskChar('9', 'a', 'C', false), -1);
  EXPECT_EQ(FitMaskChar('9', '5', 'N', false), '5');
  EXPECT_EQ(FitMaskChar('A', '5', 'C', false), -1);
  EXPECT_EQ(FitMaskChar('!', static_cast<unsigned char>("я"_cp[0]), 'C', false),
            static_cast<unsigned char>("Я"_cp[0]));
  // The last argument forces upper case where the mask itself would not.
  EXPECT_EQ(FitMaskChar('X', 'q', 'C', true), 'Q');
  EXPECT_EQ(FitMaskChar('Y', 'y', 'L', false), 'Y');
  // Nine digits, the point and two decimals add up to the width of 12.
  EXPECT_EQ(DefaultMask(Value::Num(0, 12, 2), DateSettings{}), "999999999.99");
  EXPECT_EQ(DefaultMask(Value::DateV(Date()), DateSettings{}), "99.99.99");
}

}  // namespace
}  // namespace velt
