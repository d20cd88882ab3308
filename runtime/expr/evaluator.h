// Run-time evaluation of expression texts: parsed once, cached by text.
//
// The language: literals (numbers, 'text' "text" [text], .T. .F., NIL),
// names, alias->name, alias->(expr), M->name, name[i] and name[i, j], calls
// f(a, , b), {a, b} arrays, {|p, q| e1, e2} blocks, (e1, e2) lists, &name,
// &name. and &(expr) macros, := += -= *= /=, and by falling precedence:
// unary + -; ** ^; * / %; + -; = == <> != # < <= > >= $; .NOT. !; .AND.;
// .OR. (both short-circuit). Names, functions and logical words are
// case-insensitive; iif()/if() evaluate only the chosen branch.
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
#include <vector>

#include "runtime/expr/function_table.h"
#include "runtime/table/work_areas.h"
#include "runtime/value/error_info.h"
#include "runtime/value/value.h"

namespace velt {

class Context;
struct ErrorResult;
struct CompiledExpr;  // internal AST / code
struct Node;
struct Frame;
class BlockImpl;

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
  // The text is compiled at once (EvalError on a syntax error); a fault while
  // the callable runs goes to the error handler and never leaves it as an
  // exception (a key then gives the handler's default, a condition false).
  KeyFn KeyOf(std::string_view text, int area = 0);
  // The key of KeyOf(text, area) as field bytes, when the text is
  // str(N1)+str(N2)+... over numeric fields of the area's table (empty
  // otherwise); usable while str is the run-time's own and fast paths are on.
  FieldBytesKey FieldBytesKeyOf(std::string_view text, int area = 0);
  CondFn ConditionOf(std::string_view text, int area = 0);

  // Keys and conditions take shortcuts past the full evaluation (a field
  // read from the record, a condition compiled against the table's layout),
  // each giving what the full evaluation gives. Off: every key and condition
  // is evaluated in full, so that tests and the fuzz target can compare.
  void set_fast_paths(bool on) { fast_paths_ = on; }
  // Records decided by a compiled condition so far: the benchmark and the
  // tests check by it that the compiled path did the work.
  uint64_t compiled_condition_runs() const { return compiled_runs_; }

  // &(name) := value.
  void AssignByName(std::string_view name, Value v);

  // type(): "C", "N", "D", "L", "A", "B", "M" or "U"; never throws.
  char TypeOf(std::string_view text) noexcept;

  // Maximum nesting depth of parentheses/calls before kComplexity.
  static constexpr int kMaxDepth = 200;
  // Maximum nesting of evaluation at run time (blocks calling blocks, macros),
  // counted in tree levels, before kComplexity.
  static constexpr int kMaxRunDepth = 1500;

  // For the operators: a division by zero, handed to the error handler; the
  // handler's default (0 unless it gives another value) is the result.
  Value DivideByZero(const char* op);
  // Number of compiled texts held in the cache.
  std::size_t cache_size() const { return cache_.size(); }

 private:
  friend class BlockImpl;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct RunState;

  Value EvalNode(const Node& n);
  // The value of an operand: literals by reference, others evaluated into scratch.
  const Value& Operand(const Node& n, Value& scratch);
  // A node that must give a logical; `op` names the operator for the error
  // (nullptr: the whole text, as a condition).
  bool EvalBool(const Node& n, const char* op);
  bool EvalComparison(const Node& n);
  bool FieldAgainstLiteral(const Node& n, WorkArea& a, int field, bool* result);
  bool QuickComparison(const Node& n, int area, bool* result);
  bool StrOfFields(const std::vector<const Node*>& names, int area, Value* out);
  bool StrIsBuiltin();
  // The field a name node stands for, when it is one.
  bool FieldOf(const Node& n, WorkArea** area, int* index);
  bool RunCondition(const CompiledExpr& code);
  Value ReadName(const Node& n);
  Value ReadAliasField(const Node& n);
  Value CallFunction(const Node& n);
  Value EvalMacro(const Node& n);
  Value Assign(const Node& n);
  void Store(const Node& target, const Value& v);
  Value MakeBlock(const Node& n);
  Value RunBlock(const BlockImpl& b, Args args);
  WorkArea* AliasArea(const Node& n);
  bool FieldIndexOf(WorkArea& a, const Node& n, int* index);
  void PutField(WorkArea& a, int index, const Value& v);
  // Gives a fault to the handler, or throws it when type() is probing.
  ErrorResult Raise(const ErrorInfo& e);

  Context& ctx_;
  std::unordered_map<std::string, std::shared_ptr<const CompiledExpr>, TextHash, std::equal_to<>>
      cache_;
  int depth_ = 0;
  bool quiet_ = false;                   // inside TypeOf: faults throw, no dialogue
  const CompiledExpr* owner_ = nullptr;  // the code being run (blocks keep it alive)
  std::shared_ptr<Frame> frame_;         // parameters of the running block
  uint64_t str_checked_ = 0;             // function table version str_builtin_ is for
  bool str_builtin_ = false;
  bool fast_paths_ = true;
  uint64_t compiled_runs_ = 0;
};

}  // namespace velt
