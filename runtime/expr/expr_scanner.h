// The scanner of expression texts: the text as tokens with their byte spans,
// for the parser (runtime/expr/parser.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velt::expr {

enum class Tok : uint8_t {
  kEnd,
  kNum,
  kStr,
  kName,
  kTrue,
  kFalse,
  kAnd,
  kOr,
  kNot,
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kPercent,
  kPow,
  kEq,
  kExactEq,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kDollar,
  kAssign,
  kPlusAssign,
  kMinusAssign,
  kStarAssign,
  kSlashAssign,
  kLParen,
  kRParen,
  kLBracket,
  kRBracket,
  kLBrace,
  kRBrace,
  kPipe,
  kComma,
  kArrow,
  kAmp,
};

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;  // name (as written) or string contents
  double num = 0;
  int decimals = 0;
  std::size_t pos = 0, end = 0;  // byte span in the source
};

// The tokens of `s`, ending with one kEnd at the end of the text. A text that
// is no token list is a syntax error (EvalError); so is a number too large.
std::vector<Token> Scan(std::string_view s);

// EvalError(gen::kSyntax) at byte `pos` of `text`.
[[noreturn]] void SyntaxError(std::string_view text, std::size_t pos);

}  // namespace velt::expr
