// The commonest compound index key, str(N1)+str(N2)+... over numeric fields,
// built straight from the record's bytes. A numeric field as the table
// engine writes it already reads as str() would print it; any other spelling
// of the number goes through the generic formatting, so the key is the same
// byte for byte as the evaluator's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/table/field_bytes_key.h"  // StrOfRawIsRaw

namespace velt {

struct Node;

// The name nodes of `root` when it is str(name) or a `+` chain of them,
// left to right; empty otherwise.
std::vector<const Node*> StrKeyParts(const Node& root);

}  // namespace velt
