#include "formula/formula_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velt {
namespace {

struct Tok {
  std::string text;
  int type;
  friend bool operator==(const Tok&, const Tok&) = default;
};

std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "{\"" << t.text << "\", " << t.type << "}";
}

// Every token of `text` up to and including the first end token, with the
// position after the last one.
std::vector<Tok> Scan(const std::string& text, int* final_pos = nullptr) {
  FormulaScanner s;
  s.LOADFORMUL(text);
  std::vector<Tok> out;
  for (int guard = 0; guard < 100; ++guard) {
    std::string t(s.NEXTTOKEN());
    out.push_back({t, s.NEXTTYPET()});
    if (s.NEXTTYPET() == tok::kEnd) break;
  }
  if (final_pos != nullptr) *final_pos = s.POSERROR();
  return out;
}

struct TokenCase {
  std::string text;
  std::vector<Tok> tokens;  // the end token is implied
};

TEST(FormulaScannerTest, TokenSequences) {
  const std::vector<TokenCase> cases = {
      {"", {}},
      {"0.5", {{"0.5", 9}}},
      {".5", {{"0.5", 9}}},
      {"5.", {{"5.", 9}}},
      {".", {{"0.", 9}}},
      {"A1B2", {{"A1B2", 10}}},
      {"a1", {{"a", 13}, {"1", 9}}},
      {"SQRT(", {{"SQRT(", 11}}},
      {"SQR(", {{"SQR(", 11}}},
      {"INT(INR(ABS(EXP(LOG(",
       {{"INT(", 11}, {"INR(", 11}, {"ABS(", 11}, {"EXP(", 11}, {"LOG(", 11}}},
      {"IIF(", {{"IIF(", 12}}},
      {"CASE(", {{"CASE(", 14}}},
      {"IF(", {{"IF(", 13}}},
      {"INT (", {{"INT", 10}, {" ", 13}, {"(", 5}}},
      {"+-*/(,)^;",
       {{"+", 1}, {"-", 2}, {"*", 3}, {"/", 4}, {"(", 5}, {",", 6}, {")", 7}, {"^", 8}, {";", 15}}},
      {"X=1<>", {{"X", 10}, {"=", 13}, {"1", 9}, {"<", 13}, {">", 13}}},
      {"A_B", {{"A_B", 10}}},  // an underscore goes on a name
      {"_A", {{"_", 13}, {"A", 10}}},  // but does not begin one
      {"IN_SERVICE+1", {{"IN_SERVICE", 10}, {"+", 1}, {"1", 9}}},
      {"2X", {{"2", 9}, {"X", 10}}},
      {"\xC0\x80", {{"\xC0", 13}, {"\x80", 13}}},
      {"ABCDEFGHIJ(", {{"ABCDEFGHIJ(", 13}}},
      {"ABCDEFGHIJK(", {{"ABCDEFGHIJK", 13}, {"(", 5}}},
      {"A=INR(DEBET*15/1200);IIF(A,0,A)",
       {{"A", 10},
        {"=", 13},
        {"INR(", 11},
        {"DEBET", 10},
        {"*", 3},
        {"15", 9},
        {"/", 4},
        {"1200", 9},
        {")", 7},
        {";", 15},
        {"IIF(", 12},
        {"A", 10},
        {",", 6},
        {"0", 9},
        {",", 6},
        {"A", 10},
        {")", 7}}},
      // The text ends at its first NUL.
      {std::string("1\0+2", 4), {{"1", 9}}},
  };
  for (const TokenCase& c : cases) {
    std::vector<Tok> want = c.tokens;
    want.push_back({"", tok::kEnd});
    EXPECT_EQ(Scan(c.text), want) << "text: " << c.text;
  }
}

struct ErrorCase {
  std::string text;
  std::string token;  // as stored, at most 25 characters
  int pos;            // POSERROR after the token
};

TEST(FormulaScannerTest, ErrorTokensAndWhereTheyLeaveThePosition) {
  const std::string digits26(26, '7');
  const std::vector<ErrorCase> cases = {
      {"1.2.3", "1.2", 3},                   // on the second point
      {"..", "0.", 1},                       // the added 0 is no character of the text
      {"ABCDEFGHIJK+1", "ABCDEFGHIJK", 11},  // on the character after the name
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZAB", "ABCDEFGHIJKLMNOPQRSTUVWXY", 28},
      {"IF(1)", "IF(", 3},  // after the parenthesis
      {digits26 + "+1", std::string(25, '7'), 26},
      {"." + std::string(24, '1'), "0." + std::string(23, '1'), 25},  // 26 with the added 0
      {" 1", " ", 1},
  };
  for (const ErrorCase& c : cases) {
    FormulaScanner s;
    s.LOADFORMUL(c.text);
    EXPECT_EQ(s.NEXTTOKEN(), c.token) << c.text;
    EXPECT_EQ(s.NEXTTYPET(), tok::kError) << c.text;
    EXPECT_EQ(s.POSERROR(), c.pos) << c.text;
  }
  // 25 characters (with the added 0) is still a number.
  EXPECT_EQ(Scan(std::string(25, '9')).front().type, tok::kNumber);
  EXPECT_EQ(Scan("." + std::string(23, '1')).front().type, tok::kNumber);
  EXPECT_EQ(Scan("ABCDEFGHIJ").front().type, tok::kName);
}

