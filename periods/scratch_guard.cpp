/*
 * Takes a one-byte write lock on a file created if absent, and keeps the descriptor only when the
 * lock was won, releasing both on destruction.
 */
#include "periods/scratch_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include "runtime/platform/file_lock.h"

namespace velt {

ScratchGuard::ScratchGuard(const std::string& lock_path) {
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (TryLock(fd, LockKind::kWrite, 0, 1) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

ScratchGuard::~ScratchGuard() {
  if (fd_ >= 0) {
    UnlockRange(fd_, 0, 1);
    ::close(fd_);
  }
}

}  // namespace velt
