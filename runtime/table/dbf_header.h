// The dBASE III table header: the 32-byte file header and the field
// descriptors, parsed from and written to bytes (docs/formats/dbf.md).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/table/work_areas.h"
#include "runtime/value/error_info.h"

namespace velt {

inline constexpr uint8_t kDbfVersion = 0x03;
inline constexpr uint8_t kDbfVersionMemo = 0x83;
inline constexpr uint8_t kDbfLanguageCp866 = 0x65;
inline constexpr uint8_t kDbfHeaderEnd = 0x0D;
inline constexpr uint8_t kDbfEof = 0x1A;
inline constexpr int kDbfMaxFields = 1024;

struct DbfHeader {
  uint8_t version = kDbfVersion;
  int year = 0, month = 0, day = 0;  // last update (full year)
  uint32_t record_count = 0;         // as stored in the header
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  uint8_t language = kDbfLanguageCp866;
  std::vector<FieldDesc> fields;
  std::vector<uint32_t> offsets;  // of each field inside a record (byte 0 is the mark)

  bool has_memo() const;
  // Fills header_length, record_length and offsets from `fields`.
  void Layout();
};

// Checks the field list of a table to be created: names, types, widths.
Status ValidateFields(const std::vector<FieldDesc>& fields, const std::string& file);

// Parses the header at the start of `bytes` (at least 32 bytes are needed;
// pass the whole header region). `file` names the table in the errors.
// Errors: gen::kCorruption for anything that cannot be a dBASE III header.
Status ParseDbfHeader(std::string_view bytes, const std::string& file, DbfHeader* out);

// Bytes of the header region: 32-byte header, descriptors, terminator.
std::string SerializeDbfHeader(const DbfHeader& h);
// The 8 bytes at offset 4 (record count) as stored.
void EncodeCount(uint32_t count, char out[4]);
// Last-update date bytes (offset 1..3) for the given date.
void EncodeDate(int year, int month, int day, char out[3]);

}  // namespace velt
