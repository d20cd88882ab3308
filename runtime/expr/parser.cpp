// Scanner and recursive-descent parser of expression texts.
//
//   list    -> expr { "," expr }
//   expr    -> or [ (":=" | "+=" | "-=" | "*=" | "/=") expr ]
//   or      -> and { ".OR." and }
//   and     -> not { ".AND." not }
//   not     -> (".NOT." | "!") not | rel
//   rel     -> add { ("=" | "==" | "<>" | "!=" | "#" | "<" | "<=" | ">" | ">=" | "$") add }
//   add     -> mul { ("+" | "-") mul }
//   mul     -> pow { ("*" | "/" | "%") pow }
//   pow     -> unary { ("**" | "^") unary }
//   unary   -> ("-" | "+") unary | postfix
//   postfix -> primary { "[" expr { "," expr } "]" }
//   primary -> number | string | .T. | .F. | NIL | "(" list ")"
//            | name [ "(" [args] ")" ] | name "->" (name | "(" list ")")
//            | "{" "|" [names] "|" list "}" | "{" [list] "}"
//            | "&" name ["."] | "&" "(" expr ")"
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/expr/ast.h"
#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"
#include "runtime/expr/variables.h"
#include "runtime/platform/cp866.h"

namespace velt {

namespace {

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

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         (c >= 0x80 && Cp866IsAlpha(c));
}
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void SyntaxError(std::string_view text, std::size_t pos) {
  std::string where(text.substr(0, 60));
  ThrowEval(gen::kSyntax, std::string(msg::kSyntax) + " (" + std::to_string(pos + 1) + ")", where);
}

// Logical words written between full stops: .AND. .OR. .NOT. .T. .F. .Y. .N.
bool MatchDotWord(std::string_view s, std::size_t i, Tok* kind, std::size_t* len) {
  static const struct {
    const char* word;
    Tok kind;
  } kWords[] = {{"AND", Tok::kAnd}, {"OR", Tok::kOr},  {"NOT", Tok::kNot}, {"T", Tok::kTrue},
                {"F", Tok::kFalse}, {"Y", Tok::kTrue}, {"N", Tok::kFalse}};
  for (const auto& w : kWords) {
    std::size_t n = std::char_traits<char>::length(w.word);
    if (i + 1 + n >= s.size() || s[i + 1 + n] != '.') continue;
    bool eq = true;
    for (std::size_t k = 0; k < n && eq; ++k) eq = (s[i + 1 + k] & ~0x20) == w.word[k];
    if (eq) {
      *kind = w.kind;
      *len = n + 2;
      return true;
    }
  }
  return false;
}

std::vector<Token> Scan(std::string_view s) {
  std::vector<Token> out;
  std::size_t i = 0;
  auto push = [&](Tok k, std::size_t start, std::size_t len) {
    Token t;
    t.kind = k;
    t.pos = start;
    t.end = start + len;
    out.push_back(std::move(t));
    i = start + len;
  };
  while (i < s.size()) {
    unsigned char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    std::size_t start = i;
    if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      std::size_t j = i;
      while (j < s.size() && IsDigit(s[j])) ++j;
      int dec = 0;
      if (j + 1 < s.size() && s[j] == '.' && IsDigit(s[j + 1])) {
        ++j;
        while (j < s.size() && IsDigit(s[j])) {
          ++j;
          ++dec;
        }
      }
      Token t;
      t.kind = Tok::kNum;
      t.num = std::strtod(std::string(s.substr(i, j - i)).c_str(), nullptr);
      t.decimals = dec;
      if (!std::isfinite(t.num))
        ThrowEval(gen::kNumOverflow, std::string(msg::kNumErr), std::string(s.substr(0, 60)));
      t.pos = start;
      t.end = j;
      out.push_back(std::move(t));
      i = j;
      continue;
    }
    if (IsNameStart(c)) {
      std::size_t j = i;
      while (j < s.size() && IsNameChar(s[j])) ++j;
      Token t;
      t.kind = Tok::kName;
      t.text = std::string(s.substr(i, j - i));
      t.pos = start;
      t.end = j;
      out.push_back(std::move(t));
      i = j;
      continue;
    }
    bool bracket_string = false;
    if (c == '[') {
      Tok prev = out.empty() ? Tok::kEnd : out.back().kind;
      bracket_string = !(prev == Tok::kName || prev == Tok::kRParen || prev == Tok::kRBracket ||
                         prev == Tok::kRBrace);
    }
    if (c == '"' || c == '\'' || bracket_string) {
      char close = c == '[' ? ']' : static_cast<char>(c);
      std::size_t j = s.find(close, i + 1);
      if (j == std::string_view::npos) SyntaxError(s, i);
      Token t;
      t.kind = Tok::kStr;
      t.text = std::string(s.substr(i + 1, j - i - 1));
      t.pos = start;
      t.end = j + 1;
      out.push_back(std::move(t));
      i = j + 1;
      continue;
    }
    char n1 = i + 1 < s.size() ? s[i + 1] : '\0';
    switch (c) {
      case '.': {
        Tok k;
        std::size_t len;
        if (MatchDotWord(s, i, &k, &len)) {
          push(k, start, len);
          continue;
        }
        SyntaxError(s, i);
      }
      case '+':
        if (n1 == '=')
          push(Tok::kPlusAssign, start, 2);
        else
          push(Tok::kPlus, start, 1);
        continue;
      case '-':
        if (n1 == '>')
          push(Tok::kArrow, start, 2);
        else if (n1 == '=')
          push(Tok::kMinusAssign, start, 2);
        else
          push(Tok::kMinus, start, 1);
        continue;
      case '*':
        if (n1 == '*')
          push(Tok::kPow, start, 2);
        else if (n1 == '=')
          push(Tok::kStarAssign, start, 2);
        else
          push(Tok::kStar, start, 1);
        continue;
      case '/':
        if (n1 == '=')
          push(Tok::kSlashAssign, start, 2);
        else
          push(Tok::kSlash, start, 1);
        continue;
      case '%':
        push(Tok::kPercent, start, 1);
        continue;
      case '^':
        push(Tok::kPow, start, 1);
        continue;
      case '=':
        if (n1 == '=')
          push(Tok::kExactEq, start, 2);
        else
          push(Tok::kEq, start, 1);
        continue;
      case '!':
        if (n1 == '=')
          push(Tok::kNe, start, 2);
        else
          push(Tok::kNot, start, 1);
        continue;
      case '#':
        push(Tok::kNe, start, 1);
        continue;
      case '<':
        if (n1 == '=')
          push(Tok::kLe, start, 2);
        else if (n1 == '>')
          push(Tok::kNe, start, 2);
        else
          push(Tok::kLt, start, 1);
        continue;
      case '>':
        if (n1 == '=')
          push(Tok::kGe, start, 2);
        else
          push(Tok::kGt, start, 1);
        continue;
      case '$':
        push(Tok::kDollar, start, 1);
        continue;
      case ':':
        if (n1 == '=') {
          push(Tok::kAssign, start, 2);
          continue;
        }
        SyntaxError(s, i);
      case '(':
        push(Tok::kLParen, start, 1);
        continue;
      case ')':
        push(Tok::kRParen, start, 1);
        continue;
      case '[':
        push(Tok::kLBracket, start, 1);
        continue;
      case ']':
        push(Tok::kRBracket, start, 1);
        continue;
      case '{':
        push(Tok::kLBrace, start, 1);
        continue;
      case '}':
        push(Tok::kRBrace, start, 1);
        continue;
      case '|':
        push(Tok::kPipe, start, 1);
        continue;
      case ',':
        push(Tok::kComma, start, 1);
        continue;
      case '&': {
        push(Tok::kAmp, start, 1);
        // "&name." : the full stop ends the macro name and is dropped.
        std::size_t j = i;
        if (j < s.size() && IsNameStart(s[j])) {
          while (j < s.size() && IsNameChar(s[j])) ++j;
          Token t;
          t.kind = Tok::kName;
          t.text = std::string(s.substr(i, j - i));
          t.pos = i;
          t.end = j;
          out.push_back(std::move(t));
          Tok k;
          std::size_t len;
          if (j < s.size() && s[j] == '.' && !MatchDotWord(s, j, &k, &len)) ++j;
          i = j;
        }
        continue;
      }
      default:
        SyntaxError(s, i);
    }
  }
  Token end;
  end.pos = end.end = s.size();
  out.push_back(std::move(end));
  return out;
}

