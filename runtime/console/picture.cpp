/*
 * Formats values through picture strings and checks single characters against a mask.
 * TransformPicture splits the picture with ParsePicture into function letters and a mask, then
 * formats by the value's type; numbers with a mask go through FormatNumberMask. IsMaskPosition
 * tells value positions from literals, FitMaskChar accepts or refuses one character for a
 * position, and DefaultMask builds a mask from the value itself. Nothing is kept between calls.
 */
#include "runtime/console/picture.h"

#include <cctype>
#include <cmath>

#include "runtime/platform/cp866.h"
#include "runtime/value/number_rules.h"

namespace velt {
namespace {

bool IsDigitSlot(char m) { return m == '9' || m == '#' || m == '*' || m == '$'; }

std::string PlainText(const Value& v, const DateSettings& ds) {
  switch (v.type()) {
    case ValueType::kCharacter:
      return v.str();
    case ValueType::kNumeric:
      return FormatNumber(v.num(), v.width(), v.decimals());
    case ValueType::kDate:
      return v.date().ToText(ds);
    case ValueType::kLogical:
      return v.log() ? "T" : "F";
    case ValueType::kNil:
      return "NIL";
    default:
      return {};
  }
}

// The result is as long as the mask: a longer value is cut and a shorter one padded with blanks.
// With mask "999-99" the value "12345" gives "123-5 ", because the literal uses up the 4; with
// function R it gives "123-45".
std::string TransformChar(const std::string& s, const Picture& p) {
  std::string text = p.Has('!') ? Cp866Upper(s) : s;
  if (p.mask.empty()) return text;
  std::string out;
  out.reserve(p.mask.size());
  std::size_t i = 0;  // next character of the value
  for (char m : p.mask) {
    if (IsMaskPosition(m, 'C')) {
      unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
      ++i;
      if (m == '!') c = Cp866Upper(c);
      out += static_cast<char>(c);
    } else {
      out += m;
      if (!p.Has('R')) ++i;  // the literal stands in the value's place
    }
  }
  return out;
}

std::string TransformNumber(double x, int width, int decimals, const Picture& p) {
  // Returns before any other function applies, so a zero shown as blanks gets no sign text.
  if (p.Has('Z') && x == 0) {
    std::size_t w = p.mask.empty() ? static_cast<std::size_t>(width) : p.mask.size();
    return std::string(w, ' ');
  }
  // A tiny negative number that rounds to zero here gets neither parentheses nor DB.
  bool neg = x < 0 && RoundHalfAway(x, 6) != 0;
  bool parens = p.Has('(') && neg;
  double shown = parens ? -x : x;
  std::string out =
      p.mask.empty() ? FormatNumber(shown, width, decimals) : FormatNumberMask(shown, p.mask);
  if (parens) {
    // The opening parenthesis replaces the last leading blank, so "  12" becomes " (12)"; without
    // a blank to replace, the text grows on the left too.
    std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) first = out.size();
    if (first > 0)
      out[first - 1] = '(';
    else
      out.insert(out.begin(), '(');
    out += ')';
  }
  if (p.Has('B')) {
    std::size_t first = out.find_first_not_of(' ');
    // The leading blanks move to the end, which keeps the width. This runs before CR and DB are
    // added, so those follow the moved blanks.
    if (first != std::string::npos && first > 0) out = out.substr(first) + std::string(first, ' ');
  }
  if (p.Has('C') && x > 0) out += " CR";
  if (p.Has('X') && neg) out += " DB";
  if (p.Has('E')) {
    // Point and comma are exchanged in one pass over the finished text: "1,234.50" becomes
    // "1.234,50". Two separate replacements would merge them.
    for (char& c : out) c = c == '.' ? ',' : c == ',' ? '.' : c;
  }
  return out;
}

}  // namespace

Picture ParsePicture(std::string_view pic) {
  Picture p;
  if (!pic.empty() && pic[0] == '@') {
    // The first blank ends the function letters; later blanks belong to the mask. Without a blank
    // the whole picture is functions and the mask stays empty.
    std::size_t end = pic.find(' ');
    std::string_view fn = pic.substr(1, end == std::string_view::npos ? pic.npos : end - 1);
    for (std::size_t i = 0; i < fn.size(); ++i) {
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(fn[i])));
      // The digits after S are consumed here, so "@S20!" gives scroll_width 20 and functions "S!".
      // S without digits gives 0.
      if (c == 'S') {
        int n = 0;
        while (i + 1 < fn.size() && std::isdigit(static_cast<unsigned char>(fn[i + 1])))
          n = n * 10 + (fn[++i] - '0');
        p.scroll_width = n;
      }
      p.functions += c;
    }
    if (end != std::string_view::npos) p.mask = std::string(pic.substr(end + 1));
  } else {
    p.mask = std::string(pic);
  }
  return p;
}

