// Small helpers shared by the calculation screens: fields by name, public
// variables of the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

// Index of a field of the area; EvalError(gen::kNoVar) naming it when absent.
int FieldOrThrow(WorkArea& area, std::string_view name);

// Value of a public/private variable; EvalError(gen::kNoVar) when absent.
const Value& VarOrThrow(Context& ctx, std::string_view name);
std::string VarText(Context& ctx, std::string_view name);
double VarNumber(Context& ctx, std::string_view name);

// str() of a number in a field's width and decimals, as index keys built
// with str() over that field hold it.
std::string StrOfField(double x, const FieldDesc& field);

// The whole screen as an image, and back.
std::string SaveScreen(Context& ctx);
void RestoreScreen(Context& ctx, const std::string& image);

// Selects area `n` for the scope's life and selects the previous area back.
class AreaGuard {
 public:
  explicit AreaGuard(Context& ctx) : ctx_(ctx), saved_(ctx.areas().current_number()) {}
  ~AreaGuard() { ctx_.areas().Select(saved_); }
  AreaGuard(const AreaGuard&) = delete;
  AreaGuard& operator=(const AreaGuard&) = delete;

 private:
  Context& ctx_;
  int saved_;
};

}  // namespace velt