// Deep trees are refused at parse time so that neither evaluation nor the
// destruction of the tree can exhaust the stack.
constexpr int kMaxTreeHeight = 800;

class Parser {
 public:
  Parser(std::string_view text, int max_depth)
      : text_(text), toks_(Scan(text)), max_depth_(max_depth) {}

  NodePtr ParseAll() {
    NodePtr n = ParseList();
    if (Peek() != Tok::kEnd) SyntaxError(text_, Cur().pos);
    return n;
  }

 private:
  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) {
      if (++p.depth_ > p.max_depth_)
        ThrowEval(gen::kComplexity, std::string(msg::kComplexity),
                  std::string(p.text_.substr(0, 60)));
    }
    ~DepthGuard() { --p.depth_; }
  };

  Tok Peek(int ahead = 0) const {
    std::size_t k = pos_ + ahead;
    return k < toks_.size() ? toks_[k].kind : Tok::kEnd;
  }
  const Token& Cur() const { return toks_[pos_]; }
  bool Accept(Tok k) {
    if (Peek() != k) return false;
    ++pos_;
    return true;
  }
  void Expect(Tok k) {
    if (!Accept(k)) SyntaxError(text_, Cur().pos);
  }

  NodePtr Make(NodeKind k) { return std::make_unique<Node>(k); }
  NodePtr Binary(NodeKind k, NodePtr a, NodePtr b) {
    NodePtr n = Make(k);
    Adopt(*n, std::move(a));
    Adopt(*n, std::move(b));
    return n;
  }
  void Adopt(Node& parent, NodePtr kid) {
    int h = Height(*kid) + 1;
    if (h > kMaxTreeHeight)
      ThrowEval(gen::kComplexity, std::string(msg::kComplexity), std::string(text_.substr(0, 60)));
    if (h > parent.height) parent.height = h;
    parent.kids.push_back(std::move(kid));
  }
  static int Height(const Node& n) { return n.height; }

  // A comma list; one element stays bare.
  NodePtr ParseList() {
    NodePtr first = ParseExpr();
    if (Peek() != Tok::kComma) return first;
    NodePtr list = Make(NodeKind::kList);
    Adopt(*list, std::move(first));
    while (Accept(Tok::kComma)) Adopt(*list, ParseExpr());
    return list;
  }

  static bool IsLvalue(const Node& n) {
    switch (n.kind) {
      case NodeKind::kName:
      case NodeKind::kMemvar:
      case NodeKind::kAliasField:
      case NodeKind::kLocal:
      case NodeKind::kIndex:
      case NodeKind::kMacro:
        return true;
      default:
        return false;
    }
  }

  NodePtr ParseExpr() {
    DepthGuard guard(*this);
    NodePtr left = ParseOr();
    Tok t = Peek();
    int op = -1;
    switch (t) {
      case Tok::kAssign:
        op = -1;
        break;
      case Tok::kPlusAssign:
        op = static_cast<int>(NodeKind::kAdd);
        break;
      case Tok::kMinusAssign:
        op = static_cast<int>(NodeKind::kSub);
        break;
      case Tok::kStarAssign:
        op = static_cast<int>(NodeKind::kMul);
        break;
      case Tok::kSlashAssign:
        op = static_cast<int>(NodeKind::kDiv);
        break;
      default:
        return left;
    }
    if (!IsLvalue(*left)) SyntaxError(text_, Cur().pos);
    ++pos_;
    NodePtr n = Binary(NodeKind::kAssign, std::move(left), ParseExpr());
    n->index = op;
    return n;
  }

  NodePtr ParseOr() {
    NodePtr left = ParseAnd();
    while (Accept(Tok::kOr)) left = Binary(NodeKind::kOr, std::move(left), ParseAnd());
    return left;
  }

  NodePtr ParseAnd() {
    NodePtr left = ParseNot();
    while (Accept(Tok::kAnd)) left = Binary(NodeKind::kAnd, std::move(left), ParseNot());
    return left;
  }

  NodePtr ParseNot() {
    if (Accept(Tok::kNot)) {
      DepthGuard guard(*this);
      NodePtr n = Make(NodeKind::kNot);
      Adopt(*n, ParseNot());
      return n;
    }
    return ParseRel();
  }

  NodePtr ParseRel() {
    NodePtr left = ParseAdd();
    for (;;) {
      NodeKind k;
      switch (Peek()) {
        case Tok::kEq:
          k = NodeKind::kEq;
          break;
        case Tok::kExactEq:
          k = NodeKind::kExactEq;
          break;
        case Tok::kNe:
          k = NodeKind::kNe;
          break;
        case Tok::kLt:
          k = NodeKind::kLt;
          break;
        case Tok::kLe:
          k = NodeKind::kLe;
          break;
        case Tok::kGt:
          k = NodeKind::kGt;
          break;
        case Tok::kGe:
          k = NodeKind::kGe;
          break;
        case Tok::kDollar:
          k = NodeKind::kContains;
          break;
        default:
          return left;
      }
      ++pos_;
      left = Binary(k, std::move(left), ParseAdd());
    }
  }

  NodePtr ParseAdd() {
    NodePtr left = ParseMul();
    for (;;) {
      if (Accept(Tok::kPlus))
        left = Binary(NodeKind::kAdd, std::move(left), ParseMul());
      else if (Accept(Tok::kMinus))
        left = Binary(NodeKind::kSub, std::move(left), ParseMul());
      else
        return left;
    }
  }

  NodePtr ParseMul() {
    NodePtr left = ParsePow();
    for (;;) {
      if (Accept(Tok::kStar))
        left = Binary(NodeKind::kMul, std::move(left), ParsePow());
      else if (Accept(Tok::kSlash))
        left = Binary(NodeKind::kDiv, std::move(left), ParsePow());
      else if (Accept(Tok::kPercent))
        left = Binary(NodeKind::kMod, std::move(left), ParsePow());
      else
        return left;
    }
  }

  NodePtr ParsePow() {
    NodePtr left = ParseUnary();
    while (Accept(Tok::kPow)) left = Binary(NodeKind::kPow, std::move(left), ParseUnary());
    return left;
  }

  NodePtr ParseUnary() {
    if (Peek() == Tok::kMinus || Peek() == Tok::kPlus) {
      bool neg = Peek() == Tok::kMinus;
      ++pos_;
      DepthGuard guard(*this);
      NodePtr operand = ParseUnary();
      if (!neg) return operand;
      if (operand->kind == NodeKind::kLiteral && operand->literal.is_num()) {
        const Number& n = operand->literal.number();
        operand->literal = Value::Num(-n.value, n.width, n.decimals);
        return operand;
      }
      NodePtr n = Make(NodeKind::kNeg);
      Adopt(*n, std::move(operand));
      return n;
    }
    return ParsePostfix();
  }

  NodePtr ParsePostfix() {
    NodePtr n = ParsePrimary();
    while (Accept(Tok::kLBracket)) {
      do {
        n = Binary(NodeKind::kIndex, std::move(n), ParseExpr());
      } while (Accept(Tok::kComma));
      Expect(Tok::kRBracket);
    }
    return n;
  }

  NodePtr Literal(Value v) {
    NodePtr n = Make(NodeKind::kLiteral);
    n->literal = std::move(v);
    return n;
  }

  NodePtr ParsePrimary() {
    const Token& t = Cur();
    switch (t.kind) {
      case Tok::kNum: {
        ++pos_;
        return Literal(Value::Num(t.num, t.decimals));
      }
      case Tok::kStr:
        ++pos_;
        return Literal(Value::Char(t.text));
      case Tok::kTrue:
        ++pos_;
        return Literal(Value::Bool(true));
      case Tok::kFalse:
        ++pos_;
        return Literal(Value::Bool(false));
      case Tok::kLParen: {
        ++pos_;
        NodePtr n = ParseList();
        Expect(Tok::kRParen);
        return n;
      }
      case Tok::kLBrace:
        return ParseBrace();
      case Tok::kAmp:
        return ParseMacro();
      case Tok::kName:
        return ParseName();
      default:
        SyntaxError(text_, t.pos);
    }
  }

  NodePtr ParseMacro() {
    ++pos_;  // &
    NodePtr n = Make(NodeKind::kMacro);
    if (Accept(Tok::kLParen)) {
      Adopt(*n, ParseExpr());
      Expect(Tok::kRParen);
      return n;
    }
    if (Peek() != Tok::kName) SyntaxError(text_, Cur().pos);
    NodePtr var = Make(NodeKind::kMemvar);
    var->name = CanonicalName(Cur().text);
    ++pos_;
    Adopt(*n, std::move(var));
    return n;
  }

  NodePtr ParseBrace() {
    std::size_t open = Cur().pos;
    ++pos_;  // {
    if (Accept(Tok::kPipe)) {
      auto proto = std::make_unique<BlockProto>();
      if (!Accept(Tok::kPipe)) {
        do {
          if (Peek() != Tok::kName) SyntaxError(text_, Cur().pos);
          proto->params.push_back(CanonicalName(Cur().text));
          ++pos_;
        } while (Accept(Tok::kComma));
        Expect(Tok::kPipe);
      }
      blocks_.push_back(&proto->params);
      proto->body = ParseList();
      blocks_.pop_back();
      if (Peek() != Tok::kRBrace) SyntaxError(text_, Cur().pos);
      proto->text = std::string(text_.substr(open, Cur().end - open));
      ++pos_;
      NodePtr n = Make(NodeKind::kBlock);
      n->height = proto->body->height + 1;
      n->block = std::move(proto);
      return n;
    }
    NodePtr n = Make(NodeKind::kArrayLit);
    if (Accept(Tok::kRBrace)) return n;
    do {
      if (Peek() == Tok::kComma || Peek() == Tok::kRBrace)
        Adopt(*n, Literal(Value()));
      else
        Adopt(*n, ParseExpr());
    } while (Accept(Tok::kComma));
    Expect(Tok::kRBrace);
    return n;
  }

  NodePtr ParseName() {
    std::string raw = Cur().text;
    std::string canon = CanonicalName(raw);
    ++pos_;
    if (Accept(Tok::kArrow)) {
      bool memvar = canon == "M" || canon == "MEMVAR";
      bool field = canon == "FIELD" || canon == "_FIELD";
      if (Accept(Tok::kLParen)) {
        if (memvar || field) SyntaxError(text_, Cur().pos);
        NodePtr n = Make(NodeKind::kAliasExpr);
        n->alias = canon;
        Adopt(*n, ParseList());
        Expect(Tok::kRParen);
        return n;
      }
      if (Peek() != Tok::kName) SyntaxError(text_, Cur().pos);
      NodePtr n = Make(memvar ? NodeKind::kMemvar : NodeKind::kAliasField);
      n->name = CanonicalName(Cur().text);
      if (!memvar && !field) n->alias = canon;
      ++pos_;
      return n;
    }
    if (Accept(Tok::kLParen)) {
      NodePtr call = Make(NodeKind::kCall);
      call->name = canon;
      if (!Accept(Tok::kRParen)) {
        do {
          if (Peek() == Tok::kComma || Peek() == Tok::kRParen)
            Adopt(*call, Literal(Value()));
          else
            Adopt(*call, ParseExpr());
        } while (Accept(Tok::kComma));
        Expect(Tok::kRParen);
      }
      if ((canon == "IIF" || canon == "IF") && call->kids.size() == 3) call->kind = NodeKind::kIif;
      return call;
    }
    if (canon == "NIL") return Literal(Value());
    // Block parameters hide fields and variables of the same name.
    for (std::size_t level = blocks_.size(); level-- > 0;) {
      const auto& params = *blocks_[level];
      for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i] == canon) {
          NodePtr n = Make(NodeKind::kLocal);
          n->up = static_cast<int>(blocks_.size() - 1 - level);
          n->index = static_cast<int>(i);
          return n;
        }
      }
    }
    NodePtr n = Make(NodeKind::kName);
    n->name = canon;
    return n;
  }

  std::string_view text_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  int max_depth_;
  std::vector<const std::vector<std::string>*> blocks_;
};

}  // namespace

std::shared_ptr<CompiledExpr> ParseExpression(std::string_view text, int max_depth) {
  auto code = std::make_shared<CompiledExpr>();
  code->text = std::string(text);
  Parser parser(code->text, max_depth);
  code->root = parser.ParseAll();
  return code;
}

}  // namespace velt
