// What the month check reads besides the asset table, each table opened
// shared and read-only and closed again: the month's posting formulas, the
// postings, the dictionaries the card looks codes up in, the calculation
// dictionary's accounts, the chart of accounts and the tax groups. Nothing is
// written; a table that cannot be opened turns its checks off (and the
// postings' failure is told as a line of the check).
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/expr/context.h"

namespace velt::month_check {

// A code as the dictionaries hold it, comparable across N and C fields of
// one kind: a number by its value, a text without trailing blanks.
std::string CodeKey(const Value& v);

struct PostingFormula {
  int row = 0;       // record of "come.vlt", from 1
  double debet = 0;  // 0 = the calculation dictionary's account
  double kredit = 0;
  std::string text;  // through TRANSLATE
};

struct Posting {
  double number, debet, kredit, summa;
};

// A dictionary the card looks a field up in (ACCO_DBF), by its codes.
struct CardDictionary {
  std::string field;  // asset-table field
  std::string label;  // the card's label, dots trimmed
  std::unordered_set<std::string> codes;
  bool calculation_key = false;  // its code chooses the calculation's accounts
};

struct TaxGroup {
  double life_min = 0, life_max = 0;  // 0 = no upper bound
};

struct MonthData {
  int year = 0, month = 0;  // the open month
  std::vector<PostingFormula> formulas;
  // Sorted by number (record order within one number).
  std::vector<Posting> postings;
  std::string postings_failure;  // why the postings could not be read ("" = read)
  int summa_decimals = 2;
  std::vector<CardDictionary> dictionaries;
  // The calculation dictionary: code -> its debit and credit accounts.
  std::string calculation_field;  // SPECIES or DIVISION
  std::unordered_map<std::string, std::pair<double, double>> accounts_of_code;
  std::optional<std::unordered_set<double>> chart;  // balans.dic, when readable
  std::optional<std::unordered_map<double, TaxGroup>> tax_groups;  // taxgroup.dic
  // Amounts as the amount format shows them.
  int amount_width = 14, amount_decimals = 2;
};

// Reads everything above for the open month (BAL_PATH). Leaves the current
// work area selected; uses areas 2 and 8 and closes them.
MonthData LoadMonthData(Context& ctx);

// The postings of one number: [first, last) of MonthData::postings.
std::pair<const Posting*, const Posting*> PostingsOf(const MonthData& d, double number);

}  // namespace velt::month_check
