// Recursive-descent parser of expression texts over the tokens of the
// scanner (runtime/expr/expr_scanner.h). Each Parse function carries its rule;
// the lowest precedence comes first.
#include <string>
#include <vector>

#include "runtime/expr/ast.h"
#include "runtime/expr/eval_error.h"
#include "runtime/expr/expr_scanner.h"
#include "runtime/expr/messages.h"
#include "runtime/expr/variables.h"

namespace velt {

namespace {

using expr::Scan;
using expr::SyntaxError;
using expr::Tok;
using expr::Token;

// Deep trees are refused at parse time so that neither evaluation nor the
// destruction of the tree can exhaust the stack.
constexpr int kMaxTreeHeight = 800;

// Each Parse method starts at the token under pos_, consumes what its rule covers and leaves pos_
// on the first token it did not use. Failures are thrown, so a returned node is never null. Two
// limits apply: max_depth_ bounds the recursion of the parser itself, and kMaxTreeHeight bounds
// the finished tree, which a long chain such as a+b+c+... deepens without any recursion.
class Parser {
 public:
  Parser(std::string_view text, int max_depth)
      : text_(text), toks_(Scan(text)), max_depth_(max_depth) {}

  // Tokens left over after a complete expression are an error: "a b" fails at b. An empty text
  // fails in ParsePrimary, at position 1.
  NodePtr ParseAll() {
    NodePtr n = ParseList();
    if (Peek() != Tok::kEnd) SyntaxError(text_, Cur().pos);
    return n;
  }

 private:
  // Every recursive cycle of the grammar passes through ParseExpr, ParseNot or ParseUnary, and
  // each of these holds a guard while it recurses. Brackets count although they leave no node:
  // "((1))" reaches depth 3. A throw ends the whole parse, so the count need not be restored then.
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
  // Needs no bounds check because pos_ moves only past tokens recognised as something other than
  // kEnd, which is the last one.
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
  // The left operand becomes kids[0] and the right one kids[1]. Callers pass the moved left node
  // beside a call that parses the right one; that call never touches the left node, so the order
  // in which the arguments are evaluated does not matter.
  NodePtr Binary(NodeKind k, NodePtr a, NodePtr b) {
    NodePtr n = Make(k);
    Adopt(*n, std::move(a));
    Adopt(*n, std::move(b));
    return n;
  }
  // Heights are not passed on to ancestors later, so a kid must be complete when it is adopted.
  // The limit is tested before the kid is attached.
  void Adopt(Node& parent, NodePtr kid) {
    int h = Height(*kid) + 1;
    if (h > kMaxTreeHeight)
      ThrowEval(gen::kComplexity, std::string(msg::kComplexity), std::string(text_.substr(0, 60)));
    if (h > parent.height) parent.height = h;
    parent.kids.push_back(std::move(kid));
  }
  static int Height(const Node& n) { return n.height; }

  // list -> expr { "," expr }
  // A comma list; one element stays bare.
  NodePtr ParseList() {
    NodePtr first = ParseExpr();
    if (Peek() != Tok::kComma) return first;
    // The list node appears only once a comma is seen, so "(a)" gives the node of a itself, and
    // "(a, b)" a kList with two kids.
    NodePtr list = Make(NodeKind::kList);
    Adopt(*list, std::move(first));
    while (Accept(Tok::kComma)) Adopt(*list, ParseExpr());
    return list;
  }

  // Names the node kinds that may stand left of an assignment. Brackets leave no node, so "(a) :=
  // 1" is accepted, while calls, literals and lists are refused.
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

  // expr -> or [ (":=" | "+=" | "-=" | "*=" | "/=") expr ]   (right to left)
  NodePtr ParseExpr() {
    DepthGuard guard(*this);
    NodePtr left = ParseOr();
    Tok t = Peek();
    // -1 marks plain assignment; a compound one holds the NodeKind of its arithmetic operator. The
    // value ends up in the node's index, so "a += 1" is one kAssign node with kids a and 1 and
    // index kAdd.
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
    // The error points at the operator, not at its left side: "1 := 2" reports position 3.
    if (!IsLvalue(*left)) SyntaxError(text_, Cur().pos);
    ++pos_;
    // Calling ParseExpr for the right side makes assignment group to the right: "a := b := 1"
    // assigns to b inside the value for a.
    NodePtr n = Binary(NodeKind::kAssign, std::move(left), ParseExpr());
    n->index = op;
    return n;
  }

