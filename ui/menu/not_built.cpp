/*
 * Holds the one message for features that are not linked in, for the warning box and for callers
 * wanting only the text.
 */
#include "ui/menu/not_built.h"

#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialogs.h"

namespace velt {

namespace {
constexpr std::string_view kText = "Не входит в эту версию программы"_cp;
}  // namespace

std::string_view NotInThisVersionText() { return kText; }

void NotInThisVersion(Context& ctx) { WARNWRITE(ctx, kText); }

}  // namespace velt