TEST(FormulaScannerTest, EndTokenRepeatsWithoutMoving) {
  FormulaScanner s;
  s.LOADFORMUL("");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.NEXTTOKEN(), "");
    EXPECT_EQ(s.NEXTTYPET(), tok::kEnd);
    EXPECT_EQ(s.POSERROR(), 0);
  }
  s.LOADFORMUL("7");
  s.NEXTTOKEN();
  s.NEXTTOKEN();
  s.NEXTTOKEN();
  EXPECT_EQ(s.POSERROR(), 1);
}

struct CellsCase {
  std::string text;
  std::string name;
  int pos;
};

TEST(FormulaScannerTest, NextCells) {
  const std::vector<CellsCase> cases = {
      {"X1=2*Y", "X1", 3},      {"X1+2", "", 0}, {"X1", "", 0}, {"ABCDEFGHIJ=1", "ABCDEFGHIJ", 11},
      {"ABCDEFGHIJK=1", "", 0}, {"1=2", "", 0},  {"=2", "", 0}, {"", "", 0},
      {"x=1", "", 0},
  };
  for (const CellsCase& c : cases) {
    // Found by a scan, then as remembered for the text loaded again.
    FormulaScanner s;
    for (int pass = 0; pass < 2; ++pass) {
      s.LOADFORMUL(c.text);
      EXPECT_EQ(s.NEXTCELLS(), c.name) << c.text << " pass " << pass;
      EXPECT_EQ(s.target(), c.name) << c.text;
      EXPECT_EQ(s.POSERROR(), c.pos) << c.text << " pass " << pass;
    }
  }
  // The name is scanned again when it is no target.
  FormulaScanner s;
  s.LOADFORMUL("X1+2");
  s.NEXTCELLS();
  EXPECT_EQ(s.NEXTTOKEN(), "X1");
  EXPECT_EQ(s.NEXTTYPET(), tok::kName);
}

struct SkipCase {
  std::string text;
  int start;   // position to skip from
  bool paren;  // NEXTPAREN, else NEXTCOMMA
  bool failed;
  int pos;  // position after the skip
};

TEST(FormulaScannerTest, Skips) {
  const std::string f = "IIF(A,INT(B),C)+1";
  const std::vector<SkipCase> cases = {
      {f, 6, false, false, 13},   // after the first comma: to after the comma behind INT(B)
      {f, 13, true, false, 15},   // from there: after the ")" of the conditional, before +1
      {"A,B", 0, true, true, 4},  // no closing parenthesis: one past the text
      {"A,B", 0, false, false, 2},
      {"(A,B),C", 0, false, false, 6},
      {"A);B)", 0, true, false, 2},
      {"A;B)", 0, true, true, 2},  // a ";" ends the statement
      {"A;B,", 0, false, true, 2},
      {"A),B", 0, false, true, 5},      // a ")" at depth 0: no comma outside is found
      {"A),(B,C", 0, false, false, 6},  // ... unless a "(" brings the depth back to 0
      {"((A)),B)", 0, true, false, 8},
      {"", 0, true, true, 1},
      {"", 0, false, true, 1},
  };
  for (const SkipCase& c : cases) {
    FormulaScanner s;
    s.LOADFORMUL(c.text);
    while (s.POSERROR() < c.start) s.NEXTTOKEN();
    ASSERT_EQ(s.POSERROR(), c.start) << c.text;
    EXPECT_EQ(c.paren ? s.NEXTPAREN() : s.NEXTCOMMA(), c.failed) << c.text << " from " << c.start;
    EXPECT_EQ(s.POSERROR(), c.pos) << c.text << " from " << c.start;
  }
}

TEST(FormulaScannerTest, TheLastTokenOutlivesTheTextsLoadedAfterIt) {
  // A remembered token is handed out from the scanner's memory of its text;
  // loading enough other texts replaces that memory, not the token.
  FormulaScanner s;
  s.LOADFORMUL("DEBET*2");
  s.NEXTTOKEN();
  s.LOADFORMUL("DEBET*2");
  EXPECT_EQ(s.NEXTTOKEN(), "DEBET");
  for (int i = 0; i < 12; ++i) {
    s.LOADFORMUL("N" + std::to_string(i) + "+12345678");
    EXPECT_EQ(s.token(), "DEBET") << i;
  }
}

TEST(FormulaScannerTest, NothingIsReadPastTheEndAfterAFailedSkip) {
  FormulaScanner s;
  s.LOADFORMUL("A,B");
  EXPECT_TRUE(s.NEXTPAREN());
  EXPECT_EQ(s.POSERROR(), 4);
  EXPECT_EQ(s.NEXTTOKEN(), "");
  EXPECT_EQ(s.NEXTTYPET(), tok::kEnd);
  EXPECT_TRUE(s.NEXTPAREN());
  EXPECT_TRUE(s.NEXTCOMMA());
  EXPECT_EQ(s.NEXTCELLS(), "");
  EXPECT_EQ(s.POSERROR(), 4);
}

}  // namespace
}  // namespace velt
