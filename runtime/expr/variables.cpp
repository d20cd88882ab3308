/*
 * Keeps a stack of bindings for each canonical name, where the last one is visible and a public,
 * scope 0, sits at the bottom. Declaring a private pushes a binding and notes its name in the
 * innermost scope's list, which PopScope later walks to uncover what was hidden. Stacks left empty
 * are erased from the map.
 */
#include "runtime/expr/variables.h"

#include "runtime/platform/cp866.h"

namespace velt {

std::string CanonicalName(std::string_view name) {
  std::string out;
  // Cut to ten bytes before upper-casing, so customer_name and customer_number both become
  // CUSTOMER_N.
  std::size_t n = name.size() < 10 ? name.size() : 10;
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Every variable lookup passes here; Latin letters need no table.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    out[i] = static_cast<char>(c < 0x80 ? (c >= 'a' && c <= 'z' ? c - 32 : c) : Cp866Upper(c));
  }
  return out;
}

Value* Variables::FindCanonical(const std::string& canon) {
  auto it = vars_.find(canon);
  if (it == vars_.end() || it->second.empty()) return nullptr;
  return &it->second.back().value;
}

Value* Variables::Find(std::string_view name) { return FindCanonical(CanonicalName(name)); }

const Value* Variables::Find(std::string_view name) const {
  auto it = vars_.find(CanonicalName(name));
  if (it == vars_.end() || it->second.empty()) return nullptr;
  return &it->second.back().value;
}

void Variables::SetPublic(std::string_view name, Value v) {
  auto& stack = vars_[CanonicalName(name)];
  if (!stack.empty() && stack.front().scope == 0) {
    stack.front().value = std::move(v);
    return;
  }
  // A public created while privates of that name exist stays hidden by them.
  stack.insert(stack.begin(), Binding{std::move(v), 0});
}

void Variables::Assign(std::string_view name, Value v) {
  AssignCanonical(CanonicalName(name), std::move(v));
}

void Variables::AssignCanonical(const std::string& canon, Value v) {
  auto it = vars_.find(canon);
  if (it != vars_.end() && !it->second.empty()) {
    it->second.back().value = std::move(v);
    return;
  }
  if (scopes_.empty()) {
    vars_[canon].push_back(Binding{std::move(v), 0});
    return;
  }
  DeclarePrivate(canon, std::move(v));
}

void Variables::DeclarePrivate(std::string_view name, Value v) {
  std::string canon = CanonicalName(name);
  auto& stack = vars_[canon];
  // Scopes number from 1. With none open this is 0, so the declaration makes a public that
  // PopScope never removes.
  std::size_t scope = scopes_.size();
  if (!stack.empty() && stack.back().scope == scope) {
    // Declared again by the same procedure: a fresh value, no new binding.
    stack.back().value = std::move(v);
    return;
  }
  stack.push_back(Binding{std::move(v), scope});
  // A name released and declared again in one scope is listed twice; the scope check in PopScope
  // keeps the second entry from removing an outer binding.
  if (scope > 0) scopes_.back().push_back(std::move(canon));
}

void Variables::Release(std::string_view name) {
  auto it = vars_.find(CanonicalName(name));
  if (it == vars_.end() || it->second.empty()) return;
  // Only the top binding goes, so an outer variable of that name becomes visible again.
  it->second.pop_back();
  if (it->second.empty()) vars_.erase(it);
}

std::size_t Variables::PushScope() {
  scopes_.emplace_back();
  return scopes_.size() - 1;
}

// Unwinds every scope above the mark, innermost first: with 3 open and mark 1, scopes 3 and 2 go.
void Variables::PopScope(std::size_t mark) {
  while (scopes_.size() > mark) {
    std::size_t scope = scopes_.size();
    for (const std::string& name : scopes_.back()) {
      auto it = vars_.find(name);
      if (it == vars_.end()) continue;
      auto& stack = it->second;
      // RELEASE may already have taken this private away.
      if (!stack.empty() && stack.back().scope == scope) stack.pop_back();
      if (stack.empty()) vars_.erase(it);
    }
    scopes_.pop_back();
  }
}

}  // namespace velt
