/*
 * Writes criterion values as condition text and reads them back. On the way out TermFor and
 * LogicalTerm make one term per value, with Literal quoting character data; on the way in
 * SplitTerms cuts the condition, FindTerm picks a field's term and TermValue types it after a
 * sample. The two directions must stay in step: a new shape of term needs a matching change in
 * FindTerm and TermValue. The iif functions stand apart and keep the state of a logical criterion
 * in the first argument of its text.
 */
#include "cards/filter_text.h"

#include <cctype>

#include "runtime/value/number_rules.h"
#include "runtime/value/trim.h"

namespace velt::filter {
namespace {

constexpr std::string_view kAnd = ".and.";
// Apart from letter case, both prefixes must equal the start of what IifWith builds, with no blank
// before the comma; IifIsYes and ToggleIif recognise nothing else.
constexpr std::string_view kIifYes = "iif(.T.,";
constexpr std::string_view kIifNo = "iif(.F.,";

// The inner cast matters: Cyrillic bytes of CP866 are negative where char is signed, and toupper
// is undefined for such values.
char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Case-insensitive comparison of Latin names and operators.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Up(a[i]) != Up(b[i])) return false;
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// The numeric zero carries the sample's width and decimals, so it has the shape of the field from
// the start.
Value EmptyLike(const Value& sample) {
  switch (sample.type()) {
    case ValueType::kCharacter:
      return Value::Char("");
    case ValueType::kNumeric:
      return Value::Num(0, sample.width(), sample.decimals());
    case ValueType::kDate:
      return Value::DateV(Date());
    case ValueType::kLogical:
      return Value::Bool(false);
    default:
      return Value();
  }
}

// The text between the first and the last of `quote` in s; nullopt without a pair.
std::optional<std::string> Quoted(std::string_view s, char quote) {
  std::size_t b = s.find(quote);
  std::size_t e = s.rfind(quote);
  // A lone quote mark is found at the same place from both ends, so equal positions mean there is
  // no pair.
  if (b == std::string_view::npos || e == b) return std::nullopt;
  return std::string(s.substr(b + 1, e - b - 1));
}

}  // namespace

std::vector<std::string> SplitTerms(std::string_view condition) {
  std::string_view c = TrimView(condition);
  std::vector<std::string> terms;
  std::string current;
  char quote = 0;  // the quote of the literal being read, 0 outside one
  for (std::size_t i = 0; i < c.size();) {
    // Only the mark that opened a literal closes it, so the apostrophe in "it's" does not end the
    // text.
    if (quote != 0) {
      if (c[i] == quote) quote = 0;
    } else if (c[i] == '"' || c[i] == '\'') {
      quote = c[i];
    }
    // A=1.and.B="x.and.y" gives the two terms A=1 and B="x.and.y": the second .and. is met while
    // `quote` is set.
    if (quote == 0 && StartsWith(c.substr(i), kAnd)) {
      if (!current.empty()) terms.push_back(std::move(current));
      // Needed after the move, which leaves the string with unspecified contents.
      current.clear();
      i += kAnd.size();
      continue;
    }
    current += c[i++];
  }
  if (!current.empty()) terms.push_back(std::move(current));
  return terms;
}

std::optional<Term> FindTerm(const std::vector<std::string>& terms, std::string_view field) {
  std::string_view f = TrimView(field);
  // An empty name is a prefix of every text, so without this test a term beginning with "=" would
  // count as the field's.
  if (f.empty()) return std::nullopt;
  for (const std::string& t : terms) {
    // The "=" right after the name keeps QTY from matching QTY_MAX=5, and the size test comes
    // first so that the index stays inside the term.
    if (t.size() > f.size() && StartsWith(t, f) && t[f.size()] == '=')
      return Term{Term::Kind::kEquals, t.substr(f.size() + 1)};
    if (SameText(t, "(" + std::string(f) + ")")) return Term{Term::Kind::kTrue, {}};
    if (SameText(t, "(.not." + std::string(f) + ")")) return Term{Term::Kind::kFalse, {}};
  }
  return std::nullopt;
}

Value TermValue(const Term& term, const Value& sample, const DateSettings& dates) {
  // Logical fields go first because their terms are not kEquals, and the next line would turn a
  // true one into the empty value.
  if (sample.is_bool()) return Value::Bool(term.kind == Term::Kind::kTrue);
  if (term.kind != Term::Kind::kEquals) return EmptyLike(sample);
  switch (sample.type()) {
    case ValueType::kCharacter: {
      std::optional<std::string> text = ReadLiteral(term.rhs);
      // For a term ReadLiteral refuses: "5" pipe" has text after its second quote, and the outer
      // pair gives 5" pipe.
      if (!text) text = Quoted(term.rhs, '"');
      return Value::Char(text ? *text : std::string());
    }
    case ValueType::kNumeric: {
      int decimals = 0;
      double x = ParseNumberPrefix(term.rhs, &decimals);
      // The sample decides the decimals, not the text: 12.347 read for a field with two decimals
      // becomes 12.35.
      return Value::Num(RoundHalfAway(x, sample.decimals()), sample.width(), sample.decimals());
    }
    case ValueType::kDate: {
      std::string_view rhs = TrimView(term.rhs);
      if (!StartsWith(rhs, "ctod(")) return EmptyLike(sample);
      // `dates` must be in the format the term was written with, since the text between the quotes
      // carries no format of its own.
      std::optional<std::string> text = Quoted(rhs, '\'');
      return Value::DateV(text ? Date::FromText(*text, dates) : Date());
    }
    default:
      return EmptyLike(sample);
  }
}

