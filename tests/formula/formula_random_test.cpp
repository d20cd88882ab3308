// Random formulas built from the language's pieces and from what it rejects.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/formula/formula_check.h"
#include "tests/formula/formula_fixture.h"

namespace velt {
namespace {

// Joins random pieces into 20000 formulas and stops at the first one that breaks an invariant or
// evaluates differently with remembered tokens. One context serves the whole run, so anything a
// formula leaves behind is carried into the next.
TEST(FormulaRandomTest, AnyTextLeavesTheEngineClean) {
  FormulaContext f;
  f.OpenAssets(1200);
  f.ctx().vars().SetPublic("Y", Value::Num(0.5, 1));
  // Neighbouring pieces can merge into new tokens: "1" followed by ".5" reads as 1.5. The twelve
  // letters and the thirty nines exceed the scanner's limits of 10 characters for a name and 25
  // for a number. The NUL is built with an explicit length, because a plain "\0" literal would
  // give an empty string.
  const std::vector<std::string> pieces = {"0",
                                           "1",
                                           "2",
                                           "15",
                                           ".5",
                                           "1.2.3",
                                           "0.",
                                           "DEBET",
                                           "NAME",
                                           "Y",
                                           "A",
                                           "B",
                                           "X1",
                                           "Q",
                                           "A=",
                                           "B=",
                                           "X1=",
                                           "DEBET=",
                                           "+",
                                           "-",
                                           "*",
                                           "/",
                                           "^",
                                           "(",
                                           ")",
                                           ",",
                                           ";",
                                           "IIF(",
                                           "CASE(",
                                           "INR(",
                                           "INT(",
                                           "ABS(",
                                           "EXP(",
                                           "LOG(",
                                           "SQR(",
                                           "SQRT(",
                                           "IF(",
                                           "a",
                                           " ",
                                           "=",
                                           "ABCDEFGHIJKL",
                                           std::string(30, '9'),
                                           std::string(1, '\0'),
                                           "\xA0"};
  // The fixed seed repeats the same formulas on each run, so a failure can be reproduced.
  std::mt19937 rng(20261222);
  // Both bounds are inclusive, hence size() - 1.
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  // Zero is in the range, so the empty formula is tried too.
  std::uniform_int_distribution<int> length(0, 60);
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    for (int i = length(rng); i > 0; --i) text += pieces[piece(rng)];
    // An empty result means that nothing was broken; otherwise the string is the reason.
    const std::string broken = CheckFormula(f.ctx(), f.engine(), f.sink(), text);
    ASSERT_EQ(broken, "") << "formula: " << text;
    ASSERT_EQ(CompareTokenMemo(f.ctx(), f.engine(), f.sink(), text), "") << "formula: " << text;
  }
}

// More texts in turn than the scanner remembers, sharing beginnings, cut by
// a NUL byte or erring at different places: each evaluation must be that of
// a scan of every token.
TEST(FormulaRandomTest, RememberedTokensGiveTheScannedResult) {
  FormulaContext f;
  f.OpenAssets(1200);
  f.ctx().vars().SetPublic("Y", Value::Num(0.5, 1));
  // The lengths 8 and 7 keep the bytes behind the NUL, which a conversion from the bare literal
  // would drop. These texts share the visible start Y=2^Y but differ as strings, which tests how
  // the memo tells texts apart.
  const std::vector<std::string> texts = {
      "Y=2^Y", std::string("Y=2^Y\0+1", 8), std::string("Y=2^Y\0\0", 7), "Y=2^Y+1",
      "DEBET*2", "DEBET*2+", "DEBET*2)", "A=1;A+Y", "A=1;A+Y;", "IIF(Y,1,2)", "IIF(Y,1,2",
      "CASE(Y,1,2,3)", "1.2.3", ".5+.25", std::string(30, '9'), "INR(DEBET/12)/100"};
  std::vector<std::string> scanned;
  // The expected outcomes come from this pass with the memo off; the later passes must reproduce
  // them.
  f.engine().scanner().set_memo(false);
  for (const std::string& t : texts) {
    scanned.push_back(FormulaOutcome(f.ctx(), f.engine(), f.sink(), t, nullptr));
    // Y=2^Y assigns to Y, so it goes back to 0.5 before the next text; otherwise outcomes would
    // depend on the order of evaluation.
    f.ctx().vars().SetPublic("Y", Value::Num(0.5, 1));
  }
  f.engine().scanner().set_memo(true);
  // The first round meets the texts with the memo newly on. In later rounds each text returns
  // after the 15 others have been evaluated.
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(FormulaOutcome(f.ctx(), f.engine(), f.sink(), texts[i], nullptr), scanned[i])
          << "round " << round << ": " << texts[i];
      f.ctx().vars().SetPublic("Y", Value::Num(0.5, 1));
    }
  // Each text alone, again and again: the memo of one text serves it.
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(FormulaOutcome(f.ctx(), f.engine(), f.sink(), texts[i], nullptr), scanned[i])
          << texts[i];
      f.ctx().vars().SetPublic("Y", Value::Num(0.5, 1));
    }
}

}  // namespace
}  // namespace velt
