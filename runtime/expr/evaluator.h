// Run-time evaluation of expression texts: parsed once, cached by text.
//
// Names resolve to a field of the current work area, then to a variable;
// X->NAME names a field of area X (A..J or a table alias), M->NAME a variable.
// Errors are thrown as EvalError (syntax, undefined name or function, wrong
// type, too deep); division by zero goes to the error handler, whose default
// result (0) becomes the value.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/table/work_areas.h"
#include "runtime/value/value.h"

namespace velt {

class Context;
struct CompiledExpr;  // internal AST / code

class Evaluator {
 public:
  explicit Evaluator(Context& ctx);
  ~Evaluator();

  // Compiled form of a text (after & substitution when it contains "&"),
  // cached; throws EvalError on a syntax error.
  std::shared_ptr<const CompiledExpr> Compile(std::string_view text);
  Value Run(const CompiledExpr& code);
  Value Eval(std::string_view text) { return Run(*Compile(text)); }

  // & substitution: "&name" and "&name." are replaced by the value of the
  // character variable NAME (the full stop is consumed); other text stays.
  std::string Substitute(std::string_view text);

  // "{||" + text + "}" as a code block; the block's text() is the whole text.
  BlockPtr CompileBlock(std::string_view block_text);
  Value CallBlock(const Value& block, Args args = {});

  // Callables for the table engine over an expression text. The key/condition
  // is evaluated with area `area` current (0 = whichever is current when run).
  KeyFn KeyOf(std::string_view text, int area = 0);
  CondFn ConditionOf(std::string_view text, int area = 0);

  // &(name) := value.
  void AssignByName(std::string_view name, Value v);

  // type(): "C", "N", "D", "L", "A", "B", "M" or "U"; never throws.
  char TypeOf(std::string_view text) noexcept;

  // Maximum nesting depth of parentheses/calls before kComplexity.
  static constexpr int kMaxDepth = 200;

 private:
  Context& ctx_;
  std::unordered_map<std::string, std::shared_ptr<const CompiledExpr>> cache_;
};

}  // namespace velt
