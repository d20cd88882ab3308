/*
 * Converts between values and the bytes of index entries, so that the index code can order
 * everything with memcmp. A builder takes type and length from a first value with KeyTypeOf and
 * NaturalKeyLength, then writes each entry with EncodeKey followed by EncodeRecno.
 */
#include "runtime/table/key_codec.h"

#include <algorithm>
#include <cstring>

namespace velt {

// *type is left untouched when the result is false.
bool KeyTypeOf(const Value& v, KeyType* type) {
  switch (v.type()) {
    case ValueType::kCharacter:
      *type = KeyType::kChar;
      return true;
    case ValueType::kNumeric:
      *type = KeyType::kNumeric;
      return true;
    case ValueType::kDate:
      *type = KeyType::kDate;
      return true;
    case ValueType::kLogical:
      *type = KeyType::kLogical;
      return true;
    default:
      return false;
  }
}

int NaturalKeyLength(const Value& v) {
  switch (v.type()) {
    case ValueType::kCharacter:
      // Empty text still gets one byte, and 250 is the longest key NtxIndex::Open accepts.
      return std::clamp<int>(static_cast<int>(v.str().size()), 1, 250);
    case ValueType::kNumeric:
      return 8;
    case ValueType::kDate:
      return 4;
    default:
      return 1;
  }
}

void EncodeKey(const Value& v, KeyType type, int len, uint8_t* out) {
  switch (type) {
    case KeyType::kChar: {
      const std::string& s = v.str();
      std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(len));
      std::memcpy(out, s.data(), n);
      std::memset(out + n, ' ', static_cast<std::size_t>(len) - n);
      return;
    }
    case KeyType::kNumeric: {
      double d = v.num();
      if (d == 0) d = 0;  // -0 and 0 are one key
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      // 1.0 goes from 3FF0... to BFF0..., and -1.0 from BFF0... to 400F..., so negatives sort
      // first and larger magnitudes among them earlier.
      bits = (bits & (uint64_t{1} << 63)) ? ~bits : bits | (uint64_t{1} << 63);
      for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
      return;
    }
    case KeyType::kDate: {
      auto jd = static_cast<uint32_t>(v.date().day_number());
      for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(jd >> (24 - 8 * i));
      return;
    }
    case KeyType::kLogical:
      out[0] = v.log() ? 'T' : 'F';
      return;
  }
}

// Most significant byte first, so 255 (00 00 00 FF) sorts before 256 (00 00 01 00).
void EncodeRecno(uint32_t recno, uint8_t* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(recno >> (24 - 8 * i));
}

uint32_t DecodeRecno(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace velt
