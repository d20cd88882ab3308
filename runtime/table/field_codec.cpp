/*
 * Translates the bytes of a single field to and from values; finding the field inside the record
 * is left to the caller. On reading, logical and date text that is not understood falls back to
 * false or a default Date, while the numeric and memo parsers report failure apart from the value.
 * On writing, EncodeField checks the value's type before it touches the output, so a refused value
 * leaves the record bytes unchanged.
 */
#include "runtime/table/field_codec.h"

#include <cstdlib>
#include <cstring>

#include "runtime/table/table_messages.h"
#include "runtime/value/number_rules.h"

namespace velt {
namespace {

// A string of blanks only becomes empty, since find_first_not_of then returns npos and erase
// removes everything.
std::string Trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

// Powers of ten up to 1e22 are exact as doubles. The parser indexes this table with at most 19.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// *out is 0 for every result except kOk. "-12.50" gathers mant 1250 and frac 2, giving 1250 / 100
// and then the sign: -12.5.
NumParse ParseNumericFieldGeneral(std::string_view raw, double* out) {
  *out = 0;
  const char* p = raw.data();
  const char* const e = p + raw.size();
  while (p < e && *p == ' ') ++p;
  if (p == e) return NumParse::kBlankOrStars;
  if (*p == '*') {
    for (; p < e; ++p)
      if (*p != '*' && *p != ' ') return NumParse::kBad;
    return NumParse::kBlankOrStars;
  }
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  const char* digits = p;
  uint64_t mant = 0;
  int frac = 0;
  // The unsigned cast turns characters below '0' into huge values, so one comparison tests both
  // ends of the digit range. With more than 19 digits mant may wrap, but it is not used then.
  while (p < e && static_cast<unsigned>(*p - '0') < 10)
    mant = mant * 10 + static_cast<unsigned>(*p++ - '0');
  int whole = static_cast<int>(p - digits);
  if (p < e && *p == '.') {
    ++p;
    while (p < e && static_cast<unsigned>(*p - '0') < 10) {
      mant = mant * 10 + static_cast<unsigned>(*p++ - '0');
      ++frac;
    }
  }
  const char* end = p;
  // Trailing blanks (left-aligned writers) end the number; anything else is not one.
  for (; p < e; ++p)
    if (*p != ' ') return NumParse::kBad;
  // Rejects a lone sign or point, while "5." and ".5" pass because one digit on either side is
  // enough.
  if (whole + frac == 0) return NumParse::kBad;
  double v;
  // 19 digits always fit in 64 bits, as 10^19 - 1 is below 2^64; leading zeros count towards the
  // limit.
  if (whole + frac <= 19) {
    // Both operands are exact below 2^53 and 1e22, so one division rounds
    // correctly, exactly as strtod would.
    v = static_cast<double>(mant);
    if (frac > 0) v /= kPow10[frac];
  } else {
    v = std::strtod(std::string(digits, end).c_str(), nullptr);
  }
  *out = neg ? -v : v;
  return NumParse::kOk;
}

// Only the first byte decides, so a blank or '?' reads as false.
bool ParseLogicalField(std::string_view raw) {
  if (raw.empty()) return false;
  char c = raw[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

Date ParseDateField(std::string_view raw) {
  for (char c : raw)
    if (c < '0' || c > '9') return Date();
  return Date::FromDtos(raw);
}

// Blanks and zero bytes before the number are skipped, and the first one after it ends the scan.
// An all-blank field succeeds with block 0; on failure *block is not written.
bool ParseMemoBlock(std::string_view raw, uint32_t* block) {
  uint64_t b = 0;
  bool any = false;
  for (char c : raw) {
    if (c == ' ' || c == '\0') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '9') return false;
    b = b * 10 + static_cast<uint64_t>(c - '0');
    // Ten digits can exceed 32 bits, and testing after each digit also keeps the 64-bit sum from
    // wrapping on longer input.
    if (b > 0xFFFFFFFFull) return false;
    any = true;
  }
  *block = static_cast<uint32_t>(b);
  return true;
}

Status EncodeField(const FieldDesc& f, const Value& v, char* out, const std::string& file) {
  auto type_error = [&] {
    return Status::Error(gen::kDataType, std::string(table_msg::kDataType) + f.name, file, "put");
  };
  switch (f.type) {
    case FieldType::kChar: {
      if (!v.is_char()) return type_error();
      const std::string& s = v.str();
      // Longer text is cut without an error and shorter text is padded: width 5 stores "abcdefg"
      // as "abcde".
      std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(f.width));
      std::memcpy(out, s.data(), n);
      std::memset(out + n, ' ', static_cast<std::size_t>(f.width) - n);
      return Status::Ok();
    }
    case FieldType::kNumeric: {
      if (!v.is_num()) return type_error();
      // One formatting serves both the check and the bytes, straight into a
      // buffer on the stack: `out` stays as it was when the number does not fit.
      char buf[64];
      const std::size_t width = static_cast<std::size_t>(f.width);
      std::string wide;
      char* at = buf;
      if (width > sizeof buf) {
        wide.assign(width, ' ');
        at = wide.data();
      }
      // The error text formats the number again at width 20, since the field's own width has just
      // proved too small.
      if (!FormatNumberInto(v.num(), f.width, f.decimals, at))
        return Status::Error(gen::kDataWidth,
                             std::string(table_msg::kDataWidth) +
                                 Trimmed(FormatNumber(v.num(), 20, f.decimals)) +
                                 std::string(table_msg::kNoFit) + f.name,
                             file, "put");
      std::memcpy(out, at, width);
      return Status::Ok();
    }
    case FieldType::kDate: {
      if (!v.is_date()) return type_error();
      std::string s = v.date().ToDtos();
      std::memcpy(out, s.data(), 8);
      return Status::Ok();
    }
    case FieldType::kLogical:
      if (!v.is_bool()) return type_error();
      out[0] = v.log() ? 'T' : 'F';
      return Status::Ok();
    // Memo fields get the type error whatever the value is; no block number is written here.
    case FieldType::kMemo:
      break;
  }
  return type_error();
}

// Character and numeric results carry the field's width, so an empty value has the same shape as
// one read from a record.
Value EmptyValue(const FieldDesc& f) {
  switch (f.type) {
    case FieldType::kChar:
      return Value::Char(std::string(static_cast<std::size_t>(f.width), ' '));
    case FieldType::kNumeric:
      return Value::Num(0, f.width, f.decimals);
    case FieldType::kDate:
      return Value::DateV(Date());
    case FieldType::kLogical:
      return Value::Bool(false);
    case FieldType::kMemo:
      return Value::Char(std::string(), true);
  }
  return Value();
}

}  // namespace velt
