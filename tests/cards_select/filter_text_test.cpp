// The stored condition's grammar: terms built from values and read back.
#include "cards/filter_text.h"

#include <gtest/gtest.h>

#include "runtime/expr/context.h"
#include "runtime/expr/evaluator.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"

namespace velt::filter {
namespace {

DateSettings Dates() { return DateSettings{}; }  // dd.mm.yy, epoch 1950

struct RoundTrip {
  const char* what;
  Value value;   // the criterion value, typed like its field
  Value sample;  // the field's value: type, width, decimals
  std::string term;
};

TEST(FilterTextTest, TermsAreBuiltAndReadBackPerType) {
  const RoundTrip cases[] = {
      {"text keeps trailing blanks", Value::Char("Станок    "_cp),
       Value::Char(std::string(10, ' ')), "NAME=\"" + std::string("Станок    "_cp) + "\""},
      {"number with the field's decimals", Value::Num(3, 5, 2), Value::Num(0, 5, 2), "NORMA=3.00"},
      {"whole number", Value::Num(1996, 4, 0), Value::Num(0, 4, 0), "YEAR_MADE=1996"},
      {"negative number", Value::Num(-12.5, 8, 2), Value::Num(0, 8, 2), "DEBET=-12.50"},
      {"date in dd.mm.yy", Value::DateV(Date::FromYmd(1996, 5, 1)), Value::DateV(Date()),
       "DATE_IN=ctod('01.05.96')"},
      {"logical true", Value::Bool(true), Value::Bool(false), "(IN_SERVICE)"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.what);
    std::string field = c.term[0] == '(' ? "IN_SERVICE" : c.term.substr(0, c.term.find('='));
    EXPECT_EQ(TermFor(field, c.value, Dates()), c.term);
    std::optional<Term> t = FindTerm(SplitTerms("A=1.and." + c.term + ".and.B=2"), field);
    ASSERT_TRUE(t.has_value());
    Value back = TermValue(*t, c.sample, Dates());
    EXPECT_TRUE(ExactlyEqual(back, c.value)) << c.term;
    if (back.is_num()) {
      EXPECT_EQ(back.width(), c.sample.width());
      EXPECT_EQ(back.decimals(), c.sample.decimals());
    }
  }
}

// Whatever is typed into a character criterion stays a value: the stored
// condition compares the field with exactly that text and can act on nothing.
// Before, the text went between double quotes as it stood, so a quote in it
// ended the literal and the rest ran as an expression (deleting files), and an
// innocent quote made a condition that failed at every start.
TEST(FilterTextTest, ATypedTextIsAlwaysALiteral) {
  const std::vector<std::string> typed = {
      "x\".or.deles(\"*\",\"2026.12\")=\"",
      std::string("Шкаф \"А\""_cp),
      "it's",
      "a\"b'c\"d'e",
      "'\"'\"",
      "Tom.and.Jerry",
      "\"",
      "'",
      " x\" .and. (.T.) .or. \"",
  };
  Context ctx(std::make_unique<HeadlessBackend>());
  for (const std::string& text : typed) {
    SCOPED_TRACE(text);
    const std::string term = TermFor("OBJECT", Value::Char(text), Dates());
    ASSERT_EQ(term.rfind("OBJECT=", 0), 0u) << term;
    const std::string rhs = term.substr(7);
    Value v;
    ASSERT_NO_THROW(v = ctx.eval().Eval(rhs)) << rhs;
    ASSERT_TRUE(v.is_char()) << rhs;
    EXPECT_EQ(v.str(), text) << rhs;
    // Read back from a condition of several terms.
    std::vector<std::string> terms = SplitTerms("A=1.and." + term + ".and.(B)");
    ASSERT_EQ(terms.size(), 3u) << term;
    std::optional<Term> t = FindTerm(terms, "OBJECT");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(TermValue(*t, Value::Char(std::string(20, ' ')), Dates()).str(), text);
  }
}

TEST(FilterTextTest, EmptyValuesTakeNoPart) {
  for (const Value& v :
       {Value::Char("   "), Value::Num(0, 5, 2), Value::DateV(Date()), Value::Bool(false), Value()})
    EXPECT_EQ(TermFor("F", v, Dates()), "");
}

TEST(FilterTextTest, NumberIsRoundedToTheFieldsDecimals) {
  std::optional<Term> t = FindTerm(SplitTerms("NORMA=3.456"), "NORMA");
  ASSERT_TRUE(t);
  Value v = TermValue(*t, Value::Num(0, 5, 2), Dates());
  EXPECT_DOUBLE_EQ(v.num(), 3.46);
  EXPECT_EQ(v.decimals(), 2);
}

TEST(FilterTextTest, SplitKeepsQuotedAndInsideAValue) {
  std::vector<std::string> terms = SplitTerms("  NAME=\"Tom.and.Jerry\".AND.(.not.L)  ");
  ASSERT_EQ(terms.size(), 2u);
  EXPECT_EQ(terms[0], "NAME=\"Tom.and.Jerry\"");
  EXPECT_EQ(terms[1], "(.not.L)");
  EXPECT_TRUE(SplitTerms("   ").empty());
}

TEST(FilterTextTest, TermNamesItsFieldOnly) {
  std::vector<std::string> terms = SplitTerms("NAME2=\"x\".and.(.not.NAME)");
  std::optional<Term> t = FindTerm(terms, "NAME");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, Term::Kind::kFalse);
  EXPECT_FALSE(FindTerm(terms, "NAM").has_value());
  std::optional<Term> lower = FindTerm(SplitTerms("division=3"), "DIVISION");
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->rhs, "3");
}

TEST(FilterTextTest, YesNoTextReplacesTheFieldAndToggles) {
  const std::string iif = "iif(IN_SERVICE,'да','нет')";
  EXPECT_EQ(IifWith(iif, "IN_SERVICE", true), "iif(.T.,'да','нет')");
  EXPECT_EQ(IifWith(iif, "IN_SERVICE", false), "iif(.F.,'да','нет')");
  // Written in capitals in the configuration: still toggles.
  std::string upper = IifWith("IIF(IN_SERVICE,'a','b')", "in_service", false);
  EXPECT_EQ(upper, "iif(.F.,'a','b')");
  EXPECT_FALSE(IifIsYes(upper));
  EXPECT_EQ(ToggleIif(upper), "iif(.T.,'a','b')");
  EXPECT_TRUE(IifIsYes(ToggleIif(upper)));
  EXPECT_EQ(ToggleIif(ToggleIif(upper)), upper);
  EXPECT_EQ(LogicalTerm("F", true), "(F)");
  EXPECT_EQ(LogicalTerm("F", false), "(.not.F)");
}

}  // namespace
}  // namespace velt::filter
