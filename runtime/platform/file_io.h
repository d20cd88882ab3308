// The seam under every byte the table engine reads or writes: opening a
// file, reading and writing at an offset or at the end, forcing it to disk,
// closing it. The process uses the POSIX layer; a test puts another in its
// place for a while (a layer that fails the third write with ENOSPC, say), so
// that disk-full, short writes and read errors reach the code at the
// operation the test chooses, with no child process and no resource limit.
//
//   FaultyFiles faults;                 // tests/support/faulty_files.h
//   faults.FailAt(FileOp::kWrite, 1, ENOSPC);
//   fs::ScopedFileIo use(faults);
//   EXPECT_EQ(area.Commit().info().gen_code, gen::kWrite);
//
// Results follow one rule: a count or 0 on success, -errno on failure.
// The descriptors are real ones (the callers map and examine them), so a
// replacement wraps this layer rather than stands in for the disk; memory-
// mapped access and closing do not pass through here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt::fs {

enum class FileOp { kOpen, kRead, kWrite, kSync };

class FileIo {
 public:
  virtual ~FileIo() = default;
  virtual int Open(const char* path, int flags, int mode);  // fd, or -errno
  virtual int64_t PRead(int fd, void* data, std::size_t n, int64_t offset);
  virtual int64_t PWrite(int fd, const void* data, std::size_t n, int64_t offset);
  virtual int64_t Read(int fd, void* data, std::size_t n);         // at the file position
  virtual int64_t Write(int fd, const void* data, std::size_t n);  // at the file position
  virtual int DataSync(int fd);
};

// The layer in use (the POSIX one unless a test replaced it).
FileIo& Io();

// Puts `io` in place for the scope's life; the previous layer comes back.
// Not for use while other threads do file work.
class ScopedFileIo {
 public:
  explicit ScopedFileIo(FileIo& io);
  ~ScopedFileIo();
  ScopedFileIo(const ScopedFileIo&) = delete;
  ScopedFileIo& operator=(const ScopedFileIo&) = delete;

 private:
  FileIo* saved_;
};

// POSIX-shaped wrappers over Io() for the callers: -1 with errno set on failure.
int OpenFd(const char* path, int flags, int mode = 0666);
// fdatasync through Io(): 0 or the errno.
int DataSync(int fd);

}  // namespace velt::fs
