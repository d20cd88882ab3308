// The journal orders: the month's summary of one account, one line per group
// of assets (division or species) with a column for every balance account
// that had turnovers with it. The program builds the table; "order.prn"
// gives the title (section 1) and the footing (section 3). The text is cut
// into strips of printer width and shown in the text editor, from which the
// user prints (F5), exports (F7) or leaves.
//   ORDER1LPT1  account I->DEBET (book value): opening, receipts per
//               corresponding account, total, disposals, total, closing.
//   ORDER2LPT1  account I->KREDIT (depreciation): the same for charged and
//               written-off depreciation.
// Report variables (privates, readable in "order.prn"): NBALANS, NUMDIC,
// IREC, IEXP, CNT_REC, CNT_EXP, LEN_DEV, NUL_DEV, STR_LEN, DREC, DEXP,
// DSALBEG, DRECSUM, DEXPSUM, DSALEND, ISALBEG, IRECSUM, IEXPSUM, ISALEND.
#pragma once

#include <string>
#include <vector>

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// The order's text as it goes to the editor (already cut into strips), or ""
// when the grouping choice was left with Esc or the tables could not be used.
std::string BuildJournalOrder(Context& ctx, bool credit_account);

// Heading lines 1 to 3 of the table (each ending with CR LF): the name
// column `len_dev` wide, amount columns `len_sum` wide, one column per
// increase and decrease account (their texts as STRROUN gives them).
std::string JournalOrderHeading(bool credit, int len_dev, int len_sum,
                                const std::vector<std::string>& increase_accounts,
                                const std::vector<std::string>& decrease_accounts);

// Build the order and show it in the editor over the whole screen.
void ORDER1LPT1(Context& ctx);
void ORDER2LPT1(Context& ctx);

void RegisterJournalOrderFunctions(FunctionTable& table);

}  // namespace velt
