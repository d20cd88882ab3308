// Memory variables. Public ones live for the run; private ones belong to the
// procedure that declared them (a ProcScope) and vanish when it returns,
// visible by name to everything it calls, the most recent declaration winning.
// Names are case-insensitive with ten significant characters.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/value/value.h"

namespace velt {

// Canonical form of a variable, field or function name: upper case, first ten
// characters.
std::string CanonicalName(std::string_view name);

class Variables {
 public:
  // The visible variable of that name, or nullptr. The pointer stays valid
  // until the next declaration, assignment of a new name or scope change.
  Value* Find(std::string_view name);
  // Same for a name already in canonical form (CanonicalName), for hot paths.
  Value* FindCanonical(const std::string& canon);
  const Value* Find(std::string_view name) const;
  bool Exists(std::string_view name) const { return Find(name) != nullptr; }

  // PUBLIC name [:= v]: creates the public (NIL unless v given) or, when a
  // public of that name exists, assigns it. Hidden by a private of that name.
  void SetPublic(std::string_view name, Value v = Value());
  // Assignment by name: the visible variable is assigned; an unknown name
  // becomes a private of the innermost procedure (a public at top level).
  void Assign(std::string_view name, Value v);
  void AssignCanonical(const std::string& canon, Value v);
  // PRIVATE name: a new variable of the innermost procedure, hiding any
  // outer one of that name until the procedure returns.
  void DeclarePrivate(std::string_view name, Value v = Value());
  void Release(std::string_view name);  // RELEASE: the visible one disappears

  // Scope marks for ProcScope (context.h); privates declared after Push are
  // removed by the matching Pop.
  std::size_t PushScope();
  void PopScope(std::size_t mark);
  std::size_t depth() const { return scopes_.size(); }

 private:
  struct Binding {
    Value value;
    std::size_t scope;  // 0 = public
  };
  std::unordered_map<std::string, std::vector<Binding>> vars_;
  // Names declared in each open scope, to unwind on Pop.
  std::vector<std::vector<std::string>> scopes_;
};

}  // namespace velt
