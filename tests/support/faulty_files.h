// A file layer that fails the operations a test chooses and passes every
// other one to the real layer: a disk that fills at the third write, a read
// error on the first read of a file, a sync that reports EIO. Put in place
// with fs::ScopedFileIo (runtime/platform/file_io.h). Safe to use from the
// threads the table engine starts (pack, index rewrites).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/platform/file_io.h"

namespace velt {

class FaultyFiles : public fs::FileIo {
 public:
  using Op = fs::FileOp;

  // The `nth` operation of `op` from now on (1-based) fails with `err`.
  void FailAt(Op op, int nth, int err) {
    std::lock_guard<std::mutex> lock(mu_);
    faults_.push_back({op, Count(op) + nth, err, -1});
  }
  // The `nth` write from now on writes its first `bytes` bytes only, and every
  // write after it fails with ENOSPC: the disk filled up.
  void DiskFullAt(int nth, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mu_);
    faults_.push_back({Op::kWrite, Count(Op::kWrite) + nth, ENOSPC, static_cast<long>(bytes)});
  }
  // Counts and faults only for files opened from now on whose path contains
  // `part` ("" = every file).
  void OnlyFiles(std::string part) {
    std::lock_guard<std::mutex> lock(mu_);
    only_ = std::move(part);
  }

  int count(Op op) const {
    std::lock_guard<std::mutex> lock(mu_);
    return Count(op);
  }
  int injected() const {
    std::lock_guard<std::mutex> lock(mu_);
    return injected_;
  }

  int Open(const char* path, int flags, int mode) override {
    bool watched;
    {
      std::lock_guard<std::mutex> lock(mu_);
      watched = only_.empty() || std::string(path).find(only_) != std::string::npos;
      if (int err = watched ? Next(Op::kOpen) : 0) return -err;
    }
    int fd = FileIo::Open(path, flags, mode);
    std::lock_guard<std::mutex> lock(mu_);
    if (fd >= 0) watched_[fd] = watched;
    return fd;
  }
  int64_t PRead(int fd, void* data, std::size_t n, int64_t offset) override {
    if (int err = Take(fd, Op::kRead)) return -err;
    return FileIo::PRead(fd, data, n, offset);
  }
  int64_t Read(int fd, void* data, std::size_t n) override {
    if (int err = Take(fd, Op::kRead)) return -err;
    return FileIo::Read(fd, data, n);
  }
  int64_t PWrite(int fd, const void* data, std::size_t n, int64_t offset) override {
    std::size_t part = n;
    if (int err = TakeWrite(fd, &part)) return -err;
    return FileIo::PWrite(fd, data, part, offset);
  }
  int64_t Write(int fd, const void* data, std::size_t n) override {
    std::size_t part = n;
    if (int err = TakeWrite(fd, &part)) return -err;
    return FileIo::Write(fd, data, part);
  }
  int DataSync(int fd) override {
    if (int err = Take(fd, Op::kSync)) return -err;
    return FileIo::DataSync(fd);
  }

 private:
  struct Fault {
    Op op;
    int at;
    int err;
    long short_bytes;  // >= 0: a short write, then a full disk
  };

  int Take(int fd, Op op) {
    std::lock_guard<std::mutex> lock(mu_);
    return Watched(fd) ? Next(op) : 0;
  }
  int TakeWrite(int fd, std::size_t* n) {
    std::lock_guard<std::mutex> lock(mu_);
    return Watched(fd) ? NextWrite(n) : 0;
  }
  int Count(Op op) const {
    auto it = counts_.find(op);
    return it == counts_.end() ? 0 : it->second;
  }
  // Descriptors opened before the layer was put in place are watched when
  // every file is.
  bool Watched(int fd) const {
    auto it = watched_.find(fd);
    return it == watched_.end() ? only_.empty() : it->second;
  }
  int Next(Op op) {
    const int n = ++counts_[op];
    for (const Fault& f : faults_)
      if (f.op == op && f.at == n) return Injected(f.err);
    return 0;
  }
  int NextWrite(std::size_t* n) {
    const int at = ++counts_[Op::kWrite];
    if (full_) return Injected(ENOSPC);
    for (const Fault& f : faults_) {
      if (f.op != Op::kWrite || f.at != at) continue;
      if (f.short_bytes < 0) return Injected(f.err);
      full_ = true;
      ++injected_;
      *n = std::min(*n, static_cast<std::size_t>(f.short_bytes));
      return *n == 0 ? ENOSPC : 0;
    }
    return 0;
  }
  int Injected(int err) {
    ++injected_;
    return err;
  }

  mutable std::mutex mu_;
  std::vector<Fault> faults_;
  std::map<Op, int> counts_;
  std::map<int, bool> watched_;
  std::string only_;
  bool full_ = false;
  int injected_ = 0;
};

}  // namespace velt
