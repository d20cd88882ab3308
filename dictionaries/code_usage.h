// Who still carries a dictionary code: the assets whose card (or selection)
// fields link to that dictionary, and, for the account dictionary, the
// postings of the postings table. The glossary tells the user before a code
// is deleted, so that a register does not orphan its data unawares.
#pragma once

#include <string>
#include <string_view>

#include "runtime/expr/context.h"

namespace velt {

// The dictionary of accounts that the postings window picks DEBET and KREDIT
// from, and its code expression.
inline constexpr std::string_view kAccountDictionary = "BALANS.DIC";
inline constexpr std::string_view kAccountCodeExpr = "D1";

struct CodeUsage {
  int assets = 0;    // asset records holding the code in a linked field
  int postings = 0;  // postings with the code as DEBET or KREDIT
  bool any() const { return assets > 0 || postings > 0; }
};

// Counts the users of the code of the current record of the current work
// area, which holds the dictionary table `dict_dbf`. The asset table (area 1)
// is read record by record, its selection and order ignored, and left on its
// record; the postings table (OBORDBF) is opened shared in area 8 for the
// count and closed. Fields are linked through ACCO_DBF/ACCO_FLD/ACCO_COD and
// FILTER_DBF/FILTER_FLD/FILTER_COD naming that table (case aside);
// a field counts an asset when it equals ("=") the code expression's value
// on the dictionary record. Faults go to the error handler; what could not
// be read counts 0.
CodeUsage CountCodeUsage(Context& ctx, std::string_view dict_dbf);

// "Код есть в карточках: 3, в проводках: 5" (CP866); "" when nothing uses it.
std::string UsageNote(const CodeUsage& usage);

}  // namespace velt
