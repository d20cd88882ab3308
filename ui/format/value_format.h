// The value formatting functions of stored expressions and reports: numbers
// to text with blanked zeros and decimals, editing pictures, display widths,
// empty values, printable texts, words of a text, template filling and the
// normalising of formula texts.
//
// "Conversion without width" of a number is its text in its own display width
// with its own decimals (str(x)); "conversion with width w" is the number in w
// columns without decimals (str(x, w)).
//
// All are registered by RegisterFormatFunctions under their names, so stored
// texts such as "strroun(D1)+' '+D2" reach them; the C++ forms below serve
// the application's own code.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/expr/function_table.h"
#include "runtime/value/date.h"
#include "runtime/value/value.h"

namespace velt {

struct CompiledExpr;

class Context;

// A zero gives blanks as wide as the conversion would be; anything else the
// conversion with width `nlen` when given, else without width. A text is
// first read as a number (val()).
std::string STRNUM(const Value& nvar, std::optional<int> nlen = std::nullopt);
// A whole value: its conversion with the point and the decimals blanked;
// otherwise the conversion. Never rounds.
std::string STRROUN(const Value& nvar);
// The text with its first "." and everything after it turned into blanks.
std::string SROUN(std::string_view s);
// STRROUN trimmed on both sides, every "." replaced by "_".
std::string STRLINE(const Value& nvar);
// Editing picture of a number: its conversion with blanks, signs and digits as "9".
std::string PICTN(const Value& var_number);
// Display width: text length, number width, 8 for a date, 1 for a logical, NIL otherwise.
Value LENVAR(const Value& nvar);
// Empty value of the same type (blanks, 0 with the same width and decimals,
// the empty date, false); NIL for other types.
Value NULVAR(const Value& nvar);
// Printable text: text as is, number converted, date in `dates`, logical
// "ДА" or two blanks; NIL for other types.
Value VARSTR(const Value& nvar, const DateSettings& dates);
// The numb-th blank-separated word; "" when there are fewer; NIL for numb < 1.
Value PSUBSTR(std::string_view s, int numb);
// True for a key that types a character: 32 <= k < 249, not 219, not ";".
bool ISDATA(int k);
// The template with every {expression} replaced by VARSTR of its value (an
// empty group adds nothing; an unclosed group and the rest are dropped; a
// zero byte ends the template). Each expression is evaluated under
// Context::Protect, so a fault goes to the error handler.
std::string STRFRM(Context& ctx, std::string_view str_frm);

// A template split once into its texts and expressions, filled as STRFRM
// fills it, for templates printed many times (a report's line per asset).
// An expression is compiled at its first fill; one that does not compile,
// or contains "&", is compiled again at every fill, with its error.
class TemplateForm {
 public:
  explicit TemplateForm(std::string_view str_frm);
  std::string Fill(Context& ctx) const;

 private:
  struct Piece {
    std::string text;  // the literal, or the expression's text
    bool expression;
    mutable std::shared_ptr<const CompiledExpr> code;
  };
  std::vector<Piece> pieces_;
};
// Upper case, line breaks (CR, LF, soft 141+LF) and blanks removed.
std::string TRANSLATE(std::string_view str_var);
// The character at a 0-based offset as a text of one byte; "" at or past the
// end, before the start, and at a zero byte.
std::string NEXTCHAR(std::string_view s, int64_t offset);

void RegisterFormatFunctions(FunctionTable& table);

}  // namespace velt
