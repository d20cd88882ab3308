// The bytes of the files we write and how we read the bytes others write
// (docs/formats/dbf.md, dbt.md).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "runtime/platform/cp866.h"
#include "runtime/table/field_codec.h"
#include "runtime/value/number_rules.h"
#include "table_test_util.h"

namespace velt::testing {
namespace {

using Format = TableTest;

TEST_F(Format, CreatedHeaderBytes) {
  MakePeople();
  std::string b = ReadFile(P("people.dbf"));
  // An empty table is its 193-byte header followed directly by the 0x1A end mark, 194 bytes in
  // all.
  ASSERT_EQ(b.size(), 32u + 5 * 32 + 1 + 1);
  EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x03);
  EXPECT_EQ(static_cast<unsigned char>(b[29]), 0x65);  // CP866 language driver
  EXPECT_EQ(b[4], 0);                                  // no records
  // The header length is stored low byte first. The casts to unsigned char matter: the low byte is
  // 193, which a signed char would turn negative.
  EXPECT_EQ(static_cast<unsigned char>(b[8]) | (static_cast<unsigned char>(b[9]) << 8),
            32 + 5 * 32 + 1);
  EXPECT_EQ(static_cast<unsigned char>(b[10]), 1 + 6 + 10 + 8 + 8 + 1);
  EXPECT_EQ(b.substr(32, 6), std::string("NUMBER"));
  EXPECT_EQ(b[32 + 11], 'N');
  EXPECT_EQ(b[32 + 16], 6);
  // SUM is the third field, so its descriptor starts at 32 + 2 * 32 = 96.
  EXPECT_EQ(b[64 + 32 + 17], 2);  // SUM decimals
  EXPECT_EQ(static_cast<unsigned char>(b[32 + 5 * 32]), 0x0D);
  EXPECT_EQ(static_cast<unsigned char>(b.back()), 0x1A);
}

TEST_F(Format, AppendMovesEofMarkAndCount) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {1, 2, 3});
  ASSERT_TRUE(A().Put(2, Value::Num(-12.5, 8, 2)).ok());
  ASSERT_TRUE(A().Put(3, Value::DateV(Date::FromYmd(1996, 5, 31))).ok());
  ASSERT_TRUE(A().Put(4, Value::Bool(true)).ok());
  A().Close();
  std::string b = ReadFile(P("people.dbf"));
  const std::size_t hl = 32 + 5 * 32 + 1, rl = 34;
  // Three records give 193 + 102 + 1 = 296 bytes. The single extra byte shows that each append
  // overwrote the old end mark instead of leaving it between records.
  ASSERT_EQ(b.size(), hl + 3 * rl + 1);
  EXPECT_EQ(b[4], 3);
  EXPECT_EQ(static_cast<unsigned char>(b.back()), 0x1A);
  // The third record starts at 193 + 68 = 261: a blank deletion flag, NUMBER right-aligned in 6,
  // NAME padded to 10, SUM right-aligned in 8 with two decimals, the date as YYYYMMDD, and T.
  EXPECT_EQ(b.substr(hl + 2 * rl, rl), std::string("      3N3          -12.5019960531T"));
  // The year of the last update is counted from 1900.
  EXPECT_GE(static_cast<unsigned char>(b[1]), 120);
}

