// Random formulas built from the language's pieces and from what it rejects.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/formula/formula_check.h"
#include "tests/formula/formula_fixture.h"

namespace velt {
namespace {

TEST(FormulaRandomTest, AnyTextLeavesTheEngineClean) {
  FormulaContext f;
  f.OpenAssets(1200);
  f.ctx().vars().SetPublic("Y", Value::Num(0.5, 1));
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
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 60);
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    for (int i = length(rng); i > 0; --i) text += pieces[piece(rng)];
    const std::string broken = CheckFormula(f.ctx(), f.engine(), f.sink(), text);
    ASSERT_EQ(broken, "") << "formula: " << text;
  }
}

}  // namespace
}  // namespace velt
