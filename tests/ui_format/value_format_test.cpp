/*
 * Calls the text helpers for numbers, words, formulas and templates directly from C++ and compares
 * the exact bytes they give, padding blanks included. Template filling, and calls by name from
 * stored text, also need a Context, which the fixture builds on a headless backend. Each test gets
 * a fixture object of its own, so variables published and error handlers set in one test do not
 * reach the next.
 */
#include "ui/format/value_format.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"

namespace velt {
namespace {

class ValueFormatTest : public ::testing::Test {
 protected:
  // The functions must be registered before a test evaluates text, since names such as strroun are
  // looked up in this context's function table.
  ValueFormatTest() : ctx_(std::make_unique<HeadlessBackend>()) {
    RegisterFormatFunctions(ctx_.functions());
  }
  Context ctx_;
};

// Width and decimals travel with the number and decide the layout: N(7, 10, 2) is 7 in ten
// columns, two of them after the point.
Value N(double x, int w, int d) { return Value::Num(x, w, d); }
std::string S(std::string_view s) { return std::string(s); }
std::string Blanks(int n) { return std::string(n, ' '); }

TEST_F(ValueFormatTest, NumberTexts) {
  struct Case {
    std::string got, want;
  };
  // Zero comes out as blanks of the full width. A character argument adds its own decimals to the
  // ten columns: "12.50" takes 10 + 1 + 2 = 13. STRROUN blanks the point and decimals of a whole
  // amount but keeps the width, so 7 as 10,2 ends in three blanks, while 1234.5 keeps its ".50".
  // PICTN ignores the value and fills the width with nines: 12,2 gives nine, the point and two.
  const std::vector<Case> cases = {
      {STRNUM(Value::Int(0)), Blanks(10)},
      {STRNUM(Value::Char("0.00")), Blanks(13)},
      {STRNUM(Value::Int(5)), "         5"},
      {STRNUM(Value::Char("12.50")), "        12.50"},
      {STRNUM(Value::Int(5), 4), "   5"},
      {STRNUM(Value::Int(0), 4), Blanks(4)},
      {STRNUM(N(12.5, 8, 2), 6), "    13"},
      {STRROUN(N(7, 10, 2)), "      7   "},
      {STRROUN(N(1234, 10, 2)), "   1234   "},
      {STRROUN(N(1234.5, 10, 2)), "   1234.50"},
      {STRROUN(N(7, 10, 0)), "         7"},
      {STRROUN(N(-3, 8, 1)), "    -3  "},
      {SROUN("12.34"), "12   "},
      {SROUN("abc"), "abc"},
      {SROUN(".5"), "  "},
      {STRLINE(N(7, 10, 2)), "7"},
      {STRLINE(N(7.25, 10, 2)), "7_25"},
      {PICTN(N(1, 12, 2)), "999999999.99"},
      {PICTN(N(-5, 12, 2)), "999999999.99"},
      {PICTN(N(3, 10, 0)), "9999999999"},
      {PICTN(N(0, 15, 2)), "999999999999.99"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST_F(ValueFormatTest, WidthsEmptyValuesAndPrintableTexts) {
  DateSettings dd;
  DateSettings century;
  century.century = true;
  Value date = Value::DateV(Date::FromYmd(1996, 5, 1));

  EXPECT_EQ(LENVAR(Value::Char("abc")).num(), 3);
  EXPECT_EQ(LENVAR(N(1, 12, 2)).num(), 12);
  EXPECT_EQ(LENVAR(date).num(), 8);
  EXPECT_EQ(LENVAR(Value::Bool(true)).num(), 1);
  EXPECT_TRUE(LENVAR(Value::NewArray(2)).is_nil());

  // NULVAR keeps the type and shape and empties the content: three characters become three blanks,
  // and a 12,2 number becomes a 12,2 zero.
  EXPECT_EQ(NULVAR(Value::Char("abc")).str(), "   ");
  Value zero = NULVAR(N(5, 12, 2));
  EXPECT_EQ(zero.num(), 0);
  EXPECT_EQ(zero.width(), 12);
  EXPECT_EQ(zero.decimals(), 2);
  EXPECT_TRUE(NULVAR(date).date().empty());
  EXPECT_FALSE(NULVAR(Value::Bool(true)).log());
  EXPECT_TRUE(NULVAR(Value()).is_nil());

  EXPECT_EQ(VARSTR(Value::Char(" x "), dd).str(), " x ");
  EXPECT_EQ(VARSTR(N(1, 10, 2), dd).str(), "      1.00");
  EXPECT_EQ(VARSTR(date, dd).str(), "01.05.96");
  // The century makes the text ten characters long, though LENVAR, which takes no date settings,
  // says 8.
  EXPECT_EQ(VARSTR(date, century).str(), "01.05.1996");
  EXPECT_EQ(VARSTR(Value::Bool(true), dd).str(), S("ДА"_cp));
  // False gives two blanks, as wide as the two CP866 bytes of "ДА", so columns stay aligned.
  EXPECT_EQ(VARSTR(Value::Bool(false), dd).str(), "  ");
  EXPECT_TRUE(VARSTR(Value::NewArray(1), dd).is_nil());
}

// A stored condition asking for the billionth word of a short text is
// evaluated for every record of a scan: each call must end as soon as the
// words have run out. A child with a watchdog of many times the need runs the
// scan; before the bound it spent a billion steps per call.
TEST_F(ValueFormatTest, AWordPastTheLastCostsNoMoreThanTheText) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // SIGALRM ends a child that runs too long, so the waitpid below cannot block for good;
    // WIFEXITED is then false. Exit code 2 means a wrong answer instead.
    alarm(20);
    for (int i = 0; i < 200; ++i)
      if (!ctx_.EvalText("psubstr(\"one two\", 1000000000) = \"\"").log()) _exit(2);
    // _exit leaves without the exit handlers and buffered output the child inherited from the test
    // runner.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(ValueFormatTest, WordsKeysAndFormulaTexts) {
  EXPECT_EQ(PSUBSTR("  A=1   B=2 ", 1).str(), "A=1");
  EXPECT_EQ(PSUBSTR("  A=1   B=2 ", 2).str(), "B=2");
  EXPECT_EQ(PSUBSTR("  A=1   B=2 ", 3).str(), "");
  EXPECT_EQ(PSUBSTR("", 1).str(), "");
  // Words count from 1: number 0 gives nil, while a number past the last word gives an empty text.
  EXPECT_TRUE(PSUBSTR("A", 0).is_nil());
  EXPECT_EQ(PSUBSTR("A B", 1 << 30).str(), "");

  // 31 and 249 lie just outside the accepted codes 32 and 248; 59 and 219 are refused though codes
  // on both sides of them pass.
  for (int k : std::vector<int>{219, 59, 31, 249, 0, -5, 300}) EXPECT_FALSE(ISDATA(k)) << k;
  for (int k : std::vector<int>{32, 'a', 'Z', 0x80, 0x9F, 0xA0, 0xEF, 248})
    EXPECT_TRUE(ISDATA(k)) << k;

  EXPECT_EQ(TRANSLATE("a = inr(debet*15/1200);\r\n iif(a, 0, a)"),
            "A=INR(DEBET*15/1200);IIF(A,0,A)");
  // 0x8D followed by a line feed is a soft line break, and both bytes go.
  EXPECT_EQ(TRANSLATE(S("сумма + 1"_cp) + "\x8D\n" + S("б"_cp)), S("СУММА+1Б"_cp));
  EXPECT_EQ(TRANSLATE(S("Н Н"_cp)), S("НН"_cp));  // 141 without LF is a letter

  EXPECT_EQ(NEXTCHAR("abc", 0), "a");
  EXPECT_EQ(NEXTCHAR("abc", 2), "c");
  EXPECT_EQ(NEXTCHAR("abc", 3), "");
  EXPECT_EQ(NEXTCHAR("abc", -1), "");
  // A zero byte reads like the end of the text. The explicit length 3 is needed, as a plain
  // literal would stop at that byte.
  EXPECT_EQ(NEXTCHAR(std::string_view("a\0b", 3), 1), "");
}

TEST_F(ValueFormatTest, TemplatesAreFilled) {
  ctx_.vars().SetPublic("Q", Value::Char("q"));
  // A group ends at the first closing brace, so "{{1}}" leaves its second one as text. An unclosed
  // group, or a zero byte, ends the output there.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a{1+1}b", "a         2b"},
      {"a{}b", "ab"},
      {"ab{1+1", "ab"},
      {"x}y", "x}y"},
      {"{q}{.t.}{.f.}!", S("qДА  !"_cp)},
      {"{ctod('01.05.96')}", "01.05.96"},
      {"{{1}}", "}"},  // the group is "{1", which does not parse; see below
      {std::string("ab\0{1}", 6), "ab"},
      {"", ""},
  };
  int faults = 0;
  // The default ErrorResult lets the fill go on, with nothing put in place of the failed group.
  ctx_.set_error_handler([&](Context&, const ErrorInfo&) {
    ++faults;
    return ErrorResult{};
  });
  for (const auto& [tmpl, want] : cases) EXPECT_EQ(STRFRM(ctx_, tmpl), want) << tmpl;
  EXPECT_EQ(faults, 1);  // "{1" went to the handler, the template went on

  EXPECT_EQ(STRFRM(ctx_, "[{NO_SUCH}]"), "[]");
  EXPECT_EQ(faults, 2);
}

// A form filled again and again reads the variables as they are at each
// fill; a group that does not compile, and a macro, are met at every fill.
TEST_F(ValueFormatTest, AFormFilledManyTimesIsTheTemplateFilledEachTime) {
  int faults = 0;
  ctx_.set_error_handler([&](Context&, const ErrorInfo&) {
    ++faults;
    return ErrorResult{};
  });
  ctx_.vars().SetPublic("N", N(1, 3, 0));
  ctx_.vars().SetPublic("WHICH", Value::Char("N"));
  // Built once, before Q exists and without a context, so the variables can be read in Fill alone.
  const TemplateForm form("<{N}|{&WHICH.+1}|{1+}|{Q}>");
  const std::string tmpl = "<{N}|{&WHICH.+1}|{1+}|{Q}>";
  struct Step {
    double n;
    const char* which;
    const char* q;
  };
  // The last step changes the macro's text as well: WHICH "N" with N = 25 evaluates N+1 = 26, but
  // WHICH "3" evaluates 3+1 = 4 whatever N holds.
  for (const Step& st : {Step{1, "N", "a"}, Step{25, "N", "bb"}, Step{7, "3", "c"}}) {
    ctx_.vars().SetPublic("N", N(st.n, 3, 0));
    ctx_.vars().SetPublic("WHICH", Value::Char(st.which));
    ctx_.vars().SetPublic("Q", Value::Char(st.q));
    const int before = faults;
    const std::string want = STRFRM(ctx_, tmpl);
    const int per_fill = faults - before;
    EXPECT_EQ(form.Fill(ctx_), want) << st.n;
    EXPECT_EQ(faults - before, 2 * per_fill) << "the form reports what the template reports";
    // Guards against both ways agreeing on a text that lacks the current value of Q.
    EXPECT_NE(want.find(st.q), std::string::npos) << want;
  }
  EXPECT_EQ(faults, 6);  // "1+" at each of three fills, by each of the two
}

TEST_F(ValueFormatTest, StoredTextsCallThemByName) {
  ctx_.vars().SetPublic("D1", N(7, 10, 2));
  ctx_.vars().SetPublic("D2", Value::Char("x"));
  ctx_.vars().SetPublic("SUMMA", Value::Char("a = b * 2"));
  // The three trailing blanks of STRROUN survive the joining; with the ' ' added, four stand
  // before the x.
  EXPECT_EQ(ctx_.eval().Eval("strroun(D1)+' '+D2").str(), "      7    x");
  EXPECT_EQ(ctx_.eval().Eval("translate(substr(SUMMA,1,50))").str(), "A=B*2");
  EXPECT_EQ(ctx_.eval().Eval("strfrm('n={1+1}')").str(), "n=         2");
  EXPECT_EQ(ctx_.eval().Eval("STRNUM(0, 3)").str(), "   ");
  // The variable carries its 10,2 shape into the call: seven nines, the point and two more.
  EXPECT_EQ(ctx_.eval().Eval("pictn(D1)").str(), "9999999.99");
  EXPECT_TRUE(ctx_.eval().Eval("isdata(65)").log());
  EXPECT_EQ(ctx_.eval().Eval("psubstr('a b', 2)").str(), "b");
  EXPECT_EQ(ctx_.eval().Eval("lenvar(D2)").num(), 1);
  EXPECT_EQ(ctx_.eval().Eval("varstr(.t.)").str(), S("ДА"_cp));
  EXPECT_EQ(ctx_.eval().Eval("nulvar(D1)").decimals(), 2);
  EXPECT_EQ(ctx_.eval().Eval("nextchar('abc', 1)").str(), "b");
  EXPECT_EQ(ctx_.eval().Eval("sroun('1.5')").str(), "1  ");
  EXPECT_EQ(ctx_.eval().Eval("strline(D1)").str(), "7");
}

}  // namespace
}  // namespace velt