TEST_F(Format, FieldValuesRoundTrip) {
  ASSERT_TRUE(areas_
                  .Create("all", {{"C", FieldType::kChar, 12, 0},
                                  {"N", FieldType::kNumeric, 10, 3},
                                  {"D", FieldType::kDate, 8, 0},
                                  {"L", FieldType::kLogical, 1, 0},
                                  {"M", FieldType::kMemo, 10, 0}})
                  .ok());
  // The memo field changes the first byte from 0x03 to 0x83.
  EXPECT_EQ(static_cast<unsigned char>(ReadFile(P("all.dbf"))[0]), 0x83);
  std::string long_memo;
  for (int i = 0; i < 300; ++i) long_memo += "Ёё№ строка ";
  // Converted before it is stored, since tables hold one byte per character: 300 times 11
  // characters make 3300 bytes, which take seven 512-byte memo blocks.
  long_memo = Utf8ToCp866(long_memo);
  // The table was created as "all"; upper case and an explicit extension must lead to the same
  // file.
  ASSERT_TRUE(A().Use("ALL.DBF").ok());
  ASSERT_TRUE(A().AppendBlank().ok());
  ASSERT_TRUE(A().Put(0, Value::Char(std::string("Ёжик №5"_cp))).ok());
  ASSERT_TRUE(A().Put(1, Value::Num(-1.5, 10, 3)).ok());
  ASSERT_TRUE(A().Put(2, Value::DateV(Date::FromYmd(2000, 2, 29))).ok());
  ASSERT_TRUE(A().Put(3, Value::Bool(true)).ok());
  ASSERT_TRUE(A().Put(4, Value::Char(long_memo, true)).ok());
  ASSERT_TRUE(A().AppendBlank().ok());  // second record stays blank
  A().Close();
  ASSERT_TRUE(A().Use("all").ok());
  Value c = A().Get(0);
  // Character fields come back padded to their full width: 7 characters and 5 blanks for a width
  // of 12.
  EXPECT_EQ(c.str(), std::string("Ёжик №5"_cp) + "     ");
  EXPECT_EQ(A().Get(1).num(), -1.5);
  EXPECT_EQ(A().Get(1).width(), 10);
  EXPECT_EQ(A().Get(1).decimals(), 3);
  EXPECT_EQ(A().Get(2).date(), Date::FromYmd(2000, 2, 29));
  EXPECT_TRUE(A().Get(3).log());
  EXPECT_TRUE(A().Get(4).is_memo());
  EXPECT_EQ(A().Get(4).str(), long_memo);
  ASSERT_TRUE(A().Skip(1).ok());
  // Fields never written read as the empty value of their type, without needing a separate null
  // state.
  EXPECT_EQ(A().Get(1).num(), 0);
  EXPECT_TRUE(A().Get(2).date().empty());
  EXPECT_FALSE(A().Get(3).log());
  EXPECT_EQ(A().Get(4).str(), "");
  // Rewriting a shorter memo reuses its blocks; a longer one moves to the end.
  ASSERT_TRUE(A().Goto(1).ok());
  // Reads the file anew on each call while the table is open, so the checks below see what each
  // Put has already written.
  auto dbt_size = [&] { return ReadFile(P("all.dbt")).size(); };
  std::size_t before = dbt_size();
  ASSERT_TRUE(A().Put(4, Value::Char("short", true)).ok());
  EXPECT_EQ(dbt_size(), before);
  EXPECT_EQ(A().Get(4).str(), "short");
  ASSERT_TRUE(A().Put(4, Value::Char(long_memo + long_memo, true)).ok());
  // The doubled text is 6600 bytes and needs 13 blocks, more than the seven the first memo took,
  // so the file must grow.
  EXPECT_GT(dbt_size(), before);
  EXPECT_EQ(A().Get(4).str(), long_memo + long_memo);
}

TEST(FieldCodec, NumericText) {
  struct Case {
    const char* raw;
    NumParse result;
    double value;
  } cases[] = {
      {"   12.50", NumParse::kOk, 12.5},
      {"  -0.01", NumParse::kOk, -0.01},
      {"        ", NumParse::kBlankOrStars, 0},
      {"********", NumParse::kBlankOrStars, 0},
      {"12  ", NumParse::kOk, 12},
      {"  1,5", NumParse::kBad, 0},
      {"  abc", NumParse::kBad, 0},
      {"   -", NumParse::kBad, 0},
      {"0.1", NumParse::kOk, 0.1},
      {"123456789.12", NumParse::kOk, 123456789.12},
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects, so the check on v also proves that blank and bad texts
    // set it to 0 rather than leave it alone.
    double v = -1;
    EXPECT_EQ(ParseNumericField(c.raw, &v), c.result) << c.raw;
    EXPECT_EQ(v, c.value) << c.raw;
  }
}

// Field text of numbers is written on a fast path; it must be exactly the
// text of printf("%.*f") of the rounded value, which str() always gave.
TEST(FieldCodec, NumberTextMatchesPrintf) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200000; ++i) {
    int dec = static_cast<int>(rng() % 6);
    double mag = std::pow(10.0, static_cast<double>(rng() % 16) - 3);
    double x = (static_cast<double>(rng() % 2000001) - 1000000) / 1000000.0 * mag;
    // Every seventh value is moved onto or near a rounding tie, where a fast path is most likely
    // to differ. With dec = 2 and a drawn integer of 10 it is 10 / 1000 + 0.005 = 0.015.
    if (i % 7 == 0)
      x = static_cast<double>(static_cast<int64_t>(rng() % 200001) - 100000) /
              std::pow(10.0, dec + 1) +
          0.5 / std::pow(10.0, dec);
    double r = RoundHalfAway(x, dec);
    // Turns negative zero into plain zero; otherwise printf would give "-0.00" for a small
    // negative value rounded to nothing.
    if (r == 0) r = 0;
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "%.*f", dec, r);
    std::string want = n > 24 ? std::string(24, '*') : std::string(24 - n, ' ') + buf;
    ASSERT_EQ(FormatNumber(x, 24, dec), want) << x << " " << dec;
  }
}

TEST(FieldCodec, LogicalLetters) {
  for (char c : std::string("TtYy")) EXPECT_TRUE(ParseLogicalField(std::string(1, c))) << c;
  // A question mark and a blank, as found in a field never filled in, count as false.
  for (char c : std::string("FfNn? ")) EXPECT_FALSE(ParseLogicalField(std::string(1, c))) << c;
}

