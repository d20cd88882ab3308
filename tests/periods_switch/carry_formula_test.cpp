// Plain carry-over sums against the formula engine: every text that
// compiles gives, on every record, the very double FORMULA gives; texts
// outside the plain form, or naming what is not a numeric field or SUMMA,
// do not compile (so they keep the engine's errors and windows).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formula/formula_engine.h"
#include "periods/carry_formula.h"
#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"

namespace velt {
namespace {

namespace stdfs = std::filesystem;

// Checks the compiled form of simple sums against the formula engine. Each test fills a small
// table in a temporary directory, compiles texts with PlainSum, and passes those that compile to
// ExpectSame, which walks the records and compares Evaluate with FORMULA. Both sides read the same
// work area, so moving its record pointer moves them together. The shared error sink shows whether
// the engine reported anything on the way.
class PlainSumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = std::make_unique<Context>(std::make_unique<HeadlessBackend>());
    engine = std::make_unique<FormulaEngine>(*ctx);
    engine->INITFORMUL();
    engine->set_error_sink(&sink);
    std::string templ = (stdfs::temp_directory_path() / "velt_plain_sum_XXXXXX").string();
    // mkdtemp replaces the X's inside templ itself, so it needs the writable buffer that data()
    // gives.
    dir = mkdtemp(templ.data());
    ctx->areas().set_working_dir(dir);
  }
  void TearDown() override {
    // The engine was built on *ctx, so it goes first; the directory is removed only once the
    // context that worked in it is gone.
    engine.reset();
    ctx.reset();
    stdfs::remove_all(dir);
  }

  // A table with numeric fields of several widths and decimals, text, date
  // and (when `summa_field`) a numeric field named SUMMA; records with
  // blanks, negatives, wide values and a deleted one.
  WorkArea& Open(bool summa_field) {
    std::vector<FieldDesc> f = {{"DEBET", FieldType::kNumeric, 14, 2}, {"KREDIT", FieldType::kNumeric, 14, 2},
                                {"MONTHS", FieldType::kNumeric, 4, 0}, {"NORMA", FieldType::kNumeric, 8, 4},
                                {"BIG", FieldType::kNumeric, 19, 0},   {"NAME", FieldType::kChar, 20, 0},
                                {"DATEIN", FieldType::kDate, 8, 0},    {"A1", FieldType::kNumeric, 8, 3}};
    if (summa_field) f.push_back({"SUMMA", FieldType::kNumeric, 10, 1});
    EXPECT_TRUE(ctx->areas().Create("t.dbf", f).ok());
    ctx->areas().Select(1);
    WorkArea& a = ctx->area();
    EXPECT_TRUE(a.Use("t.dbf").ok());
    // Columns 0 to 4 go to the fields of the same index, column 5 to A1 (field 7), past NAME and
    // DATEIN. 99999999999.99 fills all 14 places of KREDIT, and the large BIG values lie beyond
    // 2^53, where a double no longer holds every integer, so the order of additions can show in
    // the result.
    const double rows[][6] = {{0, 0, 0, 0, 0, 0},
                              {1200.5, 955.25, 20, 1.2345, 123456789012345678.0, -1.5},
                              {-0.01, 99999999999.99, -999, -9.9999, -99999999999999999.0, 9999.999},
                              {0.1, 0.2, 1, 0.3333, 3, 0.001},
                              {12000, 8999.99, 10, 12, 1e15, -0.005}};
    for (std::size_t r = 0; r < std::size(rows); ++r) {
      EXPECT_TRUE(a.AppendBlank().ok());
      if (r == 0) continue;  // every field blank
      for (int i = 0; i < 5; ++i) EXPECT_TRUE(a.Put(i, Value::Num(rows[r][i], f[i].width, f[i].decimals)).ok());
      EXPECT_TRUE(a.Put(7, Value::Num(rows[r][5], 8, 3)).ok());
      if (summa_field) {
        EXPECT_TRUE(a.Put(8, Value::Num(rows[r][0] / 3, 10, 1)).ok());
      }
      if (r == 2) {
        EXPECT_TRUE(a.Delete().ok());
      }
    }
    EXPECT_TRUE(a.Commit().ok());
    return a;
  }

