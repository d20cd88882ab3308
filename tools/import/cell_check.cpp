/*
 * Turns the text of one cell into a typed value for a field, or into a Russian message telling the
 * user what to correct. CellValue picks the reading by the field's type: numbers, dates and
 * logical values are trimmed and handed to a helper, while text keeps its leading blanks. The
 * helpers answer false for text they cannot read, and *out is assigned once the checks have
 * passed, so a refused cell leaves it as it was. Nothing is kept between calls.
 */
#include "tools/import/cell_check.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "runtime/platform/cp866.h"
#include "runtime/value/date.h"
#include "runtime/value/number_rules.h"

namespace velt::tools {
namespace {

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// Numbers as a Russian spreadsheet writes them too: "1 234,50".
bool ReadNumber(const std::string& text, const FieldDesc& f, double* x, std::string* why, std::string* bytes) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\xFF') s += c;  // blanks and CP866's no-break space group digits
  // A lone comma is the decimal sign, so "1234,50" becomes 1234.50. With a point present, or with
  // two commas, the commas stay, strtod stops at the first one and the cell is refused: "1,234.50"
  // and "1,234,567" both end that way.
  if (s.find('.') == std::string::npos) {
    std::size_t comma = s.find(',');
    if (comma != std::string::npos && s.find(',', comma + 1) == std::string::npos) s[comma] = '.';
  }
  const char* begin = s.c_str();
  char* end = nullptr;
  *x = std::strtod(begin, &end);
  // strtod alone would also take "1e5", "0x1F", "inf" and "nan"; the character list shuts them
  // out. The emptiness test matters for a cell of no-break spaces, which Trim leaves alone and the
  // loop above strips to nothing.
  const bool plain = !s.empty() && *end == '\0' &&
                     s.find_first_not_of("+-0123456789.") == std::string::npos;
  if (!plain) {
    *why = "не число: \"" + Cp866ToUtf8(text) + "\"; напишите число цифрами, дробную часть после запятой или точки";
    return false;
  }
  std::size_t dot = s.find('.');
  // Counts the digits as written, trailing zeros too: "5.100" has three and is refused by a field
  // of two decimals.
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(s.size() - dot - 1);
  if (decimals > f.decimals) {
    *why = "больше " + std::to_string(f.decimals) + " знаков после запятой: " + s + "; округлите до " + std::to_string(f.decimals);
    return false;
  }
  char buf[64];  // formatted in place: no string per cell
  // The width is compared with the buffer before the call, since the formatter writes into buf.
  if (f.width <= 0 || f.width > static_cast<int>(sizeof buf) || !FormatNumberInto(*x, f.width, f.decimals, buf)) {
    *why = "число " + s + " не помещается в поле (" + std::to_string(f.width) + " знаков, из них " + std::to_string(f.decimals) + " после запятой); проверьте его";
    return false;
  }
  if (bytes) bytes->assign(buf, static_cast<std::size_t>(f.width));
  return true;
}

// The n digits at `at` as a number, or -1 when the text is too short or holds something else. The
// cast to unsigned char is needed because CP866 letters may be negative as char, which isdigit
// does not accept.
int Digits(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// dd.mm.yyyy, dd/mm/yyyy, yyyy-mm-dd, yyyymmdd; dd.mm.yy as the program reads it.
bool ReadDate(const std::string& s, Date* d) {
  // Length and separators choose the layout, and -1 marks a part not read. "1.2.2024" has eight
  // characters but no dots at 2 and 5, so it is tried as yyyymmdd and fails on its first dot.
  int y = -1, m = -1, day = -1;
  if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
    y = Digits(s, 0, 4), m = Digits(s, 5, 2), day = Digits(s, 8, 2);
  } else if (s.size() == 10 && (s[2] == '.' || s[2] == '/') && s[5] == s[2]) {
    day = Digits(s, 0, 2), m = Digits(s, 3, 2), y = Digits(s, 6, 4);
  } else if (s.size() == 8 && s[2] == '.' && s[5] == '.') {
    day = Digits(s, 0, 2), m = Digits(s, 3, 2), y = Digits(s, 6, 2);
    // 49 gives 2049 and 50 gives 1950. Without the test for -1 a failed year would turn into 1999
    // and pass.
    if (y >= 0) y += y < 50 ? 2000 : 1900;
  } else if (s.size() == 8) {
    y = Digits(s, 0, 4), m = Digits(s, 4, 2), day = Digits(s, 6, 2);
  }
  if (y < 0 || m < 0 || day < 0 || !IsValidYmd(y, m, day)) return false;
  *d = Date::FromYmd(y, m, day);
  return true;
}

bool ReadLogical(const std::string& s, bool* b) {
  // Upper case is made while the text is still CP866; the words below are UTF-8 literals, hence
  // the conversion before comparing.
  const std::string utf = Cp866ToUtf8(Cp866Upper(s));
  // ИСТИНА and ЛОЖЬ are what a Russian spreadsheet writes for its logical values.
  for (const char* t : {"T", "Y", "1", "TRUE", "YES", "Д", "ДА", "ИСТИНА"})
    if (utf == t) return *b = true, true;
  // Returns true here as well: the result says the word was known, *b which answer it was.
  for (const char* f : {"F", "N", "0", "FALSE", "NO", "Н", "НЕТ", "ЛОЖЬ"})
    if (utf == f) return *b = false, true;
  return false;
}

}  // namespace