TEST_F(Format, NumberThatDoesNotFitIsAnErrorAndWritesNothing) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {7});
  // The limit is the field's width, not the width carried by the value: 1234567 needs 7 columns
  // where NUMBER has 6, and -99999.5 becomes -99999.50, 9 columns where SUM has 8. A value of
  // another type is refused, not converted, even for the text "12".
  struct Case {
    int field;
    Value v;
    int gen;
  } cases[] = {
      {0, Value::Num(1234567, 10, 0), gen::kDataWidth},
      {2, Value::Num(123456.789, 10, 3), gen::kDataWidth},  // 123456.79 needs 9 columns
      {2, Value::Num(-99999.5, 10, 1), gen::kDataWidth},
      {0, Value::Char("12"), gen::kDataType},
      {3, Value::Num(1, 10, 0), gen::kDataType},
      {4, Value::Char("T"), gen::kDataType},
  };
  for (const auto& c : cases) {
    std::string before = ReadFile(P("people.dbf"));
    Status s = A().Put(c.field, c.v);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.info().gen_code, c.gen);
    EXPECT_NE(s.info().filename.find("people.dbf"), std::string::npos);
    EXPECT_EQ(ReadFile(P("people.dbf")), before);
  }
  // The refused values must not linger in the current record either, not just stay out of the
  // file.
  EXPECT_EQ(A().GetNum(0), 7);
  // The largest numbers that fit are stored.
  EXPECT_TRUE(A().Put(0, Value::Num(999999, 10, 0)).ok());
  // With its sign and point this fills the 8 columns exactly.
  EXPECT_TRUE(A().Put(2, Value::Num(-9999.99, 10, 2)).ok());
  EXPECT_EQ(A().GetRaw(2), "-9999.99");
}

TEST_F(Format, StarsReadAsZeroAndGarbageIsReported) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {1, 2});
  A().Close();
  std::string b = ReadFile(P("people.dbf"));
  const std::size_t hl = 32 + 5 * 32 + 1, rl = 34;
  // The 1 skips the deletion flag. Both replacements are six bytes, the width of NUMBER, so
  // nothing after them shifts.
  b.replace(hl + 1, 6, "******");
  b.replace(hl + rl + 1, 6, "  1x2 ");
  WriteFile(P("people.dbf"), b);
  ASSERT_TRUE(A().Use("people").ok());
  EXPECT_EQ(A().GetNum(0), 0);
  EXPECT_TRUE(A().last_status().ok());
  ASSERT_TRUE(A().Skip(1).ok());
  EXPECT_EQ(A().Get(0).num(), 0);
  EXPECT_EQ(A().last_status().info().gen_code, gen::kCorruption);
  EXPECT_NE(A().last_status().info().description.find("NUMBER"), std::string::npos);
  // last_status() describes the latest read only: a good field clears the error of the bad one.
  // Callers must therefore check it before they read the next field.
  A().Get(1);
  EXPECT_TRUE(A().last_status().ok());
}

TEST_F(Format, HeaderTerminatorPaddingTrustsHeaderLength) {
  // Some writers end the descriptors with 0x0D 0x00: records start where the
  // header length says.
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {42});
  A().Close();
  std::string b = ReadFile(P("people.dbf"));
  const std::size_t hl = 32 + 5 * 32 + 1;
  b.insert(hl, 1, '\0');
  // The header length becomes 194, stored as 0xC2 0x00. A reader that started records right after
  // the 0x0D would be one byte off in every field.
  b[8] = static_cast<char>((hl + 1) & 0xFF);
  b[9] = static_cast<char>((hl + 1) >> 8);
  WriteFile(P("people.dbf"), b);
  ASSERT_TRUE(A().Use("people").ok());
  EXPECT_EQ(A().RecCount(), 1u);
  EXPECT_EQ(A().GetNum(0), 42);
  // The append has to work from the same header length, or record 2 would land one byte too early.
  AddNumbers(A(), {43});
  A().Close();
  ASSERT_TRUE(A().Use("people").ok());
  EXPECT_EQ(Walk(A()), (std::vector<int>{42, 43}));
}

TEST_F(Format, MissingEofMarkIsNotAssumed) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {1});
  A().Close();
  std::string b = ReadFile(P("people.dbf"));
  b.pop_back();
  WriteFile(P("people.dbf"), b);
  ASSERT_TRUE(A().Use("people").ok());
  // A missing end mark alone is no disagreement: the header counts one record and the length holds
  // exactly one.
  EXPECT_TRUE(A().open_warning().ok());
  AddNumbers(A(), {2});
  A().Close();
  // 227 bytes grow by one record and a new mark to 262. An append that took the last byte for an
  // end mark would overwrite the final byte of record 1 and come out one byte short.
  EXPECT_EQ(ReadFile(P("people.dbf")).size(), b.size() + 34 + 1);
  ASSERT_TRUE(A().Use("people").ok());
  EXPECT_EQ(Walk(A()), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace velt::testing
