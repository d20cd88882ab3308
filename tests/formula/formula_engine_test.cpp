#include "formula/formula_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formula/formula_functions.h"
#include "tests/formula/formula_fixture.h"

namespace velt {
namespace {

class FormulaEngineTest : public ::testing::Test, public FormulaContext {};

struct ValueCase {
  std::string text;
  double value;
  int decimals = -1;  // -1: not checked
};

TEST_F(FormulaEngineTest, Values) {
  const std::vector<ValueCase> cases = {
      // Precedence and grouping.
      {"2+3*4", 14, 0},
      {"2*3+4", 10, 0},
      {"10-4-3", 3},
      {"12/2/3", 2, 0},
      {"(2+3)*4", 20},
      {"2*3*4", 24},
      {"24/2*3", 36},
      {"2-3*4+5", -5},
      {"0-5", -5},
      {"2*3;4", 4},
      // "^" groups from the right and its exponent takes a following product.
      {"2^3^2", 512},
      {"2^2*3", 64},
      {"3*2^2", 12},
      {"2^2+1", 5},
      {"1+2*3^2", 19},
      {"2^3*2+1", 65},
      {"(2^2)*3", 12},
      {"4^0.5", 2, 2},
      // Numbers.
      {".5*2", 1, 1},
      {"5.", 5, 0},
      {"1.25+1", 2.25, 2},
      {"1.5*1.5", 2.25, 2},
      {"10/4", 2.5, 2},
      // Functions.
      {"INR(2.5)", 3, 0},
      {"INR(0-2.5)", -2},
      {"INR(0-2.7)", -2},
      {"INT(0-2.7)", -2, 0},
      {"INT(2.7)", 2},
      {"ABS(0-3.5)", 3.5, 1},
      {"SQR(3)", 9},
      {"SQRT(16)", 4},
      {"SQRT(0)", 0},
      {"EXP(0)", 1},
      {"LOG(EXP(2))", 2},
      {"INT((7+1)/3)", 2},
      // Conditionals: a sign test for IIF, a zero test for CASE.
      {"IIF(0,1,2)", 1},
      {"IIF(0-1,1,2)", 1},
      {"IIF(0.5,1,2)", 2},
      {"CASE(0,1,2)", 1},
      {"CASE(0.5,1,2)", 2},
      {"CASE(0-1,1,2)", 2},
      {"IIF(1,X,2)", 2},  // the untaken argument is not evaluated
      {"IIF(0,1,LOG(0))", 1},
      {"IIF(0,1,2,3)", 1},  // skipped to the closing parenthesis
      {"IIF(1,IIF(0,1,2),3)", 3},
      {"IIF(0,IIF(1,1,2),3)", 2},
      {"IIF(1,2,3)*2+1", 7},
      {"1+IIF(0,2*3,4)", 7},
      {"IIF(1,2),(3,4)", 4},  // a ")" at depth 0 does not stop the skip
      // Statements and targets.
      {"A=2;B=A*3;A+B", 8},
      {"A=1;A=A+1;A*10", 20},
      {"A=5", 5},
  };
  for (const ValueCase& c : cases) {
    const Value v = engine().FORMULA(c.text);
    ASSERT_TRUE(v.is_num()) << c.text;
    EXPECT_FALSE(engine().TOKENERROR()) << c.text;
    EXPECT_FALSE(TokenError()) << c.text;
    EXPECT_NEAR(v.num(), c.value, 1e-9 * std::max(1.0, std::fabs(c.value))) << c.text;
    if (c.decimals >= 0) {
      EXPECT_EQ(v.decimals(), c.decimals) << c.text;
    }
    EXPECT_EQ(engine().STACKTOP(), 0) << c.text;
  }
  EXPECT_TRUE(sink().reports.empty());
}

struct ErrorCase {
  std::string text;
  int position;  // as POSERROR gives it when the error is shown
};

TEST_F(FormulaEngineTest, ErrorsAndTheirPositions) {
  const std::vector<ErrorCase> cases = {
      {"", 0},    // an empty formula
      {"-5", 1},  // no unary minus
      {"3*-1", 3},
      {"0^2", 2},  // "^" needs a base above 0
      {"(0-2)^2", 6},
      {"1+2;", 4},  // an empty statement follows
      {"1;;2", 3},
      {"LOG(0)", 6},
      {"LOG(0-1)", 8},
      {"SQRT(0-1)", 9},
      {"1/0", 3},
      {"1/(2-2)+5", 8},      // the product reads its operator first
      {"X", 1},              // undefined
      {"1)", 2},             // unmatched
      {"(1", 2},             // the end inside parentheses
      {"1,2", 2},            // a comma outside a conditional
      {"IIF(0,1)", 8},       // fewer than three arguments
      {"IIF(1,2)", 9},       // the skip of the untaken argument fails at the end
      {"IIF(1,2;3)", 9},     // ... or at a ";", and the level reads the 3
      {"IIF(1,2,3,4)", 11},  // one token beyond the stray comma
      {"2A", 2},
      {"1+a", 3},   // a small letter
      {"1 +2", 2},  // a blank
      {"1.2.3", 3},
      {"IF(1)", 3},
      {"ABCDEFGHIJK+1", 11},  // a name too long
      {"A=1;B", 5},
      {"INT(1,2)", 7},  // the level reads the 2 after the function
  };
  for (const ErrorCase& c : cases) {
    sink().reports.clear();
    const Value v = engine().FORMULA(c.text);
    ASSERT_TRUE(v.is_num()) << c.text;
    EXPECT_EQ(v.num(), 0) << c.text;
    EXPECT_TRUE(engine().TOKENERROR()) << c.text;
    EXPECT_TRUE(TokenError()) << c.text;
    EXPECT_EQ(engine().STACKTOP(), 0) << c.text;
    ASSERT_EQ(sink().reports.size(), 1u) << c.text;
    EXPECT_EQ(sink().reports[0].text, c.text);
    EXPECT_EQ(sink().reports[0].position, c.position) << c.text;
    EXPECT_EQ(sink().reports[0].caret_col, 39 - 37 + std::min(c.position, 72)) << c.text;
  }
}

TEST_F(FormulaEngineTest, TokenErrorStaysUntilTheNextFormulaWhichEvaluatesNormally) {
  engine().FORMULA("LOG(0)");
  EXPECT_TRUE(TokenError());
  EXPECT_EQ(engine().STACKTOP(), 0);
  EXPECT_EQ(engine().FORMULA("1+1").num(), 2);
  EXPECT_FALSE(TokenError());
}

TEST_F(FormulaEngineTest, SaveStackHoldsFiftyLevels) {
  // Parentheses, functions, conditionals and products take one level each,
  // "^" two.
  struct DepthCase {
    std::string text;
    bool ok;
  };
  auto parens = [](int n) { return std::string(n, '(') + "7" + std::string(n, ')'); };
  auto ints = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "INT(";
    return s + "7" + std::string(n, ')');
  };
  auto iifs = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "IIF(0,";
    s += "7";
    for (int i = 0; i < n; ++i) s += ",0)";
    return s;
  };
  auto products = [](int n) {  // 1+2*(1+2*(...)): a product and a parenthesis per step
    std::string s;
    for (int i = 0; i < n; ++i) s += "1+2*(";
    return s + "1" + std::string(n, ')');
  };
  auto powers = [](int n) {  // 1^1^...: two levels per "^"
    std::string s = "1";
    for (int i = 0; i < n; ++i) s += "^1";
    return s;
  };
  const std::vector<DepthCase> cases = {
      {parens(50), true}, {parens(51), false}, {ints(50), true},     {ints(51), false},
      {iifs(50), true},   {iifs(51), false},   {products(25), true}, {products(26), false},
      {powers(25), true}, {powers(26), false}, {parens(200), false},
  };
  for (const DepthCase& c : cases) {
    sink().reports.clear();
    const Value v = engine().FORMULA(c.text);
    EXPECT_EQ(engine().TOKENERROR(), !c.ok) << c.text;
    EXPECT_EQ(engine().STACKTOP(), 0) << c.text;
    if (c.ok) {
      EXPECT_GT(v.num(), 0) << c.text;
    } else {
      EXPECT_EQ(v.num(), 0) << c.text;
    }
    EXPECT_EQ(engine().FORMULA("2*3").num(), 6) << "after " << c.text;
  }
}

