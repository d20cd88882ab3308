// Index keys as bytes that sort (memcmp) in value order:
//   C  the text, blank-padded or cut to the index's key length;
//   N  the IEEE double, big-endian, sign bit flipped for positives and all
//      bits flipped for negatives (so -2 < -1 < 0 < 1);
//   D  the day number, 4 bytes big-endian (the empty date, 0, first);
//   L  one byte, 'F' or 'T'.
// An index entry is the key followed by the record number (4 bytes,
// big-endian), so equal keys keep record order. See docs/formats/ntx.md.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/value/value.h"

namespace velt {

enum class KeyType : char { kChar = 'C', kNumeric = 'N', kDate = 'D', kLogical = 'L' };

// Key type of a value; false for values that cannot be keys (NIL, arrays...).
bool KeyTypeOf(const Value& v, KeyType* type);
// Natural key length of a value of that type (text: its length, at least 1).
int NaturalKeyLength(const Value& v);

// Writes `len` key bytes of v into out. REQUIRES: KeyTypeOf(v) == type.
void EncodeKey(const Value& v, KeyType type, int len, uint8_t* out);
void EncodeRecno(uint32_t recno, uint8_t* out);
uint32_t DecodeRecno(const uint8_t* p);

}  // namespace velt
