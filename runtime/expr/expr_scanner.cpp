/*
 * Turns an expression text into tokens in one pass from left to right. Run looks at the byte under
 * the cursor, and where needed at the next byte or the last token made, to choose the method that
 * reads what starts there. Push appends a token and moves the cursor past it. Tokens own copies of
 * their names and string contents, so they may outlive the text. Bytes that fit no rule end the
 * scan in SyntaxError, which the parser also calls for its own errors.
 */
#include "runtime/expr/expr_scanner.h"

#include <cmath>
#include <cstdlib>

#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"
#include "runtime/platform/cp866.h"

namespace velt::expr {
namespace {

// The parameter is unsigned so that a byte from 0x80 up does not arrive as a negative char and
// fail the range tests.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         (c >= 0x80 && Cp866IsAlpha(c));
}
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Logical words written between full stops: .AND. .OR. .NOT. .T. .F. .Y. .N.
bool MatchDotWord(std::string_view s, std::size_t i, Tok* kind, std::size_t* len) {
  static const struct {
    const char* word;
    Tok kind;
  } kWords[] = {{"AND", Tok::kAnd}, {"OR", Tok::kOr},  {"NOT", Tok::kNot}, {"T", Tok::kTrue},
                {"F", Tok::kFalse}, {"Y", Tok::kTrue}, {"N", Tok::kFalse}};
  for (const auto& w : kWords) {
    std::size_t n = std::char_traits<char>::length(w.word);
    // The closing full stop must lie inside the text, so ".AND" at the very end does not match.
    if (i + 1 + n >= s.size() || s[i + 1 + n] != '.') continue;
    bool eq = true;
    // Clearing bit 0x20 folds ASCII lower case to upper: 'a' (0x61) becomes 'A' (0x41), so .and.
    // matches as well as .AND.
    for (std::size_t k = 0; k < n && eq; ++k) eq = (s[i + 1 + k] & ~0x20) == w.word[k];
    if (eq) {
      *kind = w.kind;
      *len = n + 2;
      return true;
    }
  }
  return false;
}

// Operators and punctuation; the two-character ones are tried first.
struct Symbol {
  std::string_view text;
  Tok kind;
};
constexpr Symbol kPairs[] = {
    {"+=", Tok::kPlusAssign},  {"->", Tok::kArrow},  {"-=", Tok::kMinusAssign},
    {"**", Tok::kPow},         {"*=", Tok::kStarAssign}, {"/=", Tok::kSlashAssign},
    {"==", Tok::kExactEq},     {"!=", Tok::kNe},     {"<=", Tok::kLe},
    {"<>", Tok::kNe},          {">=", Tok::kGe},     {":=", Tok::kAssign},
};
constexpr Symbol kSingles[] = {
    {"+", Tok::kPlus},     {"-", Tok::kMinus},    {"*", Tok::kStar},     {"/", Tok::kSlash},
    {"%", Tok::kPercent},  {"^", Tok::kPow},      {"=", Tok::kEq},       {"!", Tok::kNot},
    {"#", Tok::kNe},       {"<", Tok::kLt},       {">", Tok::kGt},       {"$", Tok::kDollar},
    {"(", Tok::kLParen},   {")", Tok::kRParen},   {"[", Tok::kLBracket}, {"]", Tok::kRBracket},
    {"{", Tok::kLBrace},   {"}", Tok::kRBrace},   {"|", Tok::kPipe},     {",", Tok::kComma},
};

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  // A full stop before a digit starts a number, so the digit test must come before the logical
  // words: ".5" is one number. The token list is moved out at the end, so a Scanner serves a
  // single run.
  std::vector<Token> Run() {
    while (i_ < s_.size()) {
      const unsigned char c = s_[i_];
      if (IsBlank(c))
        ++i_;
      else if (IsDigit(c) || (c == '.' && i_ + 1 < s_.size() && IsDigit(s_[i_ + 1])))
        Number();
      else if (IsNameStart(c))
        Name();
      else if (c == '"' || c == '\'' || (c == '[' && OpensBracketString()))
        String(c == '[' ? ']' : static_cast<char>(c));
      else if (c == '.')
        DotWord();
      else if (c == '&')
        Macro();
      else
        Symbol();
    }
    // The parser reads its current token without a bounds check and relies on this closing token
    // being present, even for an empty text.
    Token end;
    end.pos = end.end = s_.size();
    out_.push_back(std::move(end));
    return std::move(out_);
  }