TEST_F(FormulaEngineTest, TargetsVanishUnlessTheyExisted) {
  ctx().vars().SetPublic("B", Value::Int(100));
  EXPECT_EQ(engine().FORMULA("A=2;B=A*3;A+B").num(), 8);
  EXPECT_EQ(ctx().vars().Find("A"), nullptr);
  ASSERT_NE(ctx().vars().Find("B"), nullptr);
  EXPECT_EQ(ctx().vars().Find("B")->num(), 6);
  // A private of the caller is assigned too, and stays the caller's.
  {
    ProcScope proc(ctx(), "CALLER");
    proc.Private("C", Value::Int(1));
    EXPECT_EQ(engine().FORMULA("C=C+1;C").num(), 2);
    EXPECT_EQ(ctx().vars().Find("C")->num(), 2);
  }
  EXPECT_EQ(ctx().vars().Find("C"), nullptr);
  // A variable created before an error vanishes as well.
  engine().FORMULA("D=1;LOG(0)");
  EXPECT_EQ(ctx().vars().Find("D"), nullptr);
}

TEST_F(FormulaEngineTest, NamesReadFieldsBeforeVariables) {
  OpenAssets(1200);
  ctx().vars().SetPublic("DEBET", Value::Int(5));
  ctx().vars().SetPublic("RATE", Value::Num(15, 2));
  ctx().vars().SetPublic("TEXT", Value::Char("15"));
  ctx().vars().SetPublic("YES", Value::Bool(true));
  struct NameCase {
    std::string text;
    double value;  // NaN: an error
  };
  const double kError = std::nan("");
  const std::vector<NameCase> cases = {
      {"DEBET", 1200},  // the field, not the variable
      {"DEBET*RATE/1200", 15}, {"A=INR(DEBET*15/1200);IIF(A,0,A)", 15},
      {"KREDIT", 0},     // a blank numeric field
      {"NAME", kError},  // a character field
      {"DATEIN", kError},      {"USED", 0},  // a logical field reads 1 or 0
      {"YES", kError},  // a logical variable is no number: TOKENERROR stays unread
      {"TEXT", kError},                                  // a character variable
      {"NOSUCH", kError},      {"DEBET=7;DEBET", 1200},  // a target never writes a field
  };
  for (const NameCase& c : cases) {
    const Value v = engine().FORMULA(c.text);
    if (std::isnan(c.value)) {
      EXPECT_TRUE(engine().TOKENERROR()) << c.text;
    } else {
      EXPECT_FALSE(engine().TOKENERROR()) << c.text;
      EXPECT_DOUBLE_EQ(v.num(), c.value) << c.text;
    }
  }
  EXPECT_EQ(ctx().vars().Find("DEBET")->num(), 7);
  // A true logical field reads 1: the conditional takes its third argument.
  ASSERT_TRUE(ctx().area().Put(ctx().area().FieldIndex("USED"), Value::Bool(true)).ok());
  EXPECT_DOUBLE_EQ(engine().FORMULA("USED*3").num(), 3);
  EXPECT_DOUBLE_EQ(engine().FORMULA("IIF(USED,0,5)").num(), 5);
  EXPECT_FALSE(engine().TOKENERROR());
  // The field keeps its decimals through the arithmetic.
  EXPECT_EQ(engine().FORMULA("DEBET+1").decimals(), 2);
}

