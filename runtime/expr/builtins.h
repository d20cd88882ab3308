// Registration of the run-time built-in functions, grouped by theme, and the
// argument helpers they share. Every built-in is registered as
// FunctionTable::Kind::kBuiltin, so four-letter prefixes reach it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/expr/function_table.h"
#include "runtime/value/value.h"

namespace velt {

void RegisterBuiltins(FunctionTable& table);  // all of the groups below
void RegisterStringBuiltins(FunctionTable& table);
void RegisterNumberBuiltins(FunctionTable& table);
void RegisterDateBuiltins(FunctionTable& table);
void RegisterTableBuiltins(FunctionTable& table);
void RegisterMiscBuiltins(FunctionTable& table);

namespace builtin {

// An argument error of function `fn` (gen::kArg, the name as the operation).
[[noreturn]] void ArgError(std::string_view fn);

// True when argument i was passed and is not NIL.
inline bool Has(Args a, std::size_t i) { return i < a.size() && !a[i].is_nil(); }

// Typed arguments; a missing one or one of another type is an argument error.
const std::string& Text(Args a, std::size_t i, std::string_view fn);
double Num(Args a, std::size_t i, std::string_view fn);
// A number truncated toward zero and clamped to [lo, hi].
int64_t Int(Args a, std::size_t i, std::string_view fn, int64_t lo = -(int64_t{1} << 40),
            int64_t hi = int64_t{1} << 40);
bool Bool(Args a, std::size_t i, std::string_view fn);
Date DateArg(Args a, std::size_t i, std::string_view fn);

// Text of a number the way str() shows it without a width.
std::string NumberText(const Value& v);

}  // namespace builtin
}  // namespace velt
