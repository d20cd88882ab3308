// Every function reachable from stored expressions by name: the run-time
// built-ins and the public functions of the application. A built-in may be
// called by a prefix of its name of at least four letters ("delete" reaches
// "deleted"); application functions by their name (ten significant letters).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/value/value.h"

namespace velt {

using Args = std::span<const Value>;
// A function of the language. Faults are reported by throwing EvalError
// (eval_error.h); the caller's boundary hands them to the error handler.
using NativeFn = std::function<Value(Context& ctx, Args args)>;

// Usage:
//   ctx.functions().Register("STRROUN", [](Context& ctx, Args a) { ... });
// Registering a name again replaces its function; a pointer returned by Find
// stays valid and then calls the new one.
class FunctionTable {
 public:
  enum class Kind { kBuiltin, kApplication };
  void Register(std::string_view name, NativeFn fn, Kind kind = Kind::kApplication);
  // nullptr when unknown. Exact (canonical) names first, then built-in prefixes
  // (the first built-in, in alphabetical order, that begins with the name).
  const NativeFn* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  // True when the canonical `name` is the run-time's own function, not one
  // registered over it.
  bool IsBuiltin(const std::string& canon) const {
    auto it = by_name_.find(canon);
    return it != by_name_.end() && it->second.kind == Kind::kBuiltin;
  }
  std::vector<std::string> Names() const;
  // Changes on every Register; compiled calls cache their look-up against it.
  uint64_t version() const { return version_; }

 private:
  struct Entry {
    NativeFn fn;
    Kind kind;
  };
  std::unordered_map<std::string, Entry> by_name_;
  std::vector<std::string> builtin_names_;  // sorted, for prefix look-up
  uint64_t version_ = 1;
};

}  // namespace velt
