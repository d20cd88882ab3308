// The stored selection condition (I->L_FILTER) and its parts, as texts.
//
// Grammar of the condition (no blanks between the parts):
//   condition -> [ term { ".and." term } ]
//   term      -> F "=" literal                 character field: every character,
//                                              trailing blanks included
//   literal   -> piece { "+" piece }           piece: '"' chars '"' or "'" chars "'",
//                                              each in the quote it does not hold
//              | F "=" number                  numeric: as the value prints with
//                                              its decimals, leading blanks removed
//              | F "=ctod('" dd.mm.yy "')"     date, in the current date format
//              | "(" F ")" | "(.not." F ")"    logical true / false
// where F is the criterion's asset field. The terms come in the order of the
// criteria; a criterion contributes a term only when its value is not empty.
//
// A logical criterion holds the text of its yes/no expression with the field
// name replaced by .T. or .F. ("iif(.T.,'в эксплуатации','на консервации')").
//
// Pure functions: no tables, no screen. Field names compare without regard
// to case, as the expression language treats them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value/date.h"
#include "runtime/value/value.h"

namespace velt::filter {

// The condition (blanks around it removed) split at ".and.". A ".and." inside
// a quoted value does not split, so a character value holding those letters
// reads back whole. An empty condition has no terms.
std::vector<std::string> SplitTerms(std::string_view condition);

// What the term naming a field says.
struct Term {
  enum class Kind { kEquals, kTrue, kFalse } kind = Kind::kEquals;
  std::string rhs;  // kEquals: the text after "="
};
// The first term that names `field`, or nullopt.
std::optional<Term> FindTerm(const std::vector<std::string>& terms, std::string_view field);

// The criterion value read back from its term, typed like `sample` (the
// asset field's value): the text of the literal (of a term of the older
// shape, what stands between the first and the last double quote); a number rounded
// to the sample's decimals, carrying its width; the date inside ctod('...');
// a logical field holds true for "(F)" and false for "(.not.F)". A term of
// another shape gives the empty value of the sample's type.
Value TermValue(const Term& term, const Value& sample, const DateSettings& dates);

// A typed text as a literal of the expression language that evaluates to
// exactly that text, whatever it holds: quotes of either kind, ".or.",
// parentheses. Pieces in double quotes, or in single quotes where the piece
// holds a double one, joined by "+" where the text holds both.
std::string Literal(std::string_view text);
// The text of such a literal (nullopt when `s` is not one).
std::optional<std::string> ReadLiteral(std::string_view s);

// The term of one criterion value for field `field`; "" when the value is
// empty (blank text, zero, empty date, false, NIL) and so takes no part.
// A logical criterion passes its yes/no text through LogicalTerm instead.
std::string TermFor(std::string_view field, const Value& value, const DateSettings& dates);
std::string LogicalTerm(std::string_view field, bool yes);

// The yes/no expression `iif_text` ("iif(F,...") with the field replaced by
// .T. or .F.; the result always begins with the lower-case "iif(".
std::string IifWith(std::string_view iif_text, std::string_view field, bool yes);
// True when the criterion text stands for yes: it begins with "iif(.T.,".
bool IifIsYes(std::string_view value);
// Enter on a logical criterion: "iif(.T.," becomes "iif(.F.," and any other
// text gets "iif(.T.," in place of "iif(.F.,".
std::string ToggleIif(std::string_view value);

}  // namespace velt::filter