// Formats the number without separators first, then lays its characters into the mask. For
// "9,999.99" there are 4 + 2 slots and a point, so width is 7; the digits "1234.50" come out as
// "1,234.50".
std::string FormatNumberMask(double x, std::string_view mask) {
  int int_slots = 0, dec_slots = 0;
  bool after_point = false;
  for (char m : mask) {
    if (m == '.')
      after_point = true;
    else if (IsDigitSlot(m))
      ++(after_point ? dec_slots : int_slots);
  }
  int width = int_slots + (dec_slots ? dec_slots + 1 : 0);
  // A mask without digit slots is all literal text.
  if (width == 0) return std::string(mask);
  std::string digits = FormatNumber(x, width, dec_slots);
  // An asterisk in the formatted number marks one that does not fit; each digit slot then prints
  // an asterisk while the point stays.
  bool fits = digits.find('*') == std::string::npos;
  std::string out;
  out.reserve(mask.size());
  std::size_t k = 0;  // next character of `digits`
  bool seen_digit = false, point = false;
  char fill = ' ';
  for (char m : mask) {
    // From this slot on, leading blanks print as the sign: "$999" with the digits "  12" gives
    // "$$12".
    if (m == '*' || m == '$') fill = m;
    if (m == '.' && !point) {
      point = true;
      out += '.';
      // A point with no decimal slots after it has no counterpart in `digits`, so k must not move.
      if (dec_slots) ++k;  // the point of `digits`
    } else if (IsDigitSlot(m)) {
      if (!fits) {
        out += '*';
        continue;
      }
      char d = k < digits.size() ? digits[k] : ' ';
      ++k;
      if (d == ' ' && !point) d = fill == ' ' ? ' ' : fill;
      if (std::isdigit(static_cast<unsigned char>(d))) seen_digit = true;
      out += d;
    } else if (m == ',' && !point) {
      // A comma ahead of the first digit would stand alone, so it takes the fill: 12 in "9,999"
      // gives three blanks and "12".
      out += (seen_digit && fits) ? ',' : fill == ' ' ? ' ' : fill;
    } else {
      out += m;
    }
  }
  return out;
}

bool IsMaskPosition(char m, char type) {
  switch (type) {
    case 'N':
      return IsDigitSlot(m);
    case 'L':
      return m == 'L' || m == 'Y' || m == '!' || m == 'X';
    case 'D':
      return m == '9' || m == '#';
    default:
      return m == '9' || m == '#' || m == 'A' || m == 'N' || m == 'X' || m == '!' || m == 'L' ||
             m == 'Y' || m == 'a' || m == 'n' || m == 'x';
  }
}

// Returns the character to store, possibly upper-cased, or -1 to refuse it. For types N and L the
// type decides first; a numeric position ignores which mask character it has.
int FitMaskChar(char m, unsigned char c, char type, bool upper_all) {
  bool digit = c >= '0' && c <= '9';
  bool alpha = Cp866IsAlpha(c);
  if (upper_all) c = Cp866Upper(c);
  if (type == 'N') {
    if (digit || c == '-' || c == '+' || c == ' ' || c == '.') return c;
    return -1;
  }
  if (type == 'L') {
    unsigned char u = Cp866Upper(c);
    if (m == 'Y') return (u == 'Y' || u == 'N') ? u : -1;
    return (u == 'T' || u == 'F' || u == 'Y' || u == 'N') ? u : -1;
  }
  switch (m) {
    case '9':
      // Character values also take signs and blanks in a 9 position; dates take digits only.
      return (digit || (type == 'C' && (c == '-' || c == '+' || c == ' '))) ? c : -1;
    case '#':
      return (digit || c == ' ' || c == '-' || c == '+' || c == '.') ? c : -1;
    case 'A':
    case 'a':
      return alpha ? c : -1;
    case 'N':
    case 'n':
      return (alpha || digit) ? c : -1;
    case '!':
      return Cp866Upper(c);
    case 'Y': {
      unsigned char u = Cp866Upper(c);
      return (u == 'Y' || u == 'N') ? u : -1;
    }
    case 'L': {
      unsigned char u = Cp866Upper(c);
      return (u == 'T' || u == 'F' || u == 'Y' || u == 'N') ? u : -1;
    }
    default:
      return c;  // X and anything else
  }
}

std::string DefaultMask(const Value& v, const DateSettings& ds) {
  switch (v.type()) {
    case ValueType::kNumeric: {
      std::string m(v.width(), '9');
      // Width 8 with 2 decimals puts the point at index 5: "99999.99". The check against the width
      // keeps the index from going negative.
      if (v.decimals() > 0 && v.decimals() < v.width()) m[v.width() - v.decimals() - 1] = '.';
      return m;
    }
    case ValueType::kDate: {
      std::string m = Date().ToText(ds);  // blanks of the date's width
      // The length follows the date format, but the points are fixed at indexes 2 and 5:
      // "99.99.99" or "99.99.9999".
      for (std::size_t i = 0; i < m.size(); ++i) m[i] = (i == 2 || i == 5) ? '.' : '9';
      return m;
    }
    case ValueType::kLogical:
      return "L";
    case ValueType::kCharacter:
      return std::string(v.str().size(), 'X');
    default:
      return {};
  }
}

std::string TransformPicture(const Value& v, std::string_view picture, const DateSettings& ds) {
  if (picture.empty()) return PlainText(v, ds);
  Picture p = ParsePicture(picture);
  switch (v.type()) {
    case ValueType::kCharacter:
      return TransformChar(v.str(), p);
    case ValueType::kNumeric:
      return TransformNumber(v.num(), v.width(), v.decimals(), p);
    case ValueType::kLogical: {
      // Only a Y in the mask part switches to Y/N; the result is one letter whatever the mask's
      // length.
      bool yn = p.mask.find('Y') != std::string::npos || p.mask.find('y') != std::string::npos;
      std::string t = yn ? (v.log() ? "Y" : "N") : (v.log() ? "T" : "F");
      return t;
    }
    case ValueType::kDate: {
      return v.date().ToText(ds);
    }
    default:
      return PlainText(v, ds);
  }
}

}  // namespace velt