TEST_F(FormulaEngineTest, IifTestsTheSignOfTheAssetFigure) {
  OpenAssets(0);
  const std::string f = "A=INR(DEBET*15/1200);IIF(A,0,A)";
  const struct {
    double debet, amount;
  } cases[] = {{0, 0}, {1200, 15}, {100, 1}, {40, 1}, {39, 0}, {-1200, 0}};
  for (const auto& c : cases) {
    SetField("DEBET", c.debet);
    EXPECT_DOUBLE_EQ(engine().FORMULA(f).num(), c.amount) << c.debet;
  }
}

TEST_F(FormulaEngineTest, RegisteredByName) {
  EXPECT_EQ(&FormulaEngineOf(ctx()), &engine());
  RegisterFormulaFunctions(ctx(), engine());
  EXPECT_EQ(ctx().eval().Eval("FORMULA('2+3*4')").num(), 14);
  EXPECT_FALSE(ctx().eval().Eval("TOKENERROR").log());
  EXPECT_EQ(ctx().eval().Eval("FORMULA('LOG(0)')").num(), 0);
  EXPECT_TRUE(ctx().eval().Eval("TOKENERROR").log());
  EXPECT_EQ(ctx().eval().Eval("MAXSTACK").num(), 50);
  // The scanner by name.
  ctx().eval().Eval("LOADFORMUL('X1=2*Y')");
  EXPECT_EQ(ctx().eval().Eval("NEXTCELLS()").str(), "X1");
  EXPECT_EQ(ctx().eval().Eval("NEXTTOKEN()").str(), "2");
  EXPECT_EQ(ctx().eval().Eval("NEXTTYPET()").num(), 9);
  EXPECT_EQ(ctx().eval().Eval("POSERROR()").num(), 4);
  EXPECT_TRUE(ctx().eval().Eval("NEXTPAREN()").log());
}

}  // namespace
}  // namespace velt
