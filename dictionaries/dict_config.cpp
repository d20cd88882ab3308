/*
 * Reads sizes leniently and text strictly: a missing size gives 0, so a loop from 1 up to it does
 * not run.
 */
#include "dictionaries/dict_config.h"

#include "core/memvars.h"
#include "runtime/value/trim.h"

namespace velt {

int ConfigSize(Context& ctx, std::string_view size_var) {
  const Value* v = ctx.vars().Find(size_var);
  return v != nullptr && v->is_num() ? static_cast<int>(v->num()) : 0;
}

std::string ConfigText(Context& ctx, std::string_view array, int i) {
  return AllTrim(core::ArrayText(ctx, array, i));
}

bool SameFileName(std::string_view a, std::string_view b) {
  // Testing one side is enough, since an empty name could equal only another empty one.
  return !a.empty() && core::Upper(a) == core::Upper(b);
}

}  // namespace velt
