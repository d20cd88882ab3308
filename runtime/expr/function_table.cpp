/*
 * Keeps functions under their canonical names and finds them by full name or, for built-ins, by
 * prefix. Register keeps the hash map and the sorted list of built-in names in step, and Find
 * tries the map before searching that list.
 */
#include "runtime/expr/function_table.h"

#include <algorithm>

#include "runtime/expr/variables.h"

namespace velt {

void FunctionTable::Register(std::string_view name, NativeFn fn, Kind kind) {
  std::string canon = CanonicalName(name);
  auto it = by_name_.find(canon);
  if (it != by_name_.end()) {
    // Assign in place: callers may hold a pointer to the entry's function.
    bool was_builtin = it->second.kind == Kind::kBuiltin;
    it->second.fn = std::move(fn);
    it->second.kind = kind;
    if (was_builtin && kind != Kind::kBuiltin) {
      // The list holds exactly the names whose entry is a built-in, so the search must succeed.
      // Once removed, the name is reached in full but no longer by prefix.
      builtin_names_.erase(std::find(builtin_names_.begin(), builtin_names_.end(), canon));
    } else if (!was_builtin && kind == Kind::kBuiltin) {
      builtin_names_.insert(std::lower_bound(builtin_names_.begin(), builtin_names_.end(), canon),
                            canon);
    }
  } else {
    // Rehashing an unordered_map does not move its elements, so pointers handed out by Find
    // survive later insertions.
    by_name_.emplace(canon, Entry{std::move(fn), kind});
    if (kind == Kind::kBuiltin)
      builtin_names_.insert(std::lower_bound(builtin_names_.begin(), builtin_names_.end(), canon),
                            canon);
  }
  ++version_;
}

const NativeFn* FunctionTable::Find(std::string_view name) const {
  std::string canon = CanonicalName(name);
  auto it = by_name_.find(canon);
  if (it != by_name_.end()) return &it->second.fn;
  if (canon.size() < 4) return nullptr;
  // Names sharing a prefix stand together in the sorted list, none before the prefix itself, so
  // testing the first name not below it is enough.
  auto pos = std::lower_bound(builtin_names_.begin(), builtin_names_.end(), canon);
  if (pos != builtin_names_.end() && pos->compare(0, canon.size(), canon) == 0)
    return &by_name_.find(*pos)->second.fn;
  return nullptr;
}

std::vector<std::string> FunctionTable::Names() const {
  std::vector<std::string> out;
  out.reserve(by_name_.size());
  for (const auto& [name, entry] : by_name_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace velt