  // Every record: the plain value and FORMULA's are the same double.
  void ExpectSame(const std::string& text, WorkArea& a, const PlainSum& sum) {
    const double summas[] = {0, 10.5, -250.75, 0.01};
    for (double s : summas) {
      ProcScope proc(*ctx, "INPMONTH");
      // The engine finds SUMMA by name as a private variable, while Evaluate gets the same number
      // as an argument.
      proc.Private("SUMMA", Value::Num(s, 2));
      ASSERT_TRUE(a.GoTop().ok());
      for (; !a.Eof(); a.Skip(1)) {
        const double plain = sum.Evaluate(a, s);
        const Value v = engine->FORMULA(text);
        ASSERT_FALSE(engine->TOKENERROR()) << text;
        ASSERT_TRUE(v.is_num());
        const double want = v.num();
        // Compares bits, not values: 0.0 and -0.0 would pass == but fail here.
        EXPECT_EQ(std::memcmp(&plain, &want, sizeof plain), 0)
            << text << " record " << a.RecNo() << " SUMMA " << s << ": " << plain << " vs " << want;
      }
    }
  }

  std::unique_ptr<Context> ctx;
  std::unique_ptr<FormulaEngine> engine;
  RecordingFormulaErrorSink sink;
  std::string dir;
};

TEST_F(PlainSumTest, WhatCompilesAndWhatDoesNot) {
  WorkArea& a = Open(false);
  PlainSum sum;
  for (const char* text : {"DEBET+SUMMA", "KREDIT-SUMMA", "MONTHS+1", "DEBET-KREDIT", "SUMMA", "0",
                           "DEBET+KREDIT-MONTHS+.5-1.+0.25", "A1+007", "99999999999999+BIG"}) {
    EXPECT_TRUE(sum.Compile(text, a)) << text;
    ExpectSame(text, a, sum);
  }
  // The digit limit shows between the lists: 99999999999999 (14 digits) compiles, 123456789012345
  // (15) does not.
  for (const char* text : {"", "DEBET*2", "DEBET/2", "-SUMMA", "+1", "DEBET+", "NAME+1", "DATEIN+1",
                           "X+1", "MARK", "A=DEBET", "DEBET;1", "(DEBET)", "INT(DEBET)", "1.2.3",
                           "123456789012345+1", "ABCDEFGHIJK+1", "debet+1", "DEBET +1", "1A",
                           "DEBET++1"})
    EXPECT_FALSE(sum.Compile(text, a)) << text;
  // The explicit length 8 keeps the NUL and what follows it; without it the string would end at
  // DEBET, a plain single term.
  EXPECT_FALSE(sum.Compile(std::string("DEBET\0+1", 8), a));
  EXPECT_TRUE(sink.reports.empty());
}

TEST_F(PlainSumTest, AFieldNamedSummaIsReadAsTheFieldAsTheEngineReadsIt) {
  WorkArea& a = Open(true);
  PlainSum sum;
  ASSERT_TRUE(sum.Compile("KREDIT+SUMMA", a));
  ExpectSame("KREDIT+SUMMA", a, sum);
  // ExpectSame leaves the area past the last record. Record 1 is blank, so step to record 2, where
  // KREDIT is 955.25.
  a.GoTop();
  a.Skip(1);
  EXPECT_NE(sum.Evaluate(a, 1e6), 955.25 + 1e6);  // the field, not the argument
}

TEST_F(PlainSumTest, RandomTextsAgreeWithTheEngine) {
  WorkArea& a = Open(false);
  const std::vector<std::string> pieces = {"DEBET", "KREDIT", "MONTHS", "NORMA", "BIG",  "A1",  "SUMMA",
                                           "NAME",  "X",      "1",      "0.5",   ".25",  "12.345", "007",
                                           "1.",    "+",      "-",      "+",     "-",    "*",   "/",
                                           "(",     ")",      ";",      "=",     "99999999999999"};
  // The fixed seed, used without a distribution, gives the same texts on every run.
  std::mt19937 rng(19);
  PlainSum sum;
  int compiled = 0;
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const int len = 1 + static_cast<int>(rng() % 7);
    // Pieces join without separators, so "1" and "0.5" become the number 10.5, and "DEBET" and "1"
    // a name that is no field.
    for (int i = 0; i < len; ++i) text += pieces[rng() % pieces.size()];
    if (!sum.Compile(text, a)) continue;
    ++compiled;
    ExpectSame(text, a, sum);
    // An ASSERT in ExpectSame only leaves that helper, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
  // Guards against passing emptily, as refused texts are skipped unchecked.
  EXPECT_GT(compiled, 100);
  EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
}  // namespace velt
