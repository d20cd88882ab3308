// Amounts in the amount format: the declared width and decimals of the
// configuration field I->FORMAT (work area 9). An amount is rounded by
// storing it into that field and reading it back, so the field holds the
// last amount shown. A figure too wide for the format is not an error that
// ends the program: it is shown as asterisks in the format's width, the
// field keeps its last value, and the user goes on.
#pragma once

#include <string>

#include "runtime/expr/context.h"
#include "runtime/value/value.h"

namespace velt {

struct Amount {
  bool fits = false;  // false: too wide for the format
  // The field read back when it fits; otherwise the amount rounded to the
  // format's decimals with the format's width, which every conversion in
  // that width shows as asterisks.
  Value value;
  std::string text;  // the value in the format's width, or that many '*'
};

// REQUIRES: nothing; without the configuration table or its FORMAT field the
// amount is formatted in its own width (DefaultWidth) and counts as fitting.
Amount FormatAmount(Context& ctx, double x);

}  // namespace velt
