/*
 * Turns the CP866 text of one cell into a field's Value, with the rules chosen by the field's
 * type. Numbers and dates have their shape checked before any library conversion runs, so strtod
 * and stoi do not meet text they would half accept or throw on. An empty cell is settled before
 * the type is looked at. On failure the output value is left untouched, and messages that quote
 * the cell turn it back into UTF-8.
 */
#include "tools/install/cell_value.h"

#include <cctype>
#include <cstdlib>

#include "runtime/platform/cp866.h"
#include "runtime/value/date.h"
#include "runtime/value/number_rules.h"

namespace velt::install {
namespace {

bool ParseNumber(const std::string& s, int max_decimals, double* out, std::string* error) {
  std::size_t i = s[0] == '-' ? 1 : 0;
  std::size_t digits = 0, decimals = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] == '.' && !point) {
      point = true;
    } else if (std::isdigit(static_cast<unsigned char>(s[i]))) {
      (point ? decimals : digits)++;
    } else {
      *error = "\"" + Cp866ToUtf8(s) + "\" - не число";
      return false;
    }
  }
  // At least one digit must stand before the point: "-" and ".5" are refused, while "5." passes
  // with no decimals.
  if (digits == 0) {
    *error = "\"" + Cp866ToUtf8(s) + "\" - не число";
    return false;
  }
  // Decimals count as written, so "1.50" is refused in a field with one decimal although its last
  // digit is zero.
  if (static_cast<int>(decimals) > max_decimals) {
    *error = "\"" + Cp866ToUtf8(s) + "\": больше десятичных знаков, чем в поле";
    return false;
  }
  *out = std::strtod(s.c_str(), nullptr);
  return true;
}

bool ParseDate(const std::string& s, Date* out) {
  if (s.size() != 10 || s[2] != '.' || s[5] != '.') return false;
  // The digits are checked first so that stoi cannot throw; 31.02.2026 has the right shape and is
  // stopped by IsValidYmd.
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u})
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  int d = std::stoi(s.substr(0, 2)), m = std::stoi(s.substr(3, 2)), y = std::stoi(s.substr(6, 4));
  if (!IsValidYmd(y, m, d)) return false;
  *out = Date::FromYmd(y, m, d);
  return true;
}

}  // namespace

bool CellToValue(const FieldDesc& f, const std::string& cell, Value* out, std::string* error) {
  if (cell.empty()) {
    *out = Value();
    return true;
  }
  switch (f.type) {
    case FieldType::kChar:
      // CP866 keeps a character in one byte, so this is also the character count the message
      // gives.
      if (static_cast<int>(cell.size()) > f.width) {
        *error = "текст из " + std::to_string(cell.size()) + " знаков не помещается в поле " + f.name +
                 " C(" + std::to_string(f.width) + ")";
        return false;
      }
      *out = Value::Char(cell);
      return true;
    case FieldType::kNumeric: {
      double x = 0;
      if (!ParseNumber(cell, f.decimals, &x, error)) return false;
      if (!NumberFits(x, f.width, f.decimals)) {
        *error = Cp866ToUtf8(cell) + " не помещается в поле " + f.name + " N(" + std::to_string(f.width) + "," +
                 std::to_string(f.decimals) + ")";
        return false;
      }
      *out = Value::Num(x, f.width, f.decimals);
      return true;
    }
    case FieldType::kDate: {
      Date d;
      if (!ParseDate(cell, &d)) {
        *error = "\"" + Cp866ToUtf8(cell) + "\" - не дата дд.мм.гггг";
        return false;
      }
      *out = Value::DateV(d);
      return true;
    }
    case FieldType::kLogical: {
      std::string u = Cp866Upper(cell);
      if (u == "T" || u == "Y" || u == ".T." || u == "Д"_cp) {
        *out = Value::Bool(true);
      } else if (u == "F" || u == "N" || u == ".F." || u == "Н"_cp) {
        *out = Value::Bool(false);
      } else {
        *error = "\"" + Cp866ToUtf8(cell) + "\" - не логическое значение (T или F)";
        return false;
      }
      return true;
    }
    case FieldType::kMemo: {
      std::string text;
      for (char c : cell) {
        // The source reader has already reduced a CR LF inside quotes to LF, so "A", LF, "B"
        // becomes four bytes here. A CR LF that reached this loop would come out as CR CR LF.
        if (c == '\n')
          text += "\r\n";
        else
          text.push_back(c);
      }
      *out = Value::Char(text, true);
      return true;
    }
  }
  *error = "неизвестный тип поля";
  return false;
}

}  // namespace velt::install
