// What a key or a menu item whose function is not part of this build says:
// one line in a warning box, gone at the next key. Never silence.
#pragma once

#include <string_view>

#include "runtime/expr/context.h"

namespace velt {

// "Не входит в эту версию программы" (WARNWRITE: the screen is put back).
void NotInThisVersion(Context& ctx);
std::string_view NotInThisVersionText();

}  // namespace velt
