#include "ui/format/value_format.h"

#include <algorithm>
#include <cmath>

#include "runtime/expr/builtins.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/number_rules.h"
#include "runtime/value/trim.h"

namespace velt {

namespace {

// Two bytes in CP866, the same width as the two blanks VARSTR gives for false, so both states fill
// equal columns.
constexpr std::string_view kYes = "ДА"_cp;

std::string Convert(const Number& n) { return FormatNumber(n.value, n.width, n.decimals); }


}  // namespace

std::string STRNUM(const Value& nvar, std::optional<int> nlen) {
  Number n;
  if (nvar.is_char()) {
    int dec = 0;
    // The parser also reports the decimals through dec, so a text is converted with those decimals
    // and not with a fixed number.
    double x = ParseNumberPrefix(nvar.str(), &dec);
    n = Value::Num(x, dec).number();
  } else if (nvar.is_num()) {
    n = nvar.number();
  } else {
    return std::string();
  }
  // The test is on the stored value, not on the rounded text: 0.4 with nlen 3 is not blanked but
  // goes on to the conversion without decimals.
  if (n.value == 0) {
    // A negative length is raised to 0 first; cast straight to size_t it would become a huge count
    // and the string could not be built.
    std::size_t w = nlen ? static_cast<std::size_t>(std::max(*nlen, 0)) : Convert(n).size();
    return std::string(w, ' ');
  }
  if (nlen) return FormatNumber(n.value, *nlen, 0);
  return Convert(n);
}

namespace {

// Overwrites instead of cutting, so the length and the column alignment stay: "12.50" becomes "12"
// and three blanks. A text without a point is left alone.
void BlankFromPoint(std::string& s) {
  std::size_t p = s.find('.');
  if (p != std::string::npos) std::fill(s.begin() + static_cast<std::ptrdiff_t>(p), s.end(), ' ');
}

}  // namespace

std::string SROUN(std::string_view s) {
  std::string out(s);
  BlankFromPoint(out);
  return out;
}

std::string STRROUN(const Value& nvar) {
  if (!nvar.is_num()) return std::string();
  const Number& n = nvar.number();
  std::string s = Convert(n);
  // Wholeness is judged on the value, not on its text: 12.001 kept with two decimals shows zeros
  // after the point, and they stay because the value is not whole.
  if (n.value - std::trunc(n.value) == 0) BlankFromPoint(s);
  return s;
}

std::string STRLINE(const Value& nvar) {
  // Trimming also removes the blanks STRROUN leaves in place of decimals, so 12.00 gives "12"
  // while 12.50 gives "12_50". A value that is not a number gives "".
  std::string s(TrimView(STRROUN(nvar)));
  for (char& c : s)
    if (c == '.') c = '_';
  return s;
}

std::string PICTN(const Value& var_number) {
  if (!var_number.is_num()) return std::string();
  std::string s = Convert(var_number.number());
  // The point is not in the list and survives, which NULVAR relies on to count decimals. For
  // example " -12.5" becomes "9999.9".
  for (char& c : s)
    if (c == ' ' || c == '-' || c == '+' || (c >= '0' && c <= '9')) c = '9';
  return s;
}

Value LENVAR(const Value& nvar) {
  switch (nvar.type()) {
    case ValueType::kCharacter:
      return Value::Int(static_cast<int64_t>(nvar.str().size()));
    case ValueType::kNumeric:
      return Value::Int(static_cast<int64_t>(Convert(nvar.number()).size()));
    case ValueType::kDate:
      return Value::Int(8);
    case ValueType::kLogical:
      // This is not the length of VARSTR's text, which takes two columns for a logical.
      return Value::Int(1);
    default:
      return Value();
  }
}

Value NULVAR(const Value& nvar) {
  switch (nvar.type()) {
    case ValueType::kCharacter:
      return Value::Char(std::string(nvar.str().size(), ' '));
    case ValueType::kNumeric: {
      // 0 shown through the argument's picture and read back: the decimals
      // and the width of the argument.
      std::string pic = PICTN(nvar);
      std::size_t p = pic.find('.');
      // For the picture "999.99" the point is at 3 and the size is 6, so dec is 6 - 3 - 1 = 2.
      int dec = p == std::string::npos ? 0 : static_cast<int>(pic.size() - p - 1);
      return Value::Num(0, static_cast<int>(pic.size()), dec);
    }
    case ValueType::kDate:
      return Value::DateV(Date());
    case ValueType::kLogical:
      return Value::Bool(false);
    default:
      return Value();
  }
}

Value VARSTR(const Value& nvar, const DateSettings& dates) {
  switch (nvar.type()) {
    case ValueType::kCharacter:
      return Value::Char(nvar.str());
    case ValueType::kNumeric:
      return Value::Char(Convert(nvar.number()));
    case ValueType::kDate:
      return Value::Char(nvar.date().ToText(dates));
    case ValueType::kLogical:
      return Value::Char(nvar.log() ? std::string(kYes) : std::string("  "));
    default:
      return Value();
  }
}

// Takes one word off the front per pass. With "a  bb c" and numb 2, the first pass leaves "bb c"
// and the second yields "bb".
Value PSUBSTR(std::string_view s, int numb) {
  if (numb < 1) return Value();
  std::string_view rest = TrimView(s);
  std::string_view word;
  for (int i = 0; i < numb; ++i) {
    // Past the last word every further one is "": the count asked for is
    // no reason to go on (a stored condition may ask for a billion).
    if (rest.empty()) return Value::Char("");
    std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) {
      word = rest;
      rest = {};
    } else {
      word = TrimView(rest.substr(0, blank));
      // Trimming the remainder makes a run of blanks count as one separator, and lets the next
      // pass start on a word instead of finding a blank at position 0.
      rest = TrimView(rest.substr(blank));
    }
  }
  return Value::Char(std::string(word));
}

