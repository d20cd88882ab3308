/*
 * Rewrites a finished PDF held in memory so that its text codes read as the Unicode values they
 * already are. One map text is built up front, then each /ToUnicode reference found leads to an
 * object number whose whole object is swapped for an uncompressed stream with that map. Since the
 * swap changes the object's length, the byte offsets in the cross-reference table and after
 * startxref are shifted by the same difference.
 */
#include "runtime/platform/pdf_text_map.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

namespace velt {
namespace {

// The map: every two-byte code to the same UTF-16 value, in ranges of 256
// codes (a range may not cross its first byte), surrogates left out, at
// most 100 ranges a block.
std::string IdentityMap() {
  std::string ranges;
  int in_block = 0, blocks = 0;
  std::string body;
  auto flush = [&] {
    if (in_block == 0) return;
    body += std::to_string(in_block) + " beginbfrange\n" + ranges + "endbfrange\n";
    ranges.clear();
    in_block = 0;
    ++blocks;
  };
  // 256 high bytes less the 8 surrogate ones give 248 ranges, so the blocks hold 100, 100 and 48;
  // the last comes from the flush after the loop.
  for (int high = 0; high < 256; ++high) {
    if (high >= 0xD8 && high <= 0xDF) continue;
    char line[40];
    std::snprintf(line, sizeof line, "<%02X00> <%02XFF> <%02X00>\n", high, high, high);
    ranges += line;
    if (++in_block == 100) flush();
  }
  flush();
  return "/CIDInit /ProcSet findresource begin\n"
         "12 dict begin\n"
         "begincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /Adobe-Identity-UCS def\n"
         "/CMapType 2 def\n"
         "1 begincodespacerange\n"
         "<0000> <FFFF>\n"
         "endcodespacerange\n" +
         body +
         "endcmap\n"
         "CMapName currentdict /CMap defineresource pop\n"
         "end\n"
         "end\n";
}

// Skips blanks and line ends, then reads digits and leaves *at just past them, so calls can be
// chained. False when no digit stands there.
bool ParseUint(std::string_view s, std::size_t* at, unsigned long* out) {
  while (*at < s.size() && (s[*at] == ' ' || s[*at] == '\r' || s[*at] == '\n')) ++*at;
  const std::size_t start = *at;
  unsigned long v = 0;
  while (*at < s.size() && s[*at] >= '0' && s[*at] <= '9') v = v * 10 + static_cast<unsigned long>(s[(*at)++] - '0');
  *out = v;
  return *at > start;
}

// Replaces object `number` by `object` and moves every later offset of the
// cross-reference table and startxref. False (pdf unchanged) when the
// document is not as expected.
bool ReplaceObject(std::string& pdf, unsigned long number, const std::string& object) {
  // The leading newline keeps object 2 from matching inside "12 0 obj"; it stays in place, as the
  // replaced part begins one byte later.
  const std::string head = "\n" + std::to_string(number) + " 0 obj";
  const std::size_t found = pdf.find(head);
  if (found == std::string::npos) return false;
  const std::size_t begin = found + 1;
  const std::size_t end_word = pdf.find("endobj", begin);
  if (end_word == std::string::npos) return false;
  const std::size_t end = end_word + 6;
  const std::size_t xref = pdf.rfind("\nxref");
  const std::size_t startxref = pdf.rfind("startxref");
  if (xref == std::string::npos || startxref == std::string::npos || xref < end || startxref < xref) return false;

  // The table: "first count" and then fixed 20-byte entries.
  std::size_t at = xref + 5;
  unsigned long first = 0, count = 0;
  if (!ParseUint(pdf, &at, &first) || !ParseUint(pdf, &at, &count)) return false;
  while (at < pdf.size() && (pdf[at] == ' ' || pdf[at] == '\r' || pdf[at] == '\n')) ++at;
  const std::size_t table = at;
  if (table + 20 * count > startxref) return false;
  const long delta = static_cast<long>(object.size()) - static_cast<long>(end - begin);
  for (unsigned long i = 0; i < count; ++i) {
    char* entry = pdf.data() + table + 20 * i;
    // An entry is ten offset digits, a blank, five generation digits, a blank and the type at
    // index 17; free entries hold no offset to move.
    if (entry[17] != 'n') continue;
    const unsigned long offset = std::strtoul(std::string(entry, 10).c_str(), nullptr, 10);
    // The object itself and those before it stay put. If it grows from 300 to 500 bytes, a later
    // 0000001000 becomes 0000001200.
    if (offset > begin) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%010lu", static_cast<unsigned long>(static_cast<long>(offset) + delta));
      for (int k = 0; k < 10; ++k) entry[k] = digits[k];
    }
  }
  std::size_t sx = startxref + 9;
  unsigned long where = 0;
  if (!ParseUint(pdf, &sx, &where)) return false;
  const std::size_t digits_end = sx;
  std::size_t digits_begin = digits_end;
  while (digits_begin > 0 && pdf[digits_begin - 1] >= '0' && pdf[digits_begin - 1] <= '9') --digits_begin;
  // The number near the end is changed before the object, so begin and end still hold for the
  // second replacement.
  pdf.replace(digits_begin, digits_end - digits_begin, std::to_string(static_cast<long>(where) + delta));
  pdf.replace(begin, end - begin, object);
  (void)first;
  return true;
}

}  // namespace

std::string WithIdentityTextMap(std::string pdf) {
  const std::string map = IdentityMap();
  std::set<unsigned long> done;
  for (std::size_t at = 0; (at = pdf.find("/ToUnicode", at)) != std::string::npos;) {
    at += 10;
    std::size_t p = at;
    unsigned long number = 0, generation = 0;
    if (!ParseUint(pdf, &p, &number) || !ParseUint(pdf, &p, &generation) || generation != 0) continue;
    // Fonts may share one map object; it is replaced once.
    if (!done.insert(number).second) continue;
    const std::string object = std::to_string(number) + " 0 obj\n<<\n/Length " + std::to_string(map.size()) +
                               "\n>>\nstream\n" + map + "endstream\nendobj";
    // Works on a copy, so a failure partway leaves pdf as it was.
    std::string patched = pdf;
    if (ReplaceObject(patched, number, object)) pdf = std::move(patched);
  }
  return pdf;
}

}  // namespace velt
