// A reader of dBASE III tables written for these tests, apart from the
// program's table engine, so that the reports' figures are checked against
// the files themselves: header (record count at 4, header length at 8,
// record length at 10), 32-byte field descriptors up to 0x0D, then records
// whose first byte is the deleted mark.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velt::reports_test {

struct DbfRecord {
  bool deleted = false;
  std::map<std::string, std::string> raw;  // field name -> bytes as stored
  double Num(const std::string& f) const { return std::strtod(raw.at(f).c_str(), nullptr); }
  std::string Text(const std::string& f) const {
    std::string s = raw.at(f);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

inline std::vector<DbfRecord> ReadDbf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string b = ss.str();
  auto u16 = [&](std::size_t at) { return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8; };
  const uint32_t count = static_cast<uint8_t>(b[4]) | static_cast<uint8_t>(b[5]) << 8 |
                         static_cast<uint8_t>(b[6]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[7])) << 24;
  const std::size_t header = u16(8), reclen = u16(10);
  struct F {
    std::string name;
    std::size_t offset, len;
  };
  std::vector<F> fields;
  std::size_t offset = 1;
  for (std::size_t at = 32; at + 32 <= header && b[at] != 0x0D; at += 32) {
    std::string name(b.c_str() + at);
    std::size_t len = static_cast<uint8_t>(b[at + 16]);
    fields.push_back({name, offset, len});
    offset += len;
  }
  std::vector<DbfRecord> out;
  for (uint32_t r = 0; r < count; ++r) {
    std::size_t at = header + r * reclen;
    if (at + reclen > b.size()) break;
    DbfRecord rec;
    rec.deleted = b[at] == '*';
    for (const F& f : fields) rec.raw[f.name] = b.substr(at + f.offset, f.len);
    out.push_back(rec);
  }
  return out;
}

}  // namespace velt::reports_test
