/*
 * Turns the text of a selection condition into typed field values. SplitSelection cuts the text
 * into terms, and ValueFromTerms tries them in order with the parser for the field's type. Each
 * parser answers nullopt for a form it does not accept, so a malformed term is passed over and the
 * search goes on to the next one.
 */
#include "cards/card_prefill.h"

#include <cctype>
#include <cstdlib>

namespace velt {
namespace {

constexpr std::string_view kAnd = ".and.";

std::string Upper(std::string_view s) {
  std::string out(s);
  // The cast matters for bytes above 127, such as Cyrillic in CP866: a negative char passed to
  // toupper is undefined behaviour.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Upper(s.substr(0, prefix.size())) == Upper(prefix);
}

// The part of a term after `F=`, or nullopt when the term does not begin so.
std::optional<std::string_view> AfterAssign(std::string_view term, const std::string& name) {
  // The '=' must follow the name directly, so field NUM does not take the term NUMBER=5. The
  // length test comes first because it guards the index.
  if (!StartsWithNoCase(term, name) || term.size() <= name.size() || term[name.size()] != '=')
    return std::nullopt;
  return term.substr(name.size() + 1);
}

std::optional<Value> CharValue(std::string_view rest, int width) {
  // At least two characters are needed, or a lone quote would count as both the opening and the
  // closing one.
  if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') return std::nullopt;
  std::string text(rest.substr(1, rest.size() - 2));
  // With width 5, "ab" gets three blanks and "abcdefg" becomes "abcde".
  text.resize(static_cast<std::size_t>(width), ' ');
  return Value::Char(std::move(text));
}

std::optional<Value> NumericValue(std::string_view rest, const FieldDesc& f) {
  std::string text = Trim(rest);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double x = std::strtod(text.c_str(), &end);
  // The whole text must be a number: "12x" stops strtod at the x and is refused.
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return Value::Num(x, f.width, f.decimals);
}

std::optional<Value> DateValue(std::string_view rest, const DateSettings& dates) {
  constexpr std::string_view kOpen = "ctod('", kClose = "')";
  // The length test keeps the two ends from sharing a quote: ctod(') has 7 characters, fewer than
  // 6 + 2, and the subtraction below would wrap round.
  if (!StartsWithNoCase(rest, kOpen) || rest.size() < kOpen.size() + kClose.size() ||
      rest.substr(rest.size() - kClose.size()) != kClose)
    return std::nullopt;
  std::string_view text = rest.substr(kOpen.size(), rest.size() - kOpen.size() - kClose.size());
  return Value::DateV(Date::FromText(text, dates));
}

std::optional<Value> LogicalValue(std::string_view term, const std::string& name) {
  // Expects `name` in upper case already, as ValueFromTerms passes it. The comparison is exact, so
  // blanks inside the brackets make the term fail.
  const std::string up = Upper(term);
  if (up == "(" + name + ")") return Value::Bool(true);
  if (up == "(.NOT." + name + ")") return Value::Bool(false);
  return std::nullopt;
}

}  // namespace

std::vector<std::string> SplitSelection(std::string_view condition) {
  std::vector<std::string> terms;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < condition.size(); ++i) {
    char c = condition[i];
    // Only the quote character that opened a text closes it, so the other kind may stand inside.
    // A="x.and.y".and.B=2 gives two terms, not three.
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (condition.size() - i >= kAnd.size() &&
               Upper(condition.substr(i, kAnd.size())) == ".AND.") {
      terms.push_back(Trim(condition.substr(start, i - start)));
      // Stops on the separator's last character, as the loop adds one more. In A=1.and.B=2 the
      // separator begins at 3, so i becomes 7 and the next term starts at 8.
      i += kAnd.size() - 1;
      start = i + 1;
    }
  }
  std::string last = Trim(condition.substr(start));
  // An empty last term is kept once a separator was seen: "A=1.and." gives "A=1" and "".
  if (!last.empty() || !terms.empty()) terms.push_back(std::move(last));
  return terms;
}

std::optional<Value> ValueFromTerms(const std::vector<std::string>& terms, const FieldDesc& field,
                                    const DateSettings& dates) {
  const std::string name = Upper(field.name);
  for (const std::string& term : terms) {
    std::optional<Value> v;
    // Logical terms have no '=', so they are tested before AfterAssign.
    if (field.type == FieldType::kLogical) {
      v = LogicalValue(term, name);
    } else if (auto rest = AfterAssign(term, name)) {
      switch (field.type) {
        case FieldType::kChar:
          v = CharValue(*rest, field.width);
          break;
        case FieldType::kNumeric:
          v = NumericValue(*rest, field);
          break;
        case FieldType::kDate:
          v = DateValue(*rest, dates);
          break;
        default:
          break;
      }
    }
    if (v) return v;
  }
  return std::nullopt;
}

}  // namespace velt
