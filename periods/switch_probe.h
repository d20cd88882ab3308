// Points along a change of the open month (the month switch, a restore from
// a drive) where a test may step in: the crash test kills the process at a
// chosen point, the fault test makes a chosen point fail as a full disk
// would. The program itself installs nothing here.
#pragma once

#include <functional>
#include <string_view>

#include "runtime/expr/context.h"

namespace velt {

struct SwitchProbe {
  // Called with the point's name; a non-zero result is an errno the step
  // then fails with.
  std::function<int(std::string_view point)> at;
};

inline int ProbeAt(Context& ctx, std::string_view point) {
  SwitchProbe& p = ctx.State<SwitchProbe>();
  return p.at ? p.at(point) : 0;
}

}  // namespace velt
