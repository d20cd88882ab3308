/*
 * Looks up memvars and configuration fields by name and checks what it finds, so callers get plain
 * C++ values: a wrong name or type throws in FlagVar and ArrayText, while ArrayLength answers 0.
 */
#include "core/memvars.h"

#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"

namespace velt::core {

bool FlagVar(Context& ctx, std::string_view name) {
  const Value* v = ctx.vars().Find(name);
  if (v == nullptr || !v->is_bool())
    ThrowEval(gen::kNoVar, std::string(msg::kNoVar), std::string(name));
  return v->log();
}

std::string ArrayText(Context& ctx, std::string_view array, int i) {
  const Value* v = ctx.vars().Find(array);
  if (v == nullptr || !v->is_array())
    ThrowEval(gen::kNoVar, std::string(msg::kNoVar), std::string(array));
  const auto& items = v->array()->items;
  // Callers count from 1: for the 12 months, 0 and 13 both throw.
  if (i < 1 || i > static_cast<int>(items.size()))
    ThrowEval(gen::kBound, std::string(msg::kBound), std::string(array));
  const Value& e = items[i - 1];
  return e.is_char() ? e.str() : std::string();
}

int ArrayLength(Context& ctx, std::string_view array) {
  const Value* v = ctx.vars().Find(array);
  return v != nullptr && v->is_array() ? static_cast<int>(v->array()->items.size()) : 0;
}

Value ConfigField(Context& ctx, std::string_view field) {
  std::string text = "I->" + std::string(field);
  return ctx.EvalText(text);
}

std::string Upper(std::string_view s) {
  std::string out(s);
  // Only ASCII letters change, so "/a" becomes "/A" while CP866 Cyrillic bytes pass through
  // untouched.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace velt::core
