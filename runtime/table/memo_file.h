// The dBASE III memo file (.dbt) of a table: 512-byte blocks, block 0 holds
// the next free block number, a text starts at a block boundary and ends with
// 0x1A 0x1A (a lone 0x1A also ends it). See docs/formats/dbt.md.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/value/error_info.h"

namespace velt {

inline constexpr int kMemoBlock = 512;

class MemoFile {
 public:
  MemoFile() = default;
  ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  // Writes an empty memo file (header block only), replacing any old one.
  static Status CreateEmpty(const std::string& path);

  Status Open(const std::string& path, bool read_only);
  void Close();
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // Text of the memo starting at `block` (0 = no memo: empty text). A block
  // outside the file is gen::kCorruption.
  Status Read(uint32_t block, std::string* text);
  // Stores `text`: in place when it fits in the blocks of the memo at
  // `old_block`, else in new blocks at the end. *block gets the block number
  // (0 for an empty text).
  Status Write(const std::string& text, uint32_t old_block, uint32_t* block);
  Status Sync();

 private:
  Status Fail(int gen_code, const std::string& what, int err = 0) const;
  int fd_ = -1;
  bool read_only_ = false;
  std::string path_;
};

}  // namespace velt
