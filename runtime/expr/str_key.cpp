/*
 * Flattens a chain of one-argument STR calls into its name nodes, which stay owned by the tree.
 */
#include "runtime/expr/str_key.h"

#include "runtime/expr/ast.h"

namespace velt {

namespace {

bool Collect(const Node& n, std::vector<const Node*>* out) {
  if (n.kind == NodeKind::kAdd && n.kids.size() == 2)
    return Collect(*n.kids[0], out) && Collect(*n.kids[1], out);
  if (n.kind == NodeKind::kCall && n.name == "STR" && n.kids.size() == 1 &&
      n.kids[0]->kind == NodeKind::kName) {
    out->push_back(n.kids[0].get());
    return true;
  }
  return false;
}

}  // namespace

std::vector<const Node*> StrKeyParts(const Node& root) {
  std::vector<const Node*> parts;
  // A failure can come late: STR(A)+STR(B)+C has already collected A and B, so the partial list is
  // emptied.
  if (!Collect(root, &parts)) parts.clear();
  return parts;
}

}  // namespace velt