std::string TermFor(std::string_view field, const Value& value, const DateSettings& dates) {
  if (value.IsEmpty()) return {};
  std::string f(TrimView(field));
  switch (value.type()) {
    case ValueType::kCharacter:
      return f + "=" + Literal(value.str());
    case ValueType::kNumeric:
      // A value of 5 with width 6 and two decimals prints with two leading blanks, and the trim
      // leaves QTY=5.00.
      return f + "=" +
             std::string(TrimView(FormatNumber(value.num(), value.width(), value.decimals())));
    case ValueType::kDate:
      return f + "=ctod('" + value.date().ToText(dates) + "')";
    case ValueType::kLogical:
      return LogicalTerm(f, true);
    default:
      return {};
  }
}

std::string Literal(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  // The body runs once even for an empty text, which gives a pair of double quotes. Every piece
  // takes at least one character of a non-empty text, so the loop ends.
  do {
    // The longest piece from i that lacks one of the two quotes.
    bool dq = false, sq = false;
    std::size_t j = i;
    for (; j < text.size(); ++j) {
      // The piece stops before the character that would give it both quotes: a"b'c becomes
      // 'a"b'+"'c".
      bool d = dq || text[j] == '"', q = sq || text[j] == '\'';
      if (d && q) break;
      dq = d;
      sq = q;
    }
    const char quote = dq ? '\'' : '"';
    if (!out.empty()) out += '+';
    out += quote;
    out.append(text.substr(i, j - i));
    out += quote;
    i = j;
  } while (i < text.size());
  return out;
}

std::optional<std::string> ReadLiteral(std::string_view s) {
  std::string_view rest = TrimView(s);
  std::string out;
  for (;;) {
    if (rest.empty() || (rest[0] != '"' && rest[0] != '\'')) return std::nullopt;
    std::size_t close = rest.find(rest[0], 1);
    if (close == std::string_view::npos) return std::nullopt;
    out.append(rest.substr(1, close - 1));
    rest = TrimView(rest.substr(close + 1));
    // The one successful exit, right after a closing quote. A trailing "+" goes round again and
    // fails on the empty rest.
    if (rest.empty()) return out;
    if (rest[0] != '+') return std::nullopt;
    rest = TrimView(rest.substr(1));
  }
}

std::string LogicalTerm(std::string_view field, bool yes) {
  std::string f(TrimView(field));
  return yes ? "(" + f + ")" : "(.not." + f + ")";
}

std::string IifWith(std::string_view iif_text, std::string_view field, bool yes) {
  std::string_view text = TrimView(iif_text);
  std::string_view f = TrimView(field);
  const std::string_view flag = yes ? ".T." : ".F.";
  if (StartsWith(text, "iif(")) {
    std::string_view rest = TrimView(text.substr(4));
    if (StartsWith(rest, f)) {
      std::string_view after = TrimView(rest.substr(f.size()));
      // Blanks around the name are dropped, so iif( USED ,'yes','no') becomes iif(.T.,'yes','no'),
      // with the prefix IifIsYes looks for.
      if (!after.empty() && after[0] == ',') return "iif(" + std::string(flag) + std::string(after);
    }
  }
  // Not of the usual shape: the first mention of the field is replaced.
  std::string out(text);
  // An empty name would match at position 0 and put the flag in front of the text, hence the test
  // in the loop condition.
  for (std::size_t i = 0; !f.empty() && i + f.size() <= out.size(); ++i) {
    if (SameText(std::string_view(out).substr(i, f.size()), f)) {
      out.replace(i, f.size(), flag);
      break;
    }
  }
  return out;
}

bool IifIsYes(std::string_view value) { return StartsWith(value, kIifYes); }

std::string ToggleIif(std::string_view value) {
  // Only the prefix is swapped, so both answers survive and a second toggle brings the first state
  // back.
  if (StartsWith(value, kIifYes))
    return std::string(kIifNo) + std::string(value.substr(kIifYes.size()));
  if (StartsWith(value, kIifNo))
    return std::string(kIifYes) + std::string(value.substr(kIifNo.size()));
  return std::string(value);
}

}  // namespace velt::filter
