// Pictures of @...SAY, @...GET and transform(): an optional function part
// "@<letters>" followed, after a blank, by a template.
//
// Function letters: ! upper case, B left-justify, C " CR" after positives,
// X " DB" after negatives, Z blanks for zero, ( negatives in parentheses,
// E European (point and comma swapped), R template literals are inserted,
// K clear on first key (GET), S<n> scroll in n columns (GET).
// Template characters: 9 # digits (and sign), A letter, N letter or digit,
// X anything, ! anything upper-cased, L logical T/F, Y logical Y/N; in a
// numeric template "." is the decimal point, "," a thousands separator shown
// only after a digit, "*" and "$" fill leading blanks. Other characters are
// literals: inserted for numbers and with @R, otherwise they overwrite the
// value's character at that place.
#pragma once

#include <string>
#include <string_view>

#include "runtime/value/date.h"
#include "runtime/value/value.h"

namespace velt {

struct Picture {
  std::string functions;  // function letters, upper-cased, without "@"
  std::string mask;       // the template, may be empty
  int scroll_width = 0;   // n of @S<n>, 0 if absent
  bool Has(char f) const { return functions.find(f) != std::string::npos; }
};

Picture ParsePicture(std::string_view picture);

// The display text of `v` under `picture` (transform()). Without a picture:
// text as is, numbers in their width and decimals, dates in the date format,
// logicals "T"/"F". Never fails: an unusable picture shows the plain text.
std::string TransformPicture(const Value& v, std::string_view picture, const DateSettings& ds);

// A number under a numeric template, e.g. "9999.99" or "999,999.99"; stars in
// every digit place when it does not fit.
std::string FormatNumberMask(double x, std::string_view mask);

// For GET: is template character `m` an edit position for a value of type
// `type` ('C', 'N', 'D', 'L')?
bool IsMaskPosition(char m, char type);
// The byte that typing `c` puts into edit position `m`, or -1 when `m`
// refuses it (a letter in "9", a digit in "A", ...). Upper-cases for "!",
// "Y" and "L"; `upper_all` is the @! function. Letters include Cyrillic CP866.
int FitMaskChar(char m, unsigned char c, char type, bool upper_all);

// The template a value of type `type` is edited with when no template is
// given: width characters of "X" for text, the number's width with its
// decimal point for numbers, "99.99.99"-style for dates, "L" for logicals.
std::string DefaultMask(const Value& v, const DateSettings& ds);

}  // namespace velt