bool ISDATA(int k) { return k >= 32 && k < 249 && k != 219 && k != ';'; }

std::string TRANSLATE(std::string_view str_var) {
  std::string out;
  out.reserve(str_var.size());
  for (std::size_t i = 0; i < str_var.size(); ++i) {
    // Plain char may be signed, in which case byte 141 would be negative and never equal the
    // constant below.
    unsigned char c = static_cast<unsigned char>(str_var[i]);
    // A soft line break is 141 followed by LF; 141 alone is a letter.
    if (c == 141 && i + 1 < str_var.size() && str_var[i + 1] == '\n') {
      // Steps over the LF as well; the loop's own increment then moves past the pair.
      ++i;
      continue;
    }
    if (c == ' ' || c == '\r' || c == '\n') continue;
    out += static_cast<char>(Cp866Upper(c));
  }
  return out;
}

std::string NEXTCHAR(std::string_view s, int64_t offset) {
  // The size is cast to signed so that the comparison stays signed, and the range is checked
  // before the offset is used as an index.
  if (offset < 0 || offset >= static_cast<int64_t>(s.size())) return std::string();
  char c = s[static_cast<std::size_t>(offset)];
  if (c == '\0') return std::string();
  return std::string(1, c);
}

std::string STRFRM(Context& ctx, std::string_view str_frm) {
  return TemplateForm(str_frm).Fill(ctx);
}

TemplateForm::TemplateForm(std::string_view str_frm) {
  // A zero byte ends the template; an unfinished group is dropped.
  str_frm = str_frm.substr(0, str_frm.find('\0'));
  std::size_t at = 0;
  while (at < str_frm.size()) {
    const std::size_t open = str_frm.find('{', at);
    const std::size_t text_end = open == std::string_view::npos ? str_frm.size() : open;
    if (text_end > at) {
      if (!pieces_.empty() && !pieces_.back().expression)
        pieces_.back().text.append(str_frm.substr(at, text_end - at));
      else
        pieces_.push_back({std::string(str_frm.substr(at, text_end - at)), false, nullptr});
    }
    if (open == std::string_view::npos) break;
    const std::size_t close = str_frm.find('}', open + 1);
    if (close == std::string_view::npos) break;
    // An empty group adds nothing.
    if (close > open + 1)
      pieces_.push_back({std::string(str_frm.substr(open + 1, close - open - 1)), true, nullptr});
    at = close + 1;
  }
}

std::string TemplateForm::Fill(Context& ctx) const {
  std::string result;
  for (const Piece& p : pieces_) {
    if (!p.expression) {
      result += p.text;
      continue;
    }
    Value v = ctx.Protect([&] {
      if (p.code) return ctx.eval().Run(*p.code);
      std::shared_ptr<const CompiledExpr> code = ctx.eval().Compile(p.text);
      // A text with "&" depends on the variables it names: compiled each time.
      if (p.text.find('&') == std::string::npos) p.code = code;
      return ctx.eval().Run(*code);
    });
    Value text = VARSTR(v, ctx.settings().dates);
    if (text.is_char()) result += text.str();
  }
  return result;
}

void RegisterFormatFunctions(FunctionTable& t) {
  using builtin::Has;
  // An omitted argument becomes an empty Value, which the functions taking a Value answer through
  // their branch for other types.
  auto arg = [](Args a, std::size_t i) { return i < a.size() ? a[i] : Value(); };
  t.Register("STRNUM", [arg](Context&, Args a) {
    std::optional<int> len;
    // An omitted length stays unset and selects the number's own width. That differs from a given
    // 0, which makes a zero come out as "".
    if (Has(a, 1)) len = static_cast<int>(builtin::Int(a, 1, "STRNUM", 0, 255));
    return Value::Char(STRNUM(arg(a, 0), len));
  });
  t.Register("STRROUN", [arg](Context&, Args a) { return Value::Char(STRROUN(arg(a, 0))); });
  t.Register("SROUN",
             [](Context&, Args a) { return Value::Char(SROUN(builtin::Text(a, 0, "SROUN"))); });
  t.Register("STRLINE", [arg](Context&, Args a) { return Value::Char(STRLINE(arg(a, 0))); });
  t.Register("PICTN", [arg](Context&, Args a) { return Value::Char(PICTN(arg(a, 0))); });
  t.Register("LENVAR", [arg](Context&, Args a) { return LENVAR(arg(a, 0)); });
  t.Register("NULVAR", [arg](Context&, Args a) { return NULVAR(arg(a, 0)); });
  t.Register("VARSTR", [arg](Context& c, Args a) { return VARSTR(arg(a, 0), c.settings().dates); });
  t.Register("PSUBSTR", [](Context&, Args a) {
    return PSUBSTR(builtin::Text(a, 0, "PSUBSTR"),
                   static_cast<int>(builtin::Int(a, 1, "PSUBSTR", -1, 1 << 30)));
  });
  t.Register("ISDATA", [](Context&, Args a) {
    return Value::Bool(ISDATA(static_cast<int>(builtin::Int(a, 0, "ISDATA", -1, 1 << 20))));
  });
  t.Register("STRFRM", [](Context& c, Args a) {
    return Value::Char(STRFRM(c, builtin::Text(a, 0, "STRFRM")));
  });
  t.Register("TRANSLATE", [](Context&, Args a) {
    return Value::Char(TRANSLATE(builtin::Text(a, 0, "TRANSLATE")));
  });
  t.Register("NEXTCHAR", [](Context&, Args a) {
    return Value::Char(NEXTCHAR(builtin::Text(a, 0, "NEXTCHAR"), builtin::Int(a, 1, "NEXTCHAR")));
  });
}

}  // namespace velt
