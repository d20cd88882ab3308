// Memory variables, procedure scopes and the function table's look-up.
#include "runtime/expr/variables.h"

#include <stdexcept>
#include <string>

#include "runtime/expr/context.h"
#include "tests/expr/expr_fixture.h"

namespace velt::testing {
namespace {

// These tests drive one interpreter context through its variable store, its procedure scopes and
// its function table, and compare printed values. Scopes nest as C++ blocks: opening one adds a
// call stack entry, and closing it drops its privates, so hidden variables of the same name show
// again. Values are read either straight from the store or by evaluating expression text. The
// function table is checked for shortened names, replacement and rejected arguments. Steps within
// a test depend on order, because each one sees the variables, cursor and colour left by those
// before it.
class VariablesTest : public ExprTest {
 protected:
  // Looks the name up directly instead of evaluating it, so a missing variable gives "none" where
  // an expression would raise an error.
  std::string Get(const char* name) {
    const Value* v = ctx().vars().Find(name);
    return v ? Show(*v) : "none";
  }
};

TEST_F(VariablesTest, PrivatesHideAndReturn) {
  ctx().vars().SetPublic("RETR", Value::Int(1));
  {
    ProcScope outer(ctx(), "JOURFUNC", 10);
    outer.Private("RETR", Value::Int(2));
    outer.Private("OLD_COLOR", Value::Char("w/b"));
    EXPECT_EQ(Get("retr"), "N:         2");
    {
      // A called procedure sees its caller's privates by name ...
      ProcScope inner(ctx(), "INPVELT", 20);
      EXPECT_EQ(Eval("old_color"), "C:w/b");
      // ... and its own declaration hides them until it returns.
      inner.Private("OLD_COLOR", Value::Char("n/w"));
      EXPECT_EQ(Get("OLD_COLOR"), "C:n/w");
      // INPVELT has no RETR of its own, so the search goes outward and stops at JOURFUNC's
      // private. That one reads 3 after the inner scope closes, while the public beneath it stays
      // 1.
      Eval("retr := 3");   // assigns the visible one: the caller's private
      // The new variable belongs to the innermost open scope, so it is gone as soon as INPVELT
      // closes, although JOURFUNC is still running.
      Eval("fresh := 1");  // unknown: becomes a private of INPVELT
      EXPECT_EQ(Get("FRESH"), "N:         1");
      ASSERT_EQ(ctx().call_stack().size(), 2u);
      // The stack runs from the outermost caller to the innermost procedure, so index 1 is the one
      // called last.
      EXPECT_EQ(ctx().call_stack()[1].name, "INPVELT");
    }
    EXPECT_EQ(Get("OLD_COLOR"), "C:w/b");
    EXPECT_EQ(Get("RETR"), "N:         3");
    EXPECT_EQ(Get("FRESH"), "none");
  }
  EXPECT_EQ(Get("RETR"), "N:         1");
  EXPECT_EQ(Get("OLD_COLOR"), "none");
  EXPECT_TRUE(ctx().call_stack().empty());
}

TEST_F(VariablesTest, PrivatesVanishWhenAnExceptionLeaves) {
  ctx().vars().SetPublic("X", Value::Int(1));
  auto proc = [&] {
    // The scope is a local object, so stack unwinding closes it when the exception passes through;
    // no explicit clean-up call is involved.
    ProcScope p(ctx(), "FAILS", 5);
    p.Private("X", Value::Int(2));
    p.Private("TEMP", Value::Int(3));
    ctx().eval().Eval("undefined_name");  // throws
  };
  EXPECT_THROW(proc(), EvalError);
  EXPECT_EQ(Get("X"), "N:         1");
  EXPECT_EQ(Get("TEMP"), "none");
  EXPECT_TRUE(ctx().call_stack().empty());
  // The call stack and the variable scopes are checked separately, since both have to be back at
  // their starting level.
  EXPECT_EQ(ctx().vars().depth(), 0u);
}

TEST_F(VariablesTest, PublicsReleaseAndNames) {
  Variables& v = ctx().vars();
  v.SetPublic("Prgexit", Value::Bool(true));
  EXPECT_EQ(Get("PRGEXIT"), "L:T");
  v.SetPublic("PRGEXIT", Value::Bool(false));  // an existing public is assigned
  EXPECT_EQ(Get("prgexit"), "L:F");
  EXPECT_EQ(Get("PRGEXIT_LONGER_NAME"), "none");  // "PRGEXIT_LO" is another name
  v.SetPublic("SIZE_FILTER", Value::Int(4));
  // SIZE_FILTER has eleven characters, so it is kept as SIZE_FILTE, and the ten-character spelling
  // reaches the same variable.
  EXPECT_EQ(Get("size_filte"), "N:         4");  // ten significant letters
  {
    ProcScope p(ctx(), "P");
    p.Private("PRGEXIT", Value::Int(0));
    v.SetPublic("PRGEXIT", Value::Bool(true));  // the public, still hidden
    EXPECT_EQ(Get("PRGEXIT"), "N:         0");
    // Release acts on the visible variable only. The public, set to true while hidden, is
    // untouched.
    v.Release("PRGEXIT");  // the private goes, the public shows again
    EXPECT_EQ(Get("PRGEXIT"), "L:T");
  }
  // Closing a scope whose private was already released must not take the public of that name with
  // it.
  EXPECT_EQ(Get("PRGEXIT"), "L:T");
  // Thirteen letters are folded to capitals and cut to the first ten.
  EXPECT_EQ(CanonicalName("abcdefghijklm"), "ABCDEFGHIJ");
  EXPECT_EQ(CanonicalName("s"
                          "\xE3"
                          "mma"),
            "S"
            "\x93"
            "MMA");  // Cyrillic letters too
}

TEST_F(VariablesTest, FunctionTablePrefixesAndApplicationFunctions) {
  FunctionTable& t = ctx().functions();
  // A built-in may be shortened to four letters or more, in either case: "dele" and "delete" both
  // reach DELETED, "del" is too short, and a name with extra letters finds nothing.
  EXPECT_EQ(t.Find("delete"), t.Find("DELETED"));
  EXPECT_EQ(t.Find("dele"), t.Find("deleted"));
  EXPECT_EQ(t.Find("del"), nullptr);
  EXPECT_EQ(t.Find("SUBS"), t.Find("substr"));
  EXPECT_EQ(t.Find("str"), t.Find("STR"));  // exact names need no four letters
  EXPECT_EQ(t.Find("deletedx"), nullptr);

  // Application functions are reached by their whole name only.
  t.Register("ZENTSTR", [](Context&, Args a) { return Value::Char("<" + a[0].str() + ">"); });
  EXPECT_EQ(t.Find("ZENT"), nullptr);
  EXPECT_EQ(Eval("zentstr('a')"), "C:<a>");
  // A compiled call notices a replaced function.
  auto code = ctx().eval().Compile("zentstr('b')");
  EXPECT_EQ(Show(ctx().eval().Run(*code)), "C:<b>");
  // The code object compiled above is run again without recompiling, so a function pointer kept
  // from the first run would still give "<b>".
  t.Register("ZENTSTR", [](Context&, Args) { return Value::Char("new"); });
  EXPECT_EQ(Show(ctx().eval().Run(*code)), "C:new");
  // A built-in replaced by an application function of that name.
  t.Register("DATE", [](Context&, Args) { return Value::Int(7); });
  EXPECT_EQ(Eval("date()"), "N:         7");
}

TEST_F(VariablesTest, BuiltinFunctions) {
  // Expected texts are a type letter, a colon and the value. Whole numbers fill ten columns and
  // decimals widen that, so val('12.50') takes thirteen. Edge cases worth keeping: substr counts a
  // negative start from the end, round moves halves away from zero (-2.5 gives -3), mod takes the
  // divisor's sign (-1 mod 3 is 2), str prints asterisks when the number does not fit, and ains
  // and adel keep the array's length.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"str(5)", "C:         5"},
      {"str(3.14159, 6, 2)", "C:  3.14"},
      {"str(12345, 3)", "C:***"},
      {"str(-1.5, 5, 1)", "C: -1.5"},
      {"str(2.5, 3)", "C:  3"},
      {"strzero(42, 5)", "C:00042"},
      {"substr('abcdef', 2, 3)", "C:bcd"},
      {"substr('abc', 5)", "C:"},
      {"substr('abcdef', -2)", "C:ef"},
      {"substr('abc', 0, 2)", "C:ab"},
      {"left('abc', 2)", "C:ab"},
      {"right('abc', 2)", "C:bc"},
      {"right('abc', 9)", "C:abc"},
      {"at('c', 'abcabc')", "N:         3"},
      {"rat('c', 'abcabc')", "N:         6"},
      {"at('', 'abc')", "N:         0"},
      {"alltrim('  a b  ')", "C:a b"},
      {"ltrim('  a ')", "C:a "},
      {"trim('  a  ')", "C:  a"},
      {"rtrim(' a ')", "C: a"},
      {"upper('abc')", "C:ABC"},
      {"lower('ABC')", "C:abc"},
      {"len('abc')", "N:         3"},
      {"len('')", "N:         0"},
      {"padr('ab', 4)", "C:ab  "},
      {"padl('ab', 4)", "C:  ab"},
      {"padc('ab', 6, '*')", "C:**ab**"},
      {"padr('abcdef', 3)", "C:abc"},
      {"padl(5, 3)", "C:  5"},
      {"space(3)", "C:   "},
      {"replicate('ab', 3)", "C:ababab"},
      {"chr(65)", "C:A"},
      {"asc('A')", "N:        65"},
      {"asc('')", "N:         0"},
      {"stuff('abcdef', 2, 3, 'XY')", "C:aXYef"},
      {"strtran('a b c', ' ', '')", "C:abc"},
      {"strtran('aaa', 'a', 'b', 2, 1)", "C:aba"},
      {"isalpha('a1')", "L:T"},
      {"isdigit('1a')", "L:T"},
      {"isupper('a')", "L:F"},
      {"islower('a')", "L:T"},
      {"val('12.50')", "N:        12.50"},
      {"val('abc')", "N:         0"},
      {"val('-3')", "N:        -3"},
      {"int(-2.7)", "N:        -2"},
      {"int(7/2)", "N:         3"},
      {"round(2.345, 2)", "N:         2.35"},
      {"round(-2.5, 0)", "N:        -3"},
      {"round(1250, -2)", "N:      1300"},
      {"abs(-3)", "N:         3"},
      {"max(1, 2)", "N:         2"},
      {"min(1, 2)", "N:         1"},
      {"max(ctod('01.01.96'), ctod('01.02.96'))", "D:19960201"},
      {"mod(-1, 3)", "N:         2"},
      {"mod(7, 3)", "N:         1"},
      {"sqrt(16)", "N:         4.00"},
      {"exp(0)", "N:         1.00"},
      {"log(1)", "N:         0.00"},
      {"empty('  ')", "L:T"},
      {"empty(0)", "L:T"},
      {"empty(ctod(''))", "L:T"},
      {"empty('a')", "L:F"},
      {"empty({})", "L:T"},
      {"dtos(ctod('01.05.96'))", "C:19960501"},
      {"stod('19960501')", "D:19960501"},
      {"year(ctod('01.05.96'))", "N:      1996"},
      {"month(ctod('01.05.96'))", "N:         5"},
      {"day(ctod('01.05.96'))", "N:         1"},
      {"dow(ctod('15.03.96'))", "N:         6"},
      {"cmonth(ctod('15.03.96'))", "C:March"},
      {"year(ctod(''))", "N:         0"},
      {"date()", "D:19960315"},
      {"transform(1234.5, '9999.99')", "C:1234.50"},
      {"transform('abc', '@!')", "C:ABC"},
      {"valtype(5)", "C:N"},
      {"valtype(nil)", "C:U"},
      {"valtype({})", "C:A"},
      {"valtype({||1})", "C:B"},
      {"type('1+1')", "C:N"},
      {"len(array(3))", "N:         3"},
      {"len(array(2, 3)[1])", "N:         3"},
      {"ascan({1, 2, 3}, 2)", "N:         2"},
      {"ascan({'ab', 'cd'}, 'c')", "N:         2"},
      {"ascan({1, 2, 3}, {|x| x > 1})", "N:         2"},
      {"ascan({1, 2}, 5)", "N:         0"},
      {"len(asize({1}, 4))", "N:         4"},
      {"aadd({}, 7)", "N:         7"},
      {"afill(array(2), 0)[2]", "N:         0"},
      {"maxrow()", "N:        24"},
      {"maxcol()", "N:        79"},
      {"row()", "N:         0"},
      {"inkey()", "N:         0"},
      {"lastkey()", "N:         0"},
      {"recno()", "N:         0"},
      {"eof()", "L:T"},
      {"deleted()", "L:F"},
      {"alias()", "C:"},
      {"select()", "N:         1"},
      {"neterr()", "L:F"},
      {"file('no_such_file.dbf')", "L:F"},
      {"iif(.t., 'y', 'n')", "C:y"},
      {"aclone({1, {2}})[2][1]", "N:         2"},
      {"atail({1, 2})", "N:         2"},
      {"ains({1, 2, 3}, 1)[2]", "N:         1"},
      {"valtype(ains({1, 2, 3}, 1)[1])", "C:U"},
      {"adel({1, 2, 3}, 1)[1]", "N:         2"},
      {"len(adel({1, 2, 3}, 1))", "N:         3"},
      {"descend('A') > descend('B')", "L:T"},
      {"descend(5)", "N:        -5"},
      {"memotran('a' + chr(13) + chr(10) + 'b' + chr(141) + chr(10) + 'c')", "C:a;b c"},
      {"hardcr('b' + chr(141) + chr(10) + 'c')", "C:b\r\nc"},
      {"setpos(3, 4)", "U:"},
      {"str(row()) + str(col())", "C:         3         4"},
  };
  // Rows run in table order on one context. The row() case expecting 0 must stay ahead of
  // setpos(3, 4), and the last row reads the position that call left.
  for (const auto& [text, want] : cases) EXPECT_EQ(Eval(text), want) << text;
  Eval("setcolor('w+/b')");
  // Taken as a copy, because the next setcolor call changes the console's own text.
  std::string current = ctx().console().color().text;
  EXPECT_EQ(Eval("setcolor('n/w')"), "C:" + current);  // the previous colour comes back
  // Shows that the call also switched the colour, not just returned the old one.
  EXPECT_NE(ctx().console().color().text, current);
  EXPECT_EQ(Eval("setcolor()"), "C:" + ctx().console().color().text);
}

TEST_F(VariablesTest, WrongArgumentsNameTheFunction) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"substr(1, 1)", "SUBSTR"}, {"chr('a')", "CHR"}, {"dtoc('x')", "DTOC"},
      {"upper(1)", "UPPER"},      {"len(1)", "LEN"},   {"eval(1)", "EVAL"},
      {"max(1, 'a')", "MAX"},     {"ctod(1)", "CTOD"}, {"str('1')", "STR"},
  };
  for (const auto& [text, op] : cases) {
    // The error is caught by hand because its code and operation are checked, not just its type.
    try {
      ctx().eval().Eval(text);
      // Reached only if the evaluation returned normally; the failure is recorded and the
      // remaining cases still run.
      ADD_FAILURE() << text << " did not fail";
    } catch (const EvalError& e) {
      EXPECT_EQ(e.info().gen_code, gen::kArg) << text;
      // The name is reported in capitals although the expression calls the function in small
      // letters.
      EXPECT_EQ(e.info().operation, op) << text;
    }
  }
}

}  // namespace
}  // namespace velt::testing
