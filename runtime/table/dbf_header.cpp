/*
 * Turns the bytes at the front of a table file into a DbfHeader and back, and decides whether a
 * field list can become a table. Parsing and creating share the same per-field rules but wrap a
 * refusal in different error codes. The parser fills a local header and moves it to the caller
 * only after its last check, so a failed parse leaves the caller's object as it was. When fields
 * are set by hand, Layout must run before SerializeDbfHeader, which sizes its buffer from
 * header_length and stores both lengths as it finds them.
 */
#include "runtime/table/dbf_header.h"

#include <cstring>

#include "runtime/platform/cp866.h"
#include "runtime/table/table_messages.h"

namespace velt {
namespace {

// Built byte by byte, lowest first, so neither the machine's byte order nor the alignment of p
// matters: 0x41 0x01 gives 0x0141, that is 321.
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before its shift; a top byte of 0x80 or more shifted by 24 as
// an int would run into the sign bit.
uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

Status Bad(const std::string& file, const std::string& what) {
  return Status::Error(gen::kCorruption, std::string(table_msg::kBadHeader) + what, file, "open");
}

// The rules shared by reading and creating: what a field may look like.
std::string FieldProblem(const FieldDesc& f) {
  // The parser collects up to 11 name bytes, so a name with no zero among them arrives with length
  // 11 and is refused here.
  if (f.name.empty() || f.name.size() > 10) return std::string(table_msg::kNameLength);
  // Reading the bytes as unsigned keeps letters above 0x7F from comparing as negative and being
  // taken for control characters.
  for (unsigned char c : f.name)
    if (c <= ' ' || c == 0x7F) return std::string(table_msg::kFieldName) + f.name;
  switch (f.type) {
    case FieldType::kChar:
      if (f.width < 1 || f.width > 65535) return std::string(table_msg::kWidthOf) + f.name;
      break;
    case FieldType::kNumeric:
      if (f.width < 1 || f.width > 32) return std::string(table_msg::kWidthOf) + f.name;
      // A fraction needs room for the point and one digit before it, so width 5 allows at most 3
      // decimals, as in 9.999. Zero decimals are exempt, which keeps widths 1 and 2 usable.
      if (f.decimals < 0 || f.decimals > 15 || (f.decimals > 0 && f.decimals > f.width - 2))
        return std::string(table_msg::kDecimalsOf) + f.name;
      break;
    case FieldType::kDate:
      if (f.width != 8) return std::string(table_msg::kWidthOf) + f.name;
      break;
    case FieldType::kLogical:
      if (f.width != 1) return std::string(table_msg::kWidthOf) + f.name;
      break;
    case FieldType::kMemo:
      if (f.width != 10) return std::string(table_msg::kWidthOf) + f.name;
      break;
    // The parser casts whatever type byte it finds to FieldType, so unknown letters in a file end
    // up here.
    default:
      return std::string(table_msg::kTypeOf) + f.name;
  }
  return {};
}

}  // namespace

bool DbfHeader::has_memo() const {
  for (const auto& f : fields)
    if (f.type == FieldType::kMemo) return true;
  return false;
}

// For three fields of widths 10, 8 and 1 this gives header_length 32 + 96 + 1 = 129, offsets 1, 11
// and 19, and record_length 20. Both lengths are narrowed to 16 bits, so the list should have
// passed ValidateFields first.
void DbfHeader::Layout() {
  header_length = static_cast<uint16_t>(32 + 32 * fields.size() + 1);
  offsets.clear();
  uint32_t off = 1;
  for (const auto& f : fields) {
    offsets.push_back(off);
    off += static_cast<uint32_t>(f.width);
  }
  record_length = static_cast<uint16_t>(off);
}

Status ValidateFields(const std::vector<FieldDesc>& fields, const std::string& file) {
  if (fields.empty() || fields.size() > kDbfMaxFields)
    return Status::Error(gen::kCreate, std::string(table_msg::kFieldCount), file, "create");
  uint32_t len = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string p = FieldProblem(fields[i]);
    if (!p.empty()) return Status::Error(gen::kCreate, std::string(table_msg::kCreateInvalid) + p, file, "create");
    for (std::size_t j = 0; j < i; ++j)
      if (fields[j].name == fields[i].name)
        return Status::Error(gen::kCreate, std::string(table_msg::kDuplicate) + fields[i].name, file, "create");
    // The sum cannot wrap before the check below: 1024 fields of 65535 bytes stay far under the
    // 32-bit limit.
    len += static_cast<uint32_t>(fields[i].width);
  }
  if (len > 65535) return Status::Error(gen::kCreate, std::string(table_msg::kRecordTooLong), file, "create");
  return Status::Ok();
}