 private:
  // Moves i_ to `end`, so a caller that still needs the old start must save it first. The returned
  // reference holds until the next token is appended.
  Token& Push(Tok k, std::size_t start, std::size_t end) {
    Token t;
    t.kind = k;
    t.pos = start;
    t.end = end;
    out_.push_back(std::move(t));
    i_ = end;
    return out_.back();
  }

  // Digits with an optional fraction; the decimals are those written.
  void Number() {
    std::size_t j = i_;
    while (j < s_.size() && IsDigit(s_[j])) ++j;
    int dec = 0;
    // The full stop belongs to the number only when a digit follows: "1.25" gives two decimals,
    // while in "1.AND." the number ends at 1 and the logical word stays whole.
    if (j + 1 < s_.size() && s_[j] == '.' && IsDigit(s_[j + 1])) {
      ++j;
      while (j < s_.size() && IsDigit(s_[j])) {
        ++j;
        ++dec;
      }
    }
    // The copy gives strtod a terminated string cut at the token's end; otherwise it would read on
    // and take "1e5" as an exponent, where this scanner sees the number 1 and the name e5.
    const double value = std::strtod(std::string(s_.substr(i_, j - i_)).c_str(), nullptr);
    if (!std::isfinite(value))
      ThrowEval(gen::kNumOverflow, std::string(msg::kNumErr), std::string(s_.substr(0, 60)));
    Token& t = Push(Tok::kNum, i_, j);
    t.num = value;
    t.decimals = dec;
  }

  void Name() {
    std::size_t j = i_;
    while (j < s_.size() && IsNameChar(s_[j])) ++j;
    const std::size_t start = i_;
    Push(Tok::kName, start, j).text = std::string(s_.substr(start, j - start));
  }

  // "[" opens a string unless it follows what can be subscripted.
  bool OpensBracketString() const {
    // The last token decides, whatever blanks lie between: in "a [1]" the bracket is a subscript,
    // while in "x = [abc]" it opens a string.
    const Tok prev = out_.empty() ? Tok::kEnd : out_.back().kind;
    return !(prev == Tok::kName || prev == Tok::kRParen || prev == Tok::kRBracket ||
             prev == Tok::kRBrace);
  }

  void String(char close) {
    // There are no escapes: the first closing character ends the string. A text holding one kind
    // of quote must be written in another kind.
    const std::size_t j = s_.find(close, i_ + 1);
    if (j == std::string_view::npos) SyntaxError(s_, i_);
    const std::size_t start = i_;
    Push(Tok::kStr, start, j + 1).text = std::string(s_.substr(start + 1, j - start - 1));
  }

  void DotWord() {
    Tok k;
    std::size_t len;
    if (!MatchDotWord(s_, i_, &k, &len)) SyntaxError(s_, i_);
    Push(k, i_, i_ + len);
  }

  // "&name." : the full stop ends the macro name and is dropped.
  void Macro() {
    // For "&(" only the ampersand is produced here; the bracket and what follows are scanned as
    // ordinary tokens.
    Push(Tok::kAmp, i_, i_ + 1);
    if (i_ >= s_.size() || !IsNameStart(s_[i_])) return;
    Name();
    Tok k;
    std::size_t len;
    // In "&name.+1" the full stop is skipped, but in "&name.AND.x" it begins a logical word and
    // must stay for DotWord. The kind and length found here are not used.
    if (i_ < s_.size() && s_[i_] == '.' && !MatchDotWord(s_, i_, &k, &len)) ++i_;
  }

  void Symbol() {
    const std::string_view rest = s_.substr(i_);
    // At the last byte of the text substr yields one character, which equals no pair, so the
    // search goes on to the singles.
    for (const auto& p : kPairs)
      if (rest.substr(0, 2) == p.text) {
        Push(p.kind, i_, i_ + 2);
        return;
      }
    for (const auto& p : kSingles)
      if (rest[0] == p.text[0]) {
        Push(p.kind, i_, i_ + 1);
        return;
      }
    SyntaxError(s_, i_);
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::vector<Token> out_;
};

}  // namespace

void SyntaxError(std::string_view text, std::size_t pos) {
  // The excerpt is cut at 60 bytes, but the reported position counts from 1 in the whole text and
  // may lie beyond it.
  std::string where(text.substr(0, 60));
  ThrowEval(gen::kSyntax, std::string(msg::kSyntax) + " (" + std::to_string(pos + 1) + ")", where);
}

std::vector<Token> Scan(std::string_view s) { return Scanner(s).Run(); }

}  // namespace velt::expr
