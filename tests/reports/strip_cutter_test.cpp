// Cutting wide texts into strips of printer width + 1 columns.
#include "reports/strip_cutter.h"

#include <gtest/gtest.h>

#include "tests/reports/print_fixture.h"

namespace velt::reports_test {
namespace {

std::string Line(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

struct CutCase {
  const char* what;
  std::string text;
  int width;
  bool eject;
  std::string expected;
};

TEST(StripCutter, Cases) {
  const std::string a = Line('a', 10), b = Line('b', 100), c = Line('c', 170);
  const std::string three = a + "\r\n" + b + "\r\n" + c + "\r\n";
  const std::string strips3 =
      // strip 1: columns 1-80
      a + "\r\n" + b.substr(0, 80) + "\r\n" + c.substr(0, 80) + "\r\n" +
      // strip 2: columns 81-160; the short first line gives an empty line
      "\r\n" + b.substr(80) + "\r\n" + c.substr(80, 80) + "\r\n" +
      // strip 3: columns 161-240
      "\r\n\r\n" + c.substr(160) + "\r\n";
  const std::string with_ff = a + "\r\n" + b.substr(0, 80) + "\r\n" + c.substr(0, 80) + "\r\n\f" +
                              "\r\n" + b.substr(80) + "\r\n" + c.substr(80, 80) + "\r\n\f" +
                              "\r\n\r\n" + c.substr(160) + "\r\n\f";
  const std::string eighty = Line('x', 80) + "\r\n" + Line('y', 5) + "\r\n";
  const std::string no_crlf = Line('p', 90) + "\r\n" + Line('q', 85);
  const std::string lone_lf = Line('m', 79) + "\n" + Line('n', 3) + "\r\n";
  const std::string wide = Line('w', 600) + "\r\n";
  const CutCase cases[] = {
      {"10/100/170 at 79", three, 79, false, strips3},
      {"10/100/170 at 79, form feeds", three, 79, true, with_ff},
      {"longest line exactly 80", eighty, 79, false, eighty},
      {"empty text", "", 79, false, ""},
      {"empty text, form feed", "", 79, true, "\f"},
      {"last line without CR LF", no_crlf, 79, false,
       Line('p', 80) + "\r\n" + Line('q', 80) + Line('p', 10) + "\r\n" + Line('q', 5)},
      {"a lone LF is one column", lone_lf, 79, false,
       // 79 + LF = 80 columns in strip 1, the rest in strip 2
       Line('m', 79) + "\n" + "\r\n" + Line('n', 3) + "\r\n"},
      {"a lone CR is one column too", "ab\rcd\r\n", 1, false, "ab\r\n\rc\r\nd\r\n"},
      {"width above 251", wide, 299, false, wide.substr(0, 300) + "\r\n" + wide.substr(300)},
  };
  for (const CutCase& k : cases) {
    PrintContext p;
    EXPECT_EQ(FORMPRN(p.ctx(), k.text, k.width, k.eject), k.expected) << k.what;
  }
}

// The scanner read directly: one line per NEXTLINE, the flags as they go.
TEST(StripCutter, ScannerFlags) {
  PrintContext p;
  Context& ctx = p.ctx();
  const std::string text = "abcdef\r\nxy";
  LOADLINE(ctx, text, 2);  // strips of 3 columns
  EXPECT_TRUE(ISSTR(ctx));
  LOADPOS(ctx, text, 1);
  EXPECT_FALSE(ISSTR(ctx));
  EXPECT_TRUE(ISLIN(ctx));
  EXPECT_EQ(NEXTLINE(ctx), "abc\r\n");
  EXPECT_TRUE(ISSTR(ctx));  // "def" lies right of the strip
  EXPECT_EQ(NEXTLINE(ctx), "xy");
  EXPECT_FALSE(ISLIN(ctx));
  LOADPOS(ctx, text, 4);
  EXPECT_EQ(NEXTLINE(ctx), "def\r\n");
  EXPECT_EQ(NEXTLINE(ctx), "");  // "xy" ends before the strip starts
  EXPECT_FALSE(ISLIN(ctx));
  EXPECT_FALSE(ISSTR(ctx));
}

TEST(StripCutter, ReachableFromExpressions) {
  PrintContext p;
  RegisterStripCutterFunctions(p.ctx().functions());
  Value v = p.ctx().EvalText("formprn('abcd'+chr(13)+chr(10), 1, .T.)");
  ASSERT_TRUE(v.is_char());
  EXPECT_EQ(v.str(), "ab\r\n\fcd\r\n\f");
}

}  // namespace
}  // namespace velt::reports_test