bool CellValue(const std::string& cell, const FieldDesc& f, Value* out, std::string* why, std::string* bytes) {
  const std::string s = f.type == FieldType::kChar || f.type == FieldType::kMemo ? cell : Trim(cell);
  switch (f.type) {
    case FieldType::kChar: {
      // Trailing blanks go before the length test, so a cell padded beyond the field's width still
      // fits.
      std::string t = cell;
      while (!t.empty() && t.back() == ' ') t.pop_back();
      if (t.find_first_of("\r\n") != std::string::npos) {
        *why = "перевод строки в однострочном поле; уберите его";
        return false;
      }
      if (static_cast<int>(t.size()) > f.width) {
        *why = std::to_string(t.size()) + " символов, а в поле помещается " + std::to_string(f.width) + "; сократите текст";
        return false;
      }
      *out = Value::Char(t);
      return true;
    }
    case FieldType::kMemo: {
      // Lines of a memo end with CR LF; a spreadsheet cell breaks them with LF.
      std::string text;
      for (std::size_t i = 0; i < cell.size(); ++i) {
        // "a" LF "b" gains a CR, while an existing CR LF pair is left as it is and not doubled.
        if (cell[i] == '\n' && (i == 0 || cell[i - 1] != '\r')) text += '\r';
        text += cell[i];
      }
      *out = Value::Char(text, /*memo=*/true);
      return true;
    }
    case FieldType::kNumeric: {
      double x = 0;
      if (s.empty()) {
        *out = Value::Num(0, f.width, f.decimals);
        if (bytes) *bytes = FormatNumber(0, f.width, f.decimals);
        return true;
      }
      if (!ReadNumber(s, f, &x, why, bytes)) return false;
      *out = Value::Num(x, f.width, f.decimals);
      return true;
    }
    case FieldType::kDate: {
      Date d;
      // An empty cell skips the reader and stores the default-constructed Date.
      if (!s.empty() && !ReadDate(s, &d)) {
        *why = "не дата: \"" + Cp866ToUtf8(s) + "\"; напишите дату как ДД.ММ.ГГГГ или ГГГГ-ММ-ДД";
        return false;
      }
      *out = Value::DateV(d);
      return true;
    }
    case FieldType::kLogical: {
      bool b = false;
      if (!s.empty() && !ReadLogical(s, &b)) {
        *why = "не \"да\" и не \"нет\": \"" + Cp866ToUtf8(s) + "\"; напишите да или нет";
        return false;
      }
      *out = Value::Bool(b);
      return true;
    }
  }
  *why = "поле такого типа загрузка не заполняет; удалите столбец";
  return false;
}

}  // namespace velt::tools
