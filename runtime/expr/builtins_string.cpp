// Text functions: substr, left, right, at, rat, trims, case, padding, chr/asc,
// replicate, space, stuff, strtran, hardcr, memotran, descend, character
// classes.
#include <algorithm>

#include "runtime/expr/builtins.h"
#include "runtime/expr/context.h"
#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"
#include "runtime/expr/operators.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/number_rules.h"
#include "runtime/value/trim.h"

namespace velt {

namespace {

using builtin::ArgError;
using builtin::Has;
using builtin::Int;
using builtin::Text;

// Implements the text functions of the expression language on byte strings: positions count from 1
// and lengths are in bytes. Handlers read their arguments through the shared helpers, bring
// positions and counts into range before touching the string, and return a new Value without
// altering the argument. Several that can lengthen a text call CheckSize, which throws past the
// limit. The registration function at the end ties names to handlers, some of which share one body
// through a lambda or a template argument.
constexpr FunctionTable::Kind kB = FunctionTable::Kind::kBuiltin;

// Throws only above the limit. The limit itself and negative lengths pass, so callers deal with
// negative counts themselves.
void CheckSize(int64_t n, std::string_view fn) {
  if (n > static_cast<int64_t>(kMaxTextLength))
    ThrowEval(gen::kStrOverflow, std::string(msg::kStrOverflow), std::string(fn));
}


// padr/padl/padc and a few others accept numbers and dates as their text.
std::string AnyText(Context& ctx, const Value& v, std::string_view fn) {
  switch (v.type()) {
    case ValueType::kCharacter:
      return v.str();
    case ValueType::kNumeric:
      return std::string(LTrimView(builtin::NumberText(v)));
    case ValueType::kDate:
      return v.date().ToText(ctx.settings().dates);
    case ValueType::kLogical:
      return v.log() ? "T" : "F";
    default:
      // ArgError has to leave by an exception, since no value is returned after it; other handlers
      // below end the same way.
      ArgError(fn);
  }
}

Value Substr(Context&, Args a) {
  const std::string& s = Text(a, 0, "SUBSTR");
  int64_t len = static_cast<int64_t>(s.size());
  int64_t start = Int(a, 1, "SUBSTR");
  // A negative start counts from the end: with 5 bytes, -2 becomes 4, while -9 would give -3 and
  // is raised to 1.
  if (start < 0) start = std::max<int64_t>(len + start + 1, 1);
  if (start == 0) start = 1;
  if (start > len) return Value::Char(std::string());
  int64_t n = Has(a, 2) ? Int(a, 2, "SUBSTR") : len;
  if (n <= 0) return Value::Char(std::string());
  // start lies within 1..len here, so at least one byte remains. The cut also serves an omitted
  // length, which was set to the whole text.
  n = std::min(n, len - start + 1);
  return Value::Char(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
}

Value Left(Context&, Args a) {
  const std::string& s = Text(a, 0, "LEFT");
  int64_t n = Int(a, 1, "LEFT");
  if (n <= 0) return Value::Char(std::string());
  return Value::Char(s.substr(0, static_cast<std::size_t>(std::min<int64_t>(n, s.size()))));
}

Value Right(Context&, Args a) {
  const std::string& s = Text(a, 0, "RIGHT");
  int64_t n = Int(a, 1, "RIGHT");
  if (n <= 0) return Value::Char(std::string());
  std::size_t k = static_cast<std::size_t>(std::min<int64_t>(n, s.size()));
  return Value::Char(s.substr(s.size() - k));
}

Value At(Context&, Args a) {
  const std::string& needle = Text(a, 0, "AT");
  const std::string& hay = Text(a, 1, "AT");
  // find would report an empty text at offset 0, hence position 1; this test makes it count as not
  // found.
  if (needle.empty()) return Value::Int(0);
  std::size_t p = hay.find(needle);
  return Value::Int(p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1);
}

Value Rat(Context&, Args a) {
  const std::string& needle = Text(a, 0, "RAT");
  const std::string& hay = Text(a, 1, "RAT");
  if (needle.empty()) return Value::Int(0);
  std::size_t p = hay.rfind(needle);
  return Value::Int(p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1);
}

Value AllTrimFn(Context&, Args a) { return Value::Char(TrimView(Text(a, 0, "ALLTRIM"))); }
Value LTrimFn(Context&, Args a) { return Value::Char(LTrimView(Text(a, 0, "LTRIM"))); }
Value RTrimFn(Context&, Args a) { return Value::Char(RTrimView(Text(a, 0, "TRIM"))); }
Value Upper(Context&, Args a) { return Value::Char(Cp866Upper(Text(a, 0, "UPPER"))); }
Value Lower(Context&, Args a) { return Value::Char(Cp866Lower(Text(a, 0, "LOWER"))); }

Value Len(Context&, Args a) {
  if (a.empty()) ArgError("LEN");
  if (a[0].is_char()) return Value::Int(static_cast<int64_t>(a[0].str().size()));
  if (a[0].is_array()) return Value::Int(static_cast<int64_t>(a[0].array()->items.size()));
  ArgError("LEN");
}

// Serves PADR, PADL and PADC, told apart by side. A text longer than the width is cut: PADL keeps
// its last bytes, the other two its first, so "12345" in 3 columns gives "345" or "123".
Value Pad(Context& ctx, Args a, char side, std::string_view fn) {
  if (a.empty()) ArgError(fn);
  std::string s = AnyText(ctx, a[0], fn);
  int64_t n = Int(a, 1, fn);
  CheckSize(n, fn);
  char fill = ' ';
  if (Has(a, 2)) {
    const std::string& f = Text(a, 2, fn);
    // Only the first byte is used as fill; an empty fill text leaves the blank.
    if (!f.empty()) fill = f[0];
  }
  if (n <= 0) return Value::Char(std::string());
  std::size_t w = static_cast<std::size_t>(n);
  if (s.size() >= w) return Value::Char(side == 'L' ? s.substr(s.size() - w) : s.substr(0, w));
  std::size_t gap = w - s.size();
  // Centring puts the odd fill byte on the right: 3 bytes in 6 columns leave a gap of 3, split
  // into 1 and 2.
  std::size_t left = side == 'R' ? 0 : side == 'L' ? gap : gap / 2;
  std::string out(left, fill);
  out += s;
  out.append(gap - left, fill);
  return Value::Char(std::move(out));
}

Value Space(Context&, Args a) {
  int64_t n = Int(a, 0, "SPACE");
  // Checked before the string is built, so an excessive count fails without allocating.
  CheckSize(n, "SPACE");
  return Value::Char(std::string(static_cast<std::size_t>(std::max<int64_t>(n, 0)), ' '));
}

Value Replicate(Context&, Args a) {
  const std::string& s = Text(a, 0, "REPLICATE");
  int64_t n = Int(a, 1, "REPLICATE");
  if (n <= 0 || s.empty()) return Value::Char(std::string());
  CheckSize(n * static_cast<int64_t>(s.size()), "REPLICATE");
  std::string out;
  out.reserve(static_cast<std::size_t>(n) * s.size());
  for (int64_t i = 0; i < n; ++i) out += s;
  return Value::Char(std::move(out));
}

Value Chr(Context&, Args a) {
  int64_t n = Int(a, 0, "CHR");
  // The double remainder brings negative codes into 0..255 as well: -1 gives 255. 256 gives a text
  // of one zero byte, not an empty one.
  return Value::Char(
      std::string(1, static_cast<char>(static_cast<unsigned char>(((n % 256) + 256) % 256))));
}

Value Asc(Context&, Args a) {
  const std::string& s = Text(a, 0, "ASC");
  // Without the cast, bytes above 127 would come out negative where char is signed. An empty text
  // gives 0, just like a zero byte.
  return Value::Int(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
}

Value Stuff(Context&, Args a) {
  const std::string& s = Text(a, 0, "STUFF");
  int64_t start = Int(a, 1, "STUFF");
  int64_t del = Int(a, 2, "STUFF");
  const std::string& ins = Text(a, 3, "STUFF");
  int64_t len = static_cast<int64_t>(s.size());
  if (start < 1) start = 1;
  // A start past the end means appending. With start at most len + 1 and del cut below, start - 1
  // + del stays within len, which the last substr needs to avoid out_of_range.
  if (start > len + 1) start = len + 1;
  if (del < 0) del = 0;
  del = std::min(del, len - start + 1);
  // For "abcdef", start 3, del 2 and "XY1" the three parts are "ab", "XY1" and "ef".
  std::string out = s.substr(0, static_cast<std::size_t>(start - 1));
  out += ins;
  out += s.substr(static_cast<std::size_t>(start - 1 + del));
  CheckSize(static_cast<int64_t>(out.size()), "STUFF");
  return Value::Char(std::move(out));
}

Value StrTran(Context&, Args a) {
  const std::string& s = Text(a, 0, "STRTRAN");
  const std::string& find = Text(a, 1, "STRTRAN");
  std::string repl = Has(a, 2) ? Text(a, 2, "STRTRAN") : std::string();
  // first is the number of the match at which replacing starts; count is the most to replace,
  // negative for no limit. strtran("a,a,a", "a", "b", 2, 1) gives "a,b,a".
  int64_t first = Has(a, 3) ? Int(a, 3, "STRTRAN") : 1;
  int64_t count = Has(a, 4) ? Int(a, 4, "STRTRAN") : -1;
  // An empty search text would match without moving pos, and the loop would not advance.
  if (find.empty()) return Value::Char(s);
  std::string out;
  std::size_t pos = 0;
  int64_t seen = 0, done = 0;
  for (;;) {
    std::size_t p = s.find(find, pos);
    if (p == std::string::npos || (count >= 0 && done >= count)) break;
    ++seen;
    out.append(s, pos, p - pos);
    if (seen >= first) {
      out += repl;
      ++done;
    } else {
      out += find;
    }
    // The search resumes behind the match in the source, so inserted text is not searched again
    // and matches do not overlap.
    pos = p + find.size();
    CheckSize(static_cast<int64_t>(out.size()), "STRTRAN");
  }
  out.append(s, pos, std::string::npos);
  return Value::Char(std::move(out));
}

// Soft line breaks of memo texts (141 + LF) become hard ones (CR LF), or
// `repl` with memotran.
std::string SoftBreaks(const std::string& s, std::string_view hard, std::string_view soft) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both kinds of break need the LF right behind; a lone 141, CR or LF is copied as it is. The
    // extra step of i skips the LF.
    bool pair = i + 1 < s.size() && s[i + 1] == '\n';
    if (pair && static_cast<unsigned char>(s[i]) == 141) {
      out += soft;
      ++i;
    } else if (pair && s[i] == '\r') {
      out += hard;
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

Value HardCr(Context&, Args a) {
  return Value::Char(SoftBreaks(Text(a, 0, "HARDCR"), "\r\n", "\r\n"));
}

Value MemoTran(Context&, Args a) {
  const std::string& s = Text(a, 0, "MEMOTRAN");
  std::string hard = Has(a, 1) ? Text(a, 1, "MEMOTRAN") : std::string(";");
  std::string soft = Has(a, 2) ? Text(a, 2, "MEMOTRAN") : std::string(" ");
  return Value::Char(SoftBreaks(s, hard, soft));
}

// Keys in descending order: texts by the complement of each byte, numbers
// negated; a date becomes the negated day number.
Value Descend(Context&, Args a) {
  if (a.empty()) ArgError("DESCEND");
  const Value& v = a[0];
  if (v.is_char()) {
    std::string out(v.str());
    // The complement reverses byte order: "A" (65) becomes 190 and "B" (66) becomes 189, so B
    // sorts first. A second pass restores the text.
    for (char& c : out) c = static_cast<char>(255 - static_cast<unsigned char>(c));
    return Value::Char(std::move(out));
  }
  if (v.is_num()) return Value::Num(-v.num(), v.width(), v.decimals());
  if (v.is_date()) return Value::Num(-static_cast<double>(v.date().day_number()), 0);
  if (v.is_bool()) return Value::Bool(!v.log());
  ArgError("DESCEND");
}

// The predicate is a template argument so that each class becomes a plain function that Register
// can take. Only the first byte counts; a missing, non-text or empty argument gives false, not an
// error.
template <bool (*Pred)(unsigned char)>
Value CharClass(Context&, Args a) {
  if (a.empty() || !a[0].is_char()) return Value::Bool(false);
  const std::string& s = a[0].str();
  return Value::Bool(!s.empty() && Pred(static_cast<unsigned char>(s[0])));
}

bool IsAlphaC(unsigned char c) { return Cp866IsAlpha(c); }
bool IsDigitC(unsigned char c) { return c >= '0' && c <= '9'; }
// The letter test is needed because a character without case, such as a digit, is its own upper
// form.
bool IsUpperC(unsigned char c) { return Cp866IsAlpha(c) && Cp866Upper(c) == c; }
bool IsLowerC(unsigned char c) { return Cp866IsAlpha(c) && Cp866Lower(c) == c; }

}  // namespace

void RegisterStringBuiltins(FunctionTable& t) {
  t.Register("SUBSTR", Substr, kB);
  t.Register("LEFT", Left, kB);
  t.Register("RIGHT", Right, kB);
  t.Register("AT", At, kB);
  t.Register("RAT", Rat, kB);
  t.Register("ALLTRIM", AllTrimFn, kB);
  t.Register("LTRIM", LTrimFn, kB);
  t.Register("TRIM", RTrimFn, kB);
  // Shares the handler of TRIM, so an argument error here also names TRIM.
  t.Register("RTRIM", RTrimFn, kB);
  t.Register("UPPER", Upper, kB);
  t.Register("LOWER", Lower, kB);
  t.Register("LEN", Len, kB);
  t.Register(
      "PADR", [](Context& c, Args a) { return Pad(c, a, 'R', "PADR"); }, kB);
  t.Register(
      "PADL", [](Context& c, Args a) { return Pad(c, a, 'L', "PADL"); }, kB);
  t.Register(
      "PADC", [](Context& c, Args a) { return Pad(c, a, 'C', "PADC"); }, kB);
  t.Register("SPACE", Space, kB);
  t.Register("REPLICATE", Replicate, kB);
  t.Register("CHR", Chr, kB);
  t.Register("ASC", Asc, kB);
  t.Register("STUFF", Stuff, kB);
  t.Register("STRTRAN", StrTran, kB);
  t.Register("HARDCR", HardCr, kB);
  t.Register("MEMOTRAN", MemoTran, kB);
  t.Register("DESCEND", Descend, kB);
  t.Register("ISALPHA", CharClass<IsAlphaC>, kB);
  t.Register("ISDIGIT", CharClass<IsDigitC>, kB);
  t.Register("ISUPPER", CharClass<IsUpperC>, kB);
  t.Register("ISLOWER", CharClass<IsLowerC>, kB);
}

}  // namespace velt
