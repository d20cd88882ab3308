/*
 * Binds the calculations to journal keys through callbacks that work on the context passed at the
 * key press; the month check installs its own key.
 */
#include "periods/period_keys.h"

#include "core/journal_keys.h"
#include "periods/come_table.h"
#include "periods/inpmonth.h"
#include "periods/month_check_screen.h"
#include "periods/period_support.h"
#include "periods/raschet.h"
#include "periods/summavelt.h"
#include "runtime/console/key_codes.h"

namespace velt {

void InstallPeriodJournalKeys(Context& ctx) {
  AddJournalKey(ctx, key::kF3, [](Context& c) {
    // Read at each press: Y_SRM 12 and X_SRM 40 give 7, 6, 17, 73.
    int y = static_cast<int>(VarNumber(c, "Y_SRM"));
    int x = static_cast<int>(VarNumber(c, "X_SRM"));
    SUMMAVELT(c, y - 5, x - 34, y + 5, x + 33);
  });
  AddJournalKey(ctx, key::kF4, [](Context& c) { RASCHET(c); });
  AddJournalKey(ctx, key::kF5, [](Context& c) { COMETABLE(c); });
  AddJournalKey(ctx, key::kF8, [](Context& c) { INPMONTH(c); });
  InstallMonthCheckKey(ctx);
}

}  // namespace velt
