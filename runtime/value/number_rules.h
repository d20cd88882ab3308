// How numbers carry and show their display width and decimals.
//
//  - A field value carries its field's width and decimals.
//  - A computed value has the decimals the arithmetic gives: + and - the larger
//    of the two, * the sum, / the "decimals" setting (2) unless the quotient is
//    whole and both operands are whole; int() 0; round(x,d) d; val() the digits
//    after the point of its text.
//  - The width of a computed value is 10 for its whole part, plus the point and
//    the decimals when there are any (so str(1+1) is "2" right-aligned in ten
//    columns, str(1.25*2.00) the text "2.5000" right-aligned in 15), widened
//    when the whole part needs more digits.
//  - Other results: % the larger decimals, ** and sqrt/exp/log the "decimals"
//    setting (** of whole numbers giving a whole number: 0), abs and unary
//    minus keep width and decimals, date - date 0.
//  - Text of a number "without a width" (str(x), ?-output, VARSTR) is the value
//    rounded to its decimals right-aligned in its width; a value that does not
//    fit gives stars, as str() always did. Storing into a field that cannot hold
//    the value is an error instead (table engine).
//  - Rounding is half away from zero, after removing binary noise (1.005 stored
//    as 1.00499999 still rounds to 1.01).
#pragma once

#include <string>
#include <string_view>

namespace velt {

inline constexpr int kDefaultNumberWidth = 10;

// Default display width of a computed value with the given decimals.
int DefaultWidth(double x, int decimals);

// Round half away from zero to d decimals, tolerant of binary noise.
double RoundHalfAway(double x, int decimals);

// The number right-aligned in `width` columns with `decimals` decimals; stars of
// that width when it does not fit. Negative zero prints as 0.
std::string FormatNumber(double x, int width, int decimals);

// The same `width` bytes written straight into `out` (no string is built):
// false, with `out` all stars, when the number does not fit.
bool FormatNumberInto(double x, int width, int decimals, char* out);

// True when FormatNumber would fit (no stars).
bool NumberFits(double x, int width, int decimals);

// Leading numeric value of a text the way val() reads it: blanks, a sign,
// digits and one point; anything else stops it. Sets *decimals to the digits
// seen after the point.
double ParseNumberPrefix(std::string_view s, int* decimals);

}  // namespace velt
