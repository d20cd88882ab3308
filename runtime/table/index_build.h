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
};

// The key type and length come from the key of record 1 (of the blank
// record when the table is empty); a later key of another type is
// gen::kDataType and nothing is written.
Status BuildIndexFile(const IndexBuildInput& in);

// Writes (without committing) a copy of `old` in which record r becomes
// new_numbers[r] and records mapped to 0 are left out.
Status RewriteIndex(NtxIndex& old, const std::vector<uint32_t>& new_numbers,
                    std::unique_ptr<NtxBuilder>* out);
// An empty index with the same key, not committed.
Status EmptyIndexLike(const NtxIndex& old, std::unique_ptr<NtxBuilder>* out);

// Sorts fixed-size entries (memcmp order) of `arena`, using several threads
// for big inputs. Returns the order as entry numbers.
std::vector<uint32_t> SortEntries(const std::vector<uint8_t>& arena, int entry_size);

}  // namespace velt