Status ParseDbfHeader(std::string_view bytes, const std::string& file, DbfHeader* out) {
  if (bytes.size() < 32) return Bad(file, std::string(table_msg::kShortHeader));
  auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  DbfHeader h;
  h.version = p[0];
  if (h.version != kDbfVersion && h.version != kDbfVersionMemo)
    return Bad(file, std::string(table_msg::kNotDbf) + std::to_string(p[0]) + ")");
  h.year = 1900 + p[1];
  h.month = p[2];
  h.day = p[3];
  h.record_count = Get32(p + 4);
  h.header_length = Get16(p + 8);
  h.record_length = Get16(p + 10);
  h.language = p[29];
  // The smallest possible header is the fixed 32 bytes, one 32-byte descriptor and the terminator,
  // 65 in all.
  if (h.header_length < 32 + 32 + 1)
    return Bad(file, std::string(table_msg::kHeaderLength) + std::to_string(h.header_length));
  // The descriptor loop is bounded by header_length alone, so this check is what keeps its reads
  // inside `bytes`.
  if (h.header_length > bytes.size()) return Bad(file, std::string(table_msg::kShortHeader));
  // Descriptors run until the terminator or the header length; some writers
  // put 0x0D 0x00 or pad, so the header length decides where records start.
  uint32_t expect_len = 1;
  // A missing terminator is tolerated: with header_length 97 the loop takes descriptors at 32 and
  // 64, then stops because 96 + 32 exceeds 97.
  for (std::size_t pos = 32; pos + 32 <= h.header_length; pos += 32) {
    if (p[pos] == kDbfHeaderEnd) break;
    const unsigned char* d = p + pos;
    FieldDesc f;
    std::size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    f.name = Cp866Upper(std::string_view(reinterpret_cast<const char*>(d), n));
    char t = static_cast<char>(d[11]);
    if (t == 'F') t = 'N';  // floats are stored as numeric text as well
    f.type = static_cast<FieldType>(t);
    f.width = d[16];
    f.decimals = d[17];
    if (f.type == FieldType::kChar) {
      f.width = d[16] | (d[17] << 8);  // wide character fields keep the high byte here
      f.decimals = 0;
    } else if (f.type != FieldType::kNumeric) {
      // For the remaining types the decimals byte has no meaning, so whatever a file holds there
      // is dropped instead of failing the parse.
      f.decimals = 0;
    }
    std::string problem = FieldProblem(f);
    if (!problem.empty())
      return Bad(file, std::string(table_msg::kField) + std::to_string(h.fields.size() + 1) + std::string(table_msg::kInvalid) + problem);
    h.offsets.push_back(expect_len);
    expect_len += static_cast<uint32_t>(f.width);
    h.fields.push_back(std::move(f));
    if (h.fields.size() > kDbfMaxFields) return Bad(file, std::string(table_msg::kTooManyFields));
  }
  if (h.fields.empty()) return Bad(file, std::string(table_msg::kNoFields));
  // expect_len started at 1 for the mark byte, so it is now the full record size. A different
  // stored length would make the computed offsets point at the wrong bytes from the second record
  // on.
  if (expect_len != h.record_length)
    return Bad(file, std::string(table_msg::kRecordLength) + std::to_string(h.record_length) + std::string(table_msg::kFieldsTake) +
                         std::to_string(expect_len));
  *out = std::move(h);
  return Status::Ok();
}

// Lowest byte first, the inverse of Get32: 300 becomes 2C 01 00 00.
void EncodeCount(uint32_t count, char out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
}

void EncodeDate(int year, int month, int day, char out[3]) {
  out[0] = static_cast<char>((year - 1900) & 0xFF);
  out[1] = static_cast<char>(month);
  out[2] = static_cast<char>(day);
}

std::string SerializeDbfHeader(const DbfHeader& h) {
  // Starting from zeros matters: bytes not set below stay zero, including the one that ends each
  // field name.
  std::string s(h.header_length, '\0');
  s[0] = static_cast<char>(h.version);
  EncodeDate(h.year, h.month, h.day, &s[1]);
  EncodeCount(h.record_count, &s[4]);
  s[8] = static_cast<char>(h.header_length & 0xFF);
  s[9] = static_cast<char>(h.header_length >> 8);
  s[10] = static_cast<char>(h.record_length & 0xFF);
  s[11] = static_cast<char>(h.record_length >> 8);
  s[29] = static_cast<char>(h.language);
  for (std::size_t i = 0; i < h.fields.size(); ++i) {
    char* d = &s[32 + 32 * i];
    const FieldDesc& f = h.fields[i];
    // At most 10 of the 11 name bytes are filled, so the parser always finds a zero after the
    // name.
    std::memcpy(d, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[11] = static_cast<char>(f.type);
    if (f.type == FieldType::kChar) {
      d[16] = static_cast<char>(f.width & 0xFF);
      d[17] = static_cast<char>(f.width >> 8);
    } else {
      d[16] = static_cast<char>(f.width);
      d[17] = static_cast<char>(f.decimals);
    }
  }
  // This index lies inside the string only if header_length is at least 33 + 32 per field, which
  // is exactly what Layout computes.
  s[32 + 32 * h.fields.size()] = static_cast<char>(kDbfHeaderEnd);
  return s;
}

}  // namespace velt