  // or -> and { ".OR." and }
  NodePtr ParseOr() {
    NodePtr left = ParseAnd();
    while (Accept(Tok::kOr)) left = Binary(NodeKind::kOr, std::move(left), ParseAnd());
    return left;
  }

  // and -> not { ".AND." not }
  NodePtr ParseAnd() {
    NodePtr left = ParseNot();
    while (Accept(Tok::kAnd)) left = Binary(NodeKind::kAnd, std::move(left), ParseNot());
    return left;
  }

  // not -> (".NOT." | "!") not | rel
  NodePtr ParseNot() {
    // Comparisons bind tighter, so ".NOT. a = b" negates the whole comparison. A .NOT. directly
    // after a comparison operator is a syntax error, since ParseAdd does not accept it.
    if (Accept(Tok::kNot)) {
      DepthGuard guard(*this);
      NodePtr n = Make(NodeKind::kNot);
      Adopt(*n, ParseNot());
      return n;
    }
    return ParseRel();
  }

  // rel -> add { ("=" | "==" | "<>" | "!=" | "#" | "<" | "<=" | ">" | ">=" | "$") add }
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
      // Comparisons chain to the left: "a = b = c" compares the result of a = b with c.
      left = Binary(k, std::move(left), ParseAdd());
    }
  }

