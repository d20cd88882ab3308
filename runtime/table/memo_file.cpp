/*
 * Reads and writes the texts of a memo file through one descriptor, which an open sets and a close
 * resets to -1. A caller keeps the block number that a write hands back and passes it in again to
 * read or replace the text. Blocks are never put on a free list: a text that outgrows its place is
 * appended, and its old blocks stay behind. Errors of an open file go through one helper that adds
 * the path.
 */
#include "runtime/table/memo_file.h"
#include "runtime/platform/dos_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/platform/file_io.h"
#include "runtime/platform/file_system.h"
#include "runtime/table/table_messages.h"

namespace velt {
namespace {

constexpr char kEnd = 0x1A;
// Sanity bound: a memo longer than this is a damaged chain, not a text.
constexpr std::size_t kMaxMemo = 64u << 20;

}  // namespace

MemoFile::~MemoFile() { Close(); }

// With err 0 the message stands alone, without system text: the form for faults found in the
// content or state, not reported by the system.
Status MemoFile::Fail(int gen_code, const std::string& what, int err) const {
  std::string d = what;
  if (err) d += std::string(": ") + SystemErrorText(err);
  return Status::Error(gen_code, d, path_, "memo", DosErrorCode(err));
}

// Each step runs only while rc is 0, so the first error is the one reported and a header that was
// not fully written is never committed.
Status MemoFile::CreateEmpty(const std::string& path) {
  fs::AtomicFile f;
  int rc = f.Create(path);
  char block[kMemoBlock] = {};
  block[0] = 1;      // next free block
  block[16] = 0x03;  // dBASE III memo
  if (rc == 0) rc = f.Write(block, sizeof block);
  if (rc == 0) rc = f.Commit();
  if (rc)
    return Status::Error(gen::kCreate, std::string(table_msg::kCreate) + SystemErrorText(rc), path,
                         "create", DosErrorCode(rc));
  return Status::Ok();
}

Status MemoFile::Open(const std::string& path, bool read_only) {
  Close();
  path_ = path;
  read_only_ = read_only;
  fd_ = fs::OpenFd(path.c_str(), read_only ? O_RDONLY : O_RDWR);
  if (fd_ < 0) return Fail(gen::kOpen, std::string(table_msg::kMemoOpen), errno);
  return Status::Ok();
}

void MemoFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Status MemoFile::Read(uint32_t block, std::string* text) {
  text->clear();
  if (block == 0) return Status::Ok();
  if (fd_ < 0) return Fail(gen::kRead, std::string(table_msg::kMemoMissing));
  struct stat st;
  if (::fstat(fd_, &st) != 0) return Fail(gen::kRead, std::string(table_msg::kRead), errno);
  // Widened before multiplying: block 8388608 starts at 4 GiB, which 32 bits cannot hold.
  int64_t off = static_cast<int64_t>(block) * kMemoBlock;
  if (off >= st.st_size)
    return Fail(gen::kCorruption,
                std::string(table_msg::kMemoBlock) + std::to_string(block) + std::string(table_msg::kMemoPastEnd));
  char buf[4096];
  while (true) {
    int64_t got = fs::PReadFull(fd_, buf, sizeof buf, off);
    if (got < 0) return Fail(gen::kRead, std::string(table_msg::kRead), static_cast<int>(-got));
    if (got == 0) break;  // no terminator before the end: the text runs to it
    const void* end = std::memchr(buf, kEnd, static_cast<std::size_t>(got));
    if (end) {
      text->append(buf, static_cast<const char*>(end) - buf);
      break;
    }
    text->append(buf, static_cast<std::size_t>(got));
    // Checked after each chunk, so a chain without a terminator stops at most one buffer past the
    // limit.
    if (text->size() > kMaxMemo) return Fail(gen::kCorruption, std::string(table_msg::kMemoNoEnd));
    off += got;
  }
  return Status::Ok();
}

Status MemoFile::Write(const std::string& text, uint32_t old_block, uint32_t* block) {
  if (fd_ < 0) return Fail(gen::kWrite, std::string(table_msg::kMemoMissing));
  if (read_only_) return Fail(gen::kReadOnly, std::string(table_msg::kMemoReadOnly));
  if (text.empty()) {
    *block = 0;
    return Status::Ok();
  }
  std::string data = text;
  data.push_back(kEnd);
  data.push_back(kEnd);
  // Rounds up with both end bytes counted: 510 characters make 512 bytes and take one block, 511
  // take two.
  std::size_t blocks_needed = (data.size() + kMemoBlock - 1) / kMemoBlock;
  char head[kMemoBlock];
  int64_t got = fs::PReadFull(fd_, head, sizeof head, 0);
  if (got < 4) return Fail(gen::kCorruption, std::string(table_msg::kMemoBadHeader));
  uint32_t next = static_cast<unsigned char>(head[0]) | (static_cast<unsigned char>(head[1]) << 8) |
                  (static_cast<unsigned char>(head[2]) << 16) |
                  (static_cast<uint32_t>(static_cast<unsigned char>(head[3])) << 24);
  struct stat st;
  if (::fstat(fd_, &st) != 0) return Fail(gen::kRead, std::string(table_msg::kRead), errno);
  // A partly filled last block counts as used: 1300 bytes are 3 blocks, so new text starts at
  // block 3 or later.
  uint32_t file_blocks = static_cast<uint32_t>((st.st_size + kMemoBlock - 1) / kMemoBlock);
  if (next < file_blocks) next = file_blocks;  // never hand out blocks that hold data
  if (next == 0) next = 1;
  uint32_t target = next;
  // The room of the old memo is judged by its present text, not by what it once held: cut from
  // 1000 characters to 100, it counts as one block, and 600 characters then go to the end. An old
  // memo that cannot be read is left alone and the text appended.
  if (old_block != 0 && old_block < next) {
    std::string old;
    if (Read(old_block, &old).ok() &&
        (old.size() + 2 + kMemoBlock - 1) / kMemoBlock >= blocks_needed)
      target = old_block;
  }
  data.resize(blocks_needed * kMemoBlock, '\0');
  int rc = fs::PWriteAll(fd_, data.data(), data.size(), static_cast<int64_t>(target) * kMemoBlock);
  if (rc) return Fail(gen::kWrite, std::string(table_msg::kWrite), rc);
  // The header moves on only after the text is written. If this step fails, the next write still
  // skips the new blocks, because it also goes by the file size.
  if (target == next) {
    uint32_t nn = next + static_cast<uint32_t>(blocks_needed);
    char b[4] = {static_cast<char>(nn & 0xFF), static_cast<char>((nn >> 8) & 0xFF),
                 static_cast<char>((nn >> 16) & 0xFF), static_cast<char>(nn >> 24)};
    rc = fs::PWriteAll(fd_, b, 4, 0);
    if (rc) return Fail(gen::kWrite, std::string(table_msg::kWrite), rc);
  }
  *block = target;
  return Status::Ok();
}

Status MemoFile::Sync() {
  if (fd_ >= 0 && !read_only_)
    if (int e = fs::DataSync(fd_)) return Fail(gen::kWrite, std::string(table_msg::kWrite), e);
  return Status::Ok();
}

}  // namespace velt
