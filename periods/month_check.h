// The month check: one pass over the open month that lists every problem it
// finds, one line per asset and problem, in the journal's order (its index
// order, the selection set aside so that every card is seen), after any line
// about the month as a whole and before the postings whose number has no
// card. Nothing is written: the posting formulas are evaluated on each card
// without posting, their errors collected instead of shown, and every other
// table is opened shared and read-only (month_check_data.h).
//
// What a card is checked for:
//   - a posting formula that fails on it (the formula and the position);
//   - the charge: on the account pairs the formulas post to (as F4 resolves
//     them), nothing posted although the formula gives an amount now, on a
//     card in service (IN_SERVICE, when the table has it) with MONTHS >= 1
//     and a residual above LIQVALUE, while other cards have their charge (F4
//     not run on it; when no card has one, one line says F4 was not run);
//     or an amount posted that differs from the formula's (changed after F4);
//   - the residual DEBET - KREDIT below zero (KREDIT above DEBET) or below
//     LIQVALUE; DEBET zero or negative;
//   - MONTHS against MonthsInService(DATE_IN, open month); DATE_IN empty, or
//     after the open month, on a card in service;
//   - METHOD 2, 3 or 4 with LIFE 0, METHOD 5 with OUTPUTALL 0 (when the
//     table has those fields);
//   - TAXGROUP (when not 0) missing from taxgroup.dic, TAXLIFE outside the
//     group's LIFEMIN..LIFEMAX, and as a warning TAXMETHOD 2 in groups 8-10;
//   - a code of a card field linked to a dictionary that the dictionary
//     lacks (an empty code only on the field that chooses the calculation's
//     accounts); a posting account missing from the chart of accounts;
//   - an inventory number that two or more cards carry (every such card; its
//     charge is not compared, since the postings cannot be told apart).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

struct CheckLine {
  uint32_t recno = 0;    // the card's record in the asset table; 0 = no card
  std::string number;    // as the table holds it, trimmed; "" for the month
  std::string name;      // the card's NAME, trimmed
  std::string problem;   // CP866
  std::string figure;    // the figure it is about, trimmed
  bool warning = false;  // to confirm rather than to mend

  friend bool operator==(const CheckLine&, const CheckLine&) = default;
};

// The lines for the open month. REQUIRES: the asset table open in area 1.
// Area 1 keeps its record, order and selection; the current area is kept.
std::vector<CheckLine> CheckMonth(Context& ctx);

}  // namespace velt