  // add -> mul { ("+" | "-") mul }
  NodePtr ParseAdd() {
    // Looping instead of recursing groups to the left: "9 - 3 - 2" is (9 - 3) - 2 = 4.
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

  // mul -> pow { ("*" | "/" | "%") pow }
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

  // pow -> unary { ("**" | "^") unary }
  NodePtr ParsePow() {
    // Powers also group to the left, so 2 ** 3 ** 2 is 8 ** 2 = 64. The sign belongs to the
    // operand, so -2 ** 2 is (-2) ** 2 = 4.
    NodePtr left = ParseUnary();
    while (Accept(Tok::kPow)) left = Binary(NodeKind::kPow, std::move(left), ParseUnary());
    return left;
  }

  // unary -> ("-" | "+") unary | postfix
  NodePtr ParseUnary() {
    if (Peek() == Tok::kMinus || Peek() == Tok::kPlus) {
      bool neg = Peek() == Tok::kMinus;
      ++pos_;
      DepthGuard guard(*this);
      NodePtr operand = ParseUnary();
      // A plus sign leaves no trace in the tree, so no operand type is refused for it.
      if (!neg) return operand;
      // A negated number literal is folded into one literal with its width and decimals kept. The
      // new value is complete before the assignment replaces the number that n refers to. Other
      // operands get a kNeg node.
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

  // postfix -> primary { "[" expr { "," expr } "]" }
  NodePtr ParsePostfix() {
    NodePtr n = ParsePrimary();
    while (Accept(Tok::kLBracket)) {
      do {
        // Each subscript wraps the node built so far, so a[1,2] and a[1][2] give the same tree.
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

  // primary -> number | string | .T. | .F. | "(" list ")" | brace | macro | name
  NodePtr ParsePrimary() {
    // The reference stays valid after pos_ moves, because the token list does not change once it
    // is built.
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

  // macro -> "&" name ["."] | "&" "(" expr ")"
  NodePtr ParseMacro() {
    ++pos_;  // &
    NodePtr n = Make(NodeKind::kMacro);
    if (Accept(Tok::kLParen)) {
      Adopt(*n, ParseExpr());
      Expect(Tok::kRParen);
      return n;
    }
    if (Peek() != Tok::kName) SyntaxError(text_, Cur().pos);
    // The name after "&" becomes a kMemvar at once, without a search of the block parameters, so a
    // parameter of the same name does not hide it.
    NodePtr var = Make(NodeKind::kMemvar);
    var->name = CanonicalName(Cur().text);
    ++pos_;
    Adopt(*n, std::move(var));
    return n;
  }

  // brace -> "{" "|" [name { "," name }] "|" list "}"   (a block)
  //        | "{" [[expr] { "," [expr] }] "}"                (an array)
  NodePtr ParseBrace() {
    // Kept because the block's source text, braces included, is cut from here once its end is
    // known.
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
      // The parameters are visible only while the body is parsed. The pointer stays good because
      // the prototype is on the heap and its parameter list is already complete.
      blocks_.push_back(&proto->params);
      proto->body = ParseList();
      blocks_.pop_back();
      // Expect would step past the brace, but its end position is still needed for the text below.
      if (Peek() != Tok::kRBrace) SyntaxError(text_, Cur().pos);
      proto->text = std::string(text_.substr(open, Cur().end - open));
      ++pos_;
      NodePtr n = Make(NodeKind::kBlock);
      // The body is not among the kids, so Adopt never sees it and the height is set by hand;
      // otherwise nested blocks would escape the height limit.
      n->height = proto->body->height + 1;
      n->block = std::move(proto);
      return n;
    }
    NodePtr n = Make(NodeKind::kArrayLit);
    if (Accept(Tok::kRBrace)) return n;
    do {
      // A gap stands for NIL: "{,1}" has the elements NIL and 1, and "{1,}" has 1 and NIL. "{}"
      // was returned above as an empty array.
      if (Peek() == Tok::kComma || Peek() == Tok::kRBrace)
        Adopt(*n, Literal(Value()));
      else
        Adopt(*n, ParseExpr());
    } while (Accept(Tok::kComma));
    Expect(Tok::kRBrace);
    return n;
  }

  // name -> NIL | name "(" [[expr] { "," [expr] }] ")"
  //       | name "->" (name | "(" list ")") | name
  NodePtr ParseName() {
    std::string raw = Cur().text;
    std::string canon = CanonicalName(raw);
    ++pos_;
    if (Accept(Tok::kArrow)) {
      // These prefixes are not work area names: the first two select a variable, the other two a
      // field with no alias recorded. None of them may stand before a bracketed list.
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
      // "f()" has no arguments, but "f(,)" has two, both NIL.
      if (!Accept(Tok::kRParen)) {
        do {
          if (Peek() == Tok::kComma || Peek() == Tok::kRParen)
            Adopt(*call, Literal(Value()));
          else
            Adopt(*call, ParseExpr());
        } while (Accept(Tok::kComma));
        Expect(Tok::kRParen);
      }
      // With any other number of arguments the node stays an ordinary call by that name.
      if ((canon == "IIF" || canon == "IF") && call->kids.size() == 3) call->kind = NodeKind::kIif;
      return call;
    }
    // Tested after "->" and "(", so NIL followed by either is still read as an alias or a function
    // name.
    if (canon == "NIL") return Literal(Value());
    // Block parameters hide fields and variables of the same name.
    for (std::size_t level = blocks_.size(); level-- > 0;) {
      const auto& params = *blocks_[level];
      for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i] == canon) {
          NodePtr n = Make(NodeKind::kLocal);
          // Counts blocks outwards from the innermost. In {|a| {|b| a + b}} the inner body sees
          // two levels: b gets up 0 and a gets up 1, both with index 0.
          n->up = static_cast<int>(blocks_.size() - 1 - level);
          n->index = static_cast<int>(i);
          return n;
        }
      }
    }
    // Whether the name is a field or a variable is left open in the tree.
    NodePtr n = Make(NodeKind::kName);
    n->name = canon;
    return n;
  }

  std::string_view text_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  int max_depth_;
  // Parameter lists of the blocks being parsed, innermost last; the lists belong to their
  // prototypes.
  std::vector<const std::vector<std::string>*> blocks_;
};

}  // namespace

// The text is copied into the result first and the parser works on that copy, so its view does not
// depend on the caller's buffer. On an error the exception leaves and no partial result is
// returned.
std::shared_ptr<CompiledExpr> ParseExpression(std::string_view text, int max_depth) {
  auto code = std::make_shared<CompiledExpr>();
  code->text = std::string(text);
  Parser parser(code->text, max_depth);
  code->root = parser.ParseAll();
  return code;
}

}  // namespace velt
