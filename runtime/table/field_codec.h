// Field bytes in a record and the values they stand for (docs/formats/dbf.md):
// C blank-padded text, N right-aligned number text, D YYYYMMDD, L one letter,
// M the memo block number as right-aligned digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/table/plain_number.h"
#include "runtime/table/work_areas.h"
#include "runtime/value/error_info.h"
#include "runtime/value/value.h"

namespace velt {

enum class NumParse { kOk, kBlankOrStars, kBad };

// Numeric text of an N field. Blanks and a field of stars (another program's
// overflow mark) read as 0 with kBlankOrStars; other non-numeric text is kBad
// (value 0). Exact: the digits are gathered as an integer and scaled once.
// Every spelling is read here; ParseNumericField below takes the common one
// inline and gives the same double for it.
NumParse ParseNumericFieldGeneral(std::string_view raw, double* out);

inline NumParse ParseNumericField(std::string_view raw, double* out) {
  if (ParsePlainNumber(raw.data(), raw.data() + raw.size(), out)) return NumParse::kOk;
  return ParseNumericFieldGeneral(raw, out);
}

bool ParseLogicalField(std::string_view raw);
Date ParseDateField(std::string_view raw);
// Memo block number; 0 for blanks. False for text that is not a number.
bool ParseMemoBlock(std::string_view raw, uint32_t* block);

// Writes the bytes of `v` for field `f` into `out` (f.width bytes). Memo
// fields are not handled here (the caller stores the text first). Errors:
// gen::kDataType for a value of the wrong type, gen::kDataWidth for a number
// that does not fit; `out` is untouched then.
Status EncodeField(const FieldDesc& f, const Value& v, char* out, const std::string& file);

// Empty value of a field's type (what a blank record reads as).
Value EmptyValue(const FieldDesc& f);

}  // namespace velt
