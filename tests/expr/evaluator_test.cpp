/*
 * Runs expression texts through the evaluator and compares what comes back, as the compact text
 * Show() makes of a value or as the generic code of the raised error. Most checks go through the
 * fixture's Eval() or ErrorOf(), which call the evaluator directly, so an error arrives as an
 * exception. EvalText() is the other way in and hands errors to the context's handler. Each test
 * gets its own Context, but the evaluations within one test share variables, settings and handler,
 * so the order of lines there matters.
 */
#include <string>
#include <vector>

#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "tests/expr/expr_fixture.h"

namespace velt::testing {
namespace {

// One row of a table: the expression and the Show() form of its value. For numbers that form
// includes width and decimals, so "3" and "3.0" are different results.
struct Case {
  const char* text;
  std::string expected;
};

class EvaluatorTest : public ExprTest {};

TEST_F(EvaluatorTest, LiteralsOperatorsAndPrecedence) {
  // Decimals are part of what is checked: a sum keeps the larger count (0.1+0.2 gives 0.3), a
  // product adds them (1.25*2.00 gives 2.5000). Powers group from the left, so 2^3^2 is 8^2 = 64,
  // and unary minus binds tighter, so -2**2 is 4. String minus moves trailing blanks to the end.
  // The branch iif() does not choose must stay unevaluated, or undefined_name and 1/0 would fault.
  const std::vector<Case> cases = {
      {"1+1", "N:         2"},
      {"str(1+1)", "C:         2"},
      {"7/2", "N:         3.50"},
      {"6/2", "N:         3"},
      {"1.5*2", "N:         3.0"},
      {"1.25*2.00", "N:         2.5000"},
      {"0.1+0.2", "N:         0.3"},
      {"1+2*3", "N:         7"},
      {"(1+2)*3", "N:         9"},
      {"10-2-3", "N:         5"},
      {"2**10", "N:      1024"},
      {"2^3^2", "N:        64"},
      {"-2**2", "N:         4"},
      {"-(3-5)", "N:         2"},
      {"7%3", "N:         1"},
      {".5+.25", "N:         0.75"},
      {"'AB'+\"CD\"", "C:ABCD"},
      {"[AB]+'C'", "C:ABC"},
      {"'AB  '-'CD'", "C:ABCD  "},
      {"'ABC'='AB'", "L:T"},
      {"'AB'='ABC'", "L:F"},
      {"'ABC'=='AB'", "L:F"},
      {"'AB'=''", "L:T"},
      {"'AB'<>'ABC'", "L:T"},
      {"'AB'!='AB'", "L:F"},
      {"'AB'#'AC'", "L:T"},
      {"'B'>'A'", "L:T"},
      {"'ABC'<'ABD'", "L:T"},
      {"'AB'<'ABC'", "L:T"},
      {"'ABC'>='AB'", "L:T"},
      {"'BC'$'ABCD'", "L:T"},
      {"'X'$'ABC'", "L:F"},
      {"1=1.0", "L:T"},
      {"0.1+0.2=0.3", "L:T"},
      {"2<10", "L:T"},
      {".T..AND..F.", "L:F"},
      {".t. .or. .f.", "L:T"},
      {".NOT..T.", "L:F"},
      {"!.F.", "L:T"},
      {"(.not.(1=2))", "L:T"},
      {".y..and..not..n.", "L:T"},
      {"1=1.and.2=2.and.'a'='a'", "L:T"},
      {"1=2.or.3=3.and.4=4", "L:T"},
      {"!1=2", "L:T"},
      {"NIL", "U:"},
      {"nil==nil", "L:T"},
      {"nil=1", "L:F"},
      {"(1, 2, 3)", "N:         3"},
      {"ctod('01.05.96')", "D:19960501"},
      {"ctod('01.05.96')+30", "D:19960531"},
      {"30+ctod('01.05.96')", "D:19960531"},
      {"ctod('10.03.96')-ctod('01.03.96')", "N:         9"},
      {"ctod('10.03.96')-9", "D:19960301"},
      {"ctod('01.05.96')>ctod('30.04.96')", "L:T"},
      {"iif(1>2,'a','b')", "C:b"},
      {"IIF(.F., undefined_name, 2)", "N:         2"},
      {"if(.t., 1, 1/0)", "N:         1"},
      {"{1,2,3}[2]", "N:         2"},
      {"{{1,2},{3,4}}[2,1]", "N:         3"},
      {"{{1,2},{3,4}}[2][2]", "N:         4"},
      {"len({1,,3})", "N:         3"},
      {"eval({|a,b| a+b}, 2, 3)", "N:         5"},
      {"eval({|| 5})", "N:         5"},
      {"eval({|x| eval({|y| x*y}, 3)}, 4)", "N:        12"},
      {"eval({|a| a}, )", "U:"},
      {"eval({|a, b| b}, 1)", "U:"},
      {"eval({|x| x := x + 1, x * 10}, 1)", "N:        20"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

TEST_F(EvaluatorTest, ExactSettingChangesStringEquality) {
  EXPECT_EQ(Eval("'ABC'='AB'"), "L:T");
  // The same text runs before and after the switch, so nothing kept from the first run may fix the
  // comparison mode. By default = stops at the end of the right operand; with exact on, only
  // trailing blanks are ignored, while == counts them too.
  ctx().settings().exact = true;
  EXPECT_EQ(Eval("'ABC'='AB'"), "L:F");
  EXPECT_EQ(Eval("'AB  '='AB'"), "L:T");
  EXPECT_EQ(Eval("'AB  '=='AB'"), "L:F");
}

TEST_F(EvaluatorTest, DateFormatFollowsSettings) {
  EXPECT_EQ(Eval("dtoc(ctod('01.05.96'))"), "C:01.05.96");
  ctx().settings().dates.century = true;
  EXPECT_EQ(Eval("dtoc(ctod('01.05.1996'))"), "C:01.05.1996");
  // An empty date prints as blanks, not as an error or an empty string.
  EXPECT_EQ(Eval("dtoc(ctod(''))"), "C:          ");
}

TEST_F(EvaluatorTest, VariablesAndAssignments) {
  ctx().vars().SetPublic("COUNT", Value::Int(5));
  EXPECT_EQ(Eval("count*2"), "N:        10");
  EXPECT_EQ(Eval("M->Count+1"), "N:         6");
  // An assignment yields the value it stored, so the count goes 5, 6, 10 through these lines.
  EXPECT_EQ(Eval("count := count + 1"), "N:         6");
  EXPECT_EQ(Eval("count += 4"), "N:        10");
  EXPECT_EQ(Eval("count"), "N:        10");
  EXPECT_EQ(Eval("newvar := 'x'"), "C:x");  // an unknown name becomes a variable
  EXPECT_EQ(Eval("NEWVAR"), "C:x");
  ctx().vars().SetPublic("ARR", Value::NewArray(2));
  EXPECT_EQ(Eval("arr[2] := 7"), "N:         7");
  EXPECT_EQ(Eval("arr[2]*2"), "N:        14");
  // Ten significant characters.
  ctx().vars().SetPublic("LONGNAME_AB", Value::Int(1));
  // LONGNAME_AB and longname_axyz both shorten to LONGNAME_A, so they name one variable.
  EXPECT_EQ(Eval("longname_a"), "N:         1");
  EXPECT_EQ(Eval("longname_axyz"), "N:         1");
}

TEST_F(EvaluatorTest, AssignByNameAndTypeOf) {
  // The name is given with blanks around it and in lower case; both must be normalised for TOTAL
  // to find it.
  ctx().eval().AssignByName("  total ", Value::Int(3));
  EXPECT_EQ(Eval("TOTAL"), "N:         3");
  ctx().vars().SetPublic("NAME_VAR", Value::Char("TOTAL"));
  // The target is the variable whose name is held in name_var, so TOTAL changes and name_var does
  // not.
  EXPECT_EQ(Eval("&(name_var) := 9"), "N:         9");
  EXPECT_EQ(Eval("total"), "N:         9");

  // TypeOf() answers U for texts that do not parse or that fault, instead of raising. 1/0 is still
  // N because division by zero yields a default number.
  const std::vector<std::pair<const char*, char>> types = {
      {"1+1", 'N'}, {"'a'", 'C'},   {"date()", 'D'},   {".t.", 'L'},
      {"{1}", 'A'}, {"{||1}", 'B'}, {"nil", 'U'},      {"undefined_x", 'U'},
      {"1+", 'U'},  {"1+'a'", 'U'}, {"nofunc()", 'U'}, {"1/0", 'N'},
      {"", 'U'}};
  for (const auto& [text, type] : types) EXPECT_EQ(ctx().eval().TypeOf(text), type) << text;
  EXPECT_EQ(Eval("type('undefined_x')"), "C:U");
}

TEST_F(EvaluatorTest, MacroSubstitution) {
  ctx().vars().SetPublic("CFR", Value::Char("w+/b"));
  ctx().vars().SetPublic("DFILTER", Value::Char("X=1"));
  ctx().vars().SetPublic("FLD_FLD", Value::Char("NAME"));
  ctx().vars().SetPublic("NUM", Value::Int(3));
  Evaluator& e = ctx().eval();
  EXPECT_EQ(e.Substitute("&cfr"), "w+/b");
  EXPECT_EQ(e.Substitute("A->DIVISION=C->D1.AND.&dFILTER"), "A->DIVISION=C->D1.AND.X=1");
  EXPECT_EQ(e.Substitute("{|| at(var_fnd,&fld_fld.)<>0}"), "{|| at(var_fnd,NAME)<>0}");
  // The dot ends the macro name and is consumed, which lets text follow directly: NAME and X join
  // to NAMEX.
  EXPECT_EQ(e.Substitute("&fld_fld.X"), "NAMEX");
  // Only character variables are substituted; an unknown name or a number leaves the text as it
  // stands.
  EXPECT_EQ(e.Substitute("&undefined+1"), "&undefined+1");
  EXPECT_EQ(e.Substitute("&num"), "&num");
  EXPECT_EQ(e.Substitute("a & b"), "a & b");

  ctx().vars().SetPublic("X", Value::Int(1));
  ctx().vars().SetPublic("TEXT", Value::Char("X+1"));
  EXPECT_EQ(Eval("&text*2"), "N:         3");  // substituted before parsing: X+1*2
  // The bracketed form is evaluated as an expression of its own: (1+1)*2 = 4.
  EXPECT_EQ(Eval("&(text)*2"), "N:         4");
  EXPECT_EQ(Eval("X=1.AND.&dfilter"), "L:T");
}

TEST_F(EvaluatorTest, CompiledTextsAreCached) {
  auto a = ctx().eval().Compile("1+2");
  auto b = ctx().eval().Compile("1+2");
  // Comparing pointers shows that the second call returned the same compiled object, not an equal
  // one.
  EXPECT_EQ(a.get(), b.get());
  BlockPtr blk = ctx().eval().CompileBlock("{|| 1+2 }");
  EXPECT_EQ(blk->text(), "{|| 1+2 }");
  EXPECT_EQ(Show(blk->Call(ctx(), {})), "N:         3");
}

TEST_F(EvaluatorTest, BlocksSeeVariablesOfTheirCaller) {
  Value block = ctx().eval().Eval("{|n| n + base}");
  // BASE is set only after the block exists, so the name must be looked up when the block is
  // called.
  ctx().vars().SetPublic("BASE", Value::Int(10));
  Value arg[] = {Value::Int(5)};
  EXPECT_EQ(Show(ctx().eval().CallBlock(block, arg)), "N:        15");
  // A parameter hides a variable of the same name.
  EXPECT_EQ(Eval("eval({|base| base}, 1)"), "N:         1");
}

TEST_F(EvaluatorTest, FaultsRaiseEvalErrors) {
  std::string deep(250, '(');
  deep += "1";
  deep += std::string(250, ')');
  // A long chain has no brackets, yet it must hit the complexity limit just as deep nesting does.
  std::string chain = "1";
  for (int i = 0; i < 1000; ++i) chain += "+1";
  // 400 nines exceed the range of a double. As a literal that is an overflow at once; val() raises
  // nothing itself, so the code depends on the use: kBound as an index, kNumOverflow in
  // arithmetic, even when multiplied by 0.
  const std::vector<std::pair<std::string, int>> cases = {
      {"1+", gen::kSyntax},
      {"(1", gen::kSyntax},
      {"'abc", gen::kSyntax},
      {"", gen::kSyntax},
      {"1 2", gen::kSyntax},
      {"x :=", gen::kSyntax},
      {"1 := 2", gen::kSyntax},
      {"a..b", gen::kSyntax},
      {"{|a| a", gen::kSyntax},
      {"undefined_x", gen::kNoVar},
      {"M->undefined_x", gen::kNoVar},
      {"nofunc()", gen::kNoFunc},
      {"sub('abc',1)", gen::kNoFunc},  // prefixes need four letters
      {"1+'a'", gen::kArg},
      {"'a'*2", gen::kArg},
      {"substr(1,1)", gen::kArg},
      {".t..and.1", gen::kArg},
      {"iif(1,2,3)", gen::kArg},
      {"1<'a'", gen::kArg},
      {"{1}[5]", gen::kBound},
      {"{1}[0]", gen::kBound},
      {"Q->NAME", gen::kNoAlias},
      {"B->NAME", gen::kNoAlias},
      {deep, gen::kComplexity},
      {std::string(300, '-') + "1", gen::kComplexity},
      {chain, gen::kComplexity},
      {"replicate('ab', 100000000)", gen::kStrOverflow},
      {std::string(400, '9'), gen::kNumOverflow},
      {"val(replicate('9', 400))*0", gen::kNumOverflow},
      {"{1}[val(replicate('9', 400))]", gen::kBound},
      {"{1}[sqrt(-1)-val(replicate('9', 400))]", gen::kNumOverflow},
      {"ctod('01.01.96')+val(replicate('9', 400))", gen::kNumOverflow},
  };
  // Some texts run to hundreds of characters or more, so the failure message shows only the first
  // 40.
  for (const auto& [text, code] : cases) EXPECT_EQ(ErrorOf(text), code) << text.substr(0, 40);
}

TEST_F(EvaluatorTest, RunawayRecursionIsAnErrorNotACrash) {
  ctx().vars().SetPublic("B");
  // The block finds itself through the variable b at each call, so the recursion has no end of its
  // own.
  Eval("b := {|| eval(b)}");
  EXPECT_EQ(ErrorOf("eval(b)"), gen::kComplexity);
  // The evaluator is usable afterwards.
  EXPECT_EQ(Eval("1+1"), "N:         2");
}

TEST_F(EvaluatorTest, DivisionByZeroGoesToTheHandler) {
  EXPECT_EQ(Eval("1/0"), "N:         0");  // no handler: the default 0
  std::vector<int> seen;
  ctx().set_error_handler([&](Context&, const ErrorInfo& e) {
    seen.push_back(e.gen_code);
    return ErrorResult{ErrorResult::Action::kDefault, Value::Int(0)};
  });
  // The handler's 0 replaces only the quotient and evaluation goes on: 0+1 = 1.
  EXPECT_EQ(Eval("10/(2-2)+1"), "N:         1");
  EXPECT_EQ(Eval("5%0"), "N:         0");
  EXPECT_EQ(seen, (std::vector<int>{gen::kZeroDiv, gen::kZeroDiv}));
}

TEST_F(EvaluatorTest, ProtectHandsErrorsToTheHandler) {
  std::vector<ErrorInfo> seen;
  int retries = 1;
  ctx().set_error_handler([&](Context&, const ErrorInfo& e) {
    seen.push_back(e);
    // The first call sees 1 and asks for a retry; the second sees 0 and falls through to the
    // default.
    if (retries-- > 0) return ErrorResult{ErrorResult::Action::kRetry, Value()};
    return ErrorResult{ErrorResult::Action::kDefault, Value::Bool(false)};
  });
  // The default stands for the whole expression, not for the missing variable, so the +1 is not
  // applied to it.
  EXPECT_EQ(Show(ctx().EvalText("undefined_x+1")), "L:F");
  ASSERT_EQ(seen.size(), 2u);  // retried once, then the default
  EXPECT_EQ(seen[0].gen_code, gen::kNoVar);
  EXPECT_EQ(seen[0].subsystem, "BASE");
  // The name is reported in upper case and cut to its ten significant characters.
  EXPECT_EQ(seen[0].operation, "UNDEFINED_");
  EXPECT_TRUE(seen[0].can_default);
  EXPECT_EQ(Show(ctx().EvalText("2*3")), "N:         6");
}

// The screen functions follow the window's size.
TEST_F(EvaluatorTest, ScreenFunctionsFollowTheWindowsSize) {
  // Evaluating the expected number as well gives both sides the same width and padding.
  EXPECT_EQ(Eval("MAXROW()"), Eval("24"));
  screen_->PushResize(43, 132);
  ctx().console().InKey(-1);  // the resize is read
  EXPECT_EQ(Eval("MAXROW()"), Eval("42"));
  EXPECT_EQ(Eval("MAXCOL()"), Eval("131"));
  // The last cell of the new size is 42, 131, counting from 0; it lies outside the old screen,
  // whose last row was 24.
  Eval("SETPOS(42, 131)");
  EXPECT_EQ(Eval("ROW()"), Eval("42"));
  EXPECT_EQ(Eval("COL()"), Eval("131"));
}

}  // namespace
}  // namespace velt::testing
