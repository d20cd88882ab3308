// The compiled form of an expression text: a tree of nodes walked by the
// evaluator. Nodes carry small run-time caches (the resolved function, the
// field index of a name in the table it was last seen in), so that a text
// compiled once runs without look-ups by name on the hot path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/expr/function_table.h"
#include "runtime/value/value.h"

namespace velt {

enum class NodeKind : uint8_t {
  kLiteral,     // literal
  kName,        // field of the current area, else variable: name
  kAliasField,  // alias->name (alias is a letter A..J or a table alias)
  kAliasExpr,   // alias->(expr)
  kMemvar,      // M->name
  kLocal,       // block parameter: up (enclosing blocks to climb), index
  kCall,        // name(kids...)
  kIif,         // iif(kids[0], kids[1], kids[2]), lazily
  kIndex,       // kids[0][kids[1]]
  kArrayLit,    // {kids...}
  kBlock,       // {|params| body}
  kMacro,       // &kids[0]: a text to compile and evaluate
  kAssign,      // kids[0] := kids[1]
  kList,        // (a, b, c): all evaluated, the last is the value
  kNeg,
  kNot,
  kAnd,
  kOr,
  kAdd,
  kSub,
  kMul,
  kDiv,
  kMod,
  kPow,
  kEq,       // =
  kExactEq,  // ==
  kNe,       // <> != #
  kLt,
  kLe,
  kGt,
  kGe,
  kContains,  // $
};

struct Node;
using NodePtr = std::unique_ptr<Node>;

// Parameters and body of a code-block literal.
struct BlockProto {
  std::vector<std::string> params;  // canonical names
  NodePtr body;                     // a kList when there are several expressions
  std::string text;                 // "{|...| ...}" as written
};

struct Node {
  NodeKind kind;
  Value literal;
  std::string name;   // canonical name (kName, kAliasField, kMemvar, kCall)
  std::string alias;  // canonical alias (kAliasField, kAliasExpr)
  std::vector<NodePtr> kids;
  int up = 0, index = 0;  // kLocal; kAssign: index is the compound operator or -1
  int height = 1;         // of the subtree, bounded by the parser
  std::unique_ptr<BlockProto> block;

  // Run-time caches.
  mutable const NativeFn* fn = nullptr;
  mutable uint64_t fn_version = 0;
  mutable uint64_t cache_serial = 0;  // WorkArea::serial() of the table the index is for
  mutable int cache_field = -1;      // field index in that area's table
  mutable char cache_type = 0;       // that field's type letter

  explicit Node(NodeKind k) : kind(k) {}
};

struct CompiledExpr : std::enable_shared_from_this<CompiledExpr> {
  std::string text;
  NodePtr root;
};

// Parses `text`; throws EvalError (gen::kSyntax, gen::kComplexity).
std::shared_ptr<CompiledExpr> ParseExpression(std::string_view text, int max_depth);

}  // namespace velt
