// Building an index file from a table: the key of every record (deleted ones
// included, no filter), sorted as (key, record number) and written bottom-up
// into a temporary file that replaces the target. Also the rewrite of an
// index after pack, which needs no key evaluation: record numbers only move
// down, so the old order with renumbered records is still sorted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/table/dbf_file.h"
#include "runtime/table/ntx_index.h"

namespace velt {

struct IndexBuildInput {
  DbfFile& dbf;
  // The area's current record: the key callable reads the record from here,
  // so the build loads each record into it in turn.
  std::vector<char>& rec;
  uint32_t& recno;
  bool& eof;
  const KeyFn& key;
  const std::string& key_text;
  const std::string& path;
  // The table state the build reads (recorded in the new file).
  TableStamp source = {};
};

// The key type and length come from the key of record 1 (of the blank
// record when the table is empty); a later key of another type is
// gen::kDataType and nothing is written. Memory does not grow with the
// table: past IndexRunBytes() of entries the keys are sorted in runs kept in
// an unnamed file beside the index and merged from there into the same file
// a sort in memory would give.
Status BuildIndexFile(const IndexBuildInput& in);

// Entries (with their sort items) sorted in memory at a time; 0 restores the
// default of 8 MB. Smaller values are for tests of the merge.
void SetIndexRunBytes(std::size_t bytes);
std::size_t IndexRunBytes();

// The record numbers after pack: a bit per record (set = removed) and the
// count of removed records before each 64-record word. Small enough to stay
// in the processor cache while an index in key order looks it up at random.
class Renumbering {
 public:
  explicit Renumbering(uint32_t count) : bits_(count / 64 + 1, 0), before_(count / 64 + 2, 0) {}
  void Remove(uint32_t recno) { bits_[recno / 64] |= uint64_t{1} << (recno % 64); }
  // Call once after the last Remove.
  void Seal() {
    for (std::size_t w = 0; w < bits_.size(); ++w)
      before_[w + 1] = before_[w] + static_cast<uint32_t>(__builtin_popcountll(bits_[w]));
  }
  // New number of `recno`, 0 when it is removed or out of range.
  uint32_t Map(uint32_t recno) const {
    std::size_t w = recno / 64;
    if (w >= bits_.size()) return 0;
    uint64_t bit = uint64_t{1} << (recno % 64);
    if (bits_[w] & bit) return 0;
    return recno - before_[w] - static_cast<uint32_t>(__builtin_popcountll(bits_[w] & (bit - 1)));
  }

 private:
  std::vector<uint64_t> bits_;
  std::vector<uint32_t> before_;
};

// Writes (without committing) a copy of `old` in which each record gets its
// number after pack and removed records are left out.
Status RewriteIndex(NtxIndex& old, const Renumbering& numbers, std::unique_ptr<NtxBuilder>* out);
// An empty index with the same key, not committed.
Status EmptyIndexLike(const NtxIndex& old, std::unique_ptr<NtxBuilder>* out);

// Sorts fixed-size entries (memcmp order) of `arena`, using several threads
// for big inputs. Returns the order as entry numbers.
std::vector<uint32_t> SortEntries(const std::vector<uint8_t>& arena, int entry_size);

}  // namespace velt
