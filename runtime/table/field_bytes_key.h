// An index key that is the bytes of numeric fields side by side: what
// str(N1)+str(N2)+... gives when every field holds exactly the text str()
// prints for its number. The table builds such a key straight from the
// record; a record where any field is spelt otherwise (leading zeros, "+",
// "-0", stars, blanks, other decimals) takes the general key.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace velt {

struct FieldBytesKey {
  std::vector<int> fields;  // field indexes, left to right; empty: no such key
  // Asked before each use: false (the key's functions redefined, fast paths
  // off) leaves the key to the general evaluation.
  std::function<bool()> usable;
  // The fields the key reads, when it reads nothing else (a field alone or
  // the str() chain above); empty: not known. A record whose bytes in these
  // fields are unchanged keeps its entry. For a str() chain this holds only
  // while `usable` says so.
  std::vector<int> reads;
};

// True when `raw` (a numeric field's bytes, with `decimals`) is exactly what
// str() prints for the number it holds, at the field's own width.
bool StrOfRawIsRaw(std::string_view raw, int decimals);

}  // namespace velt
