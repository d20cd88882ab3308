// Reading the stored selection condition back into field values, so that a
// new card passes the selection in force.
//
// The condition is zero or more terms joined by ".and." without blanks; by
// the type of the asset field F a term is
//   character  F="value"          (all characters of the value, blanks kept)
//   numeric    F=number
//   date       F=ctod('dd.mm.yy') (the current date format)
//   logical    (F) for true, (.not.F) for false.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/table/work_areas.h"
#include "runtime/value/date.h"
#include "runtime/value/value.h"

namespace velt {

// The terms of a condition: split at ".and." outside quoted texts, each term
// without surrounding blanks; an empty condition has none.
std::vector<std::string> SplitSelection(std::string_view condition);

// The value that the first term naming `field` gives, of the field's type and
// width (a character value cut or padded to the width); nullopt when no term
// names the field in the form of its type.
std::optional<Value> ValueFromTerms(const std::vector<std::string>& terms, const FieldDesc& field,
                                    const DateSettings& dates);

}  // namespace velt
