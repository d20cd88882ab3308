#include "periods/scratch_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/platform/file_lock.h"

namespace velt {
namespace {

// The lock is held on the file the name stands for now: a holder that has
// just removed it may have left us locking a file nobody else can find.
bool StillNamed(int fd, const std::string& path) {
  struct stat by_fd{}, by_name{};
  return ::fstat(fd, &by_fd) == 0 && ::stat(path.c_str(), &by_name) == 0 &&
         by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
}

}  // namespace

ScratchGuard::ScratchGuard(const std::string& lock_path) : path_(lock_path) {
  // A few tries cover a holder removing the file between our open and lock.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (TryLock(fd, LockKind::kWrite, 0, 1) != 0) {
      ::close(fd);
      return;
    }
    if (StillNamed(fd, lock_path)) {
      fd_ = fd;
      return;
    }
    UnlockRange(fd, 0, 1);
    ::close(fd);
  }
}

ScratchGuard::~ScratchGuard() {
  if (fd_ >= 0) {
    // Removed while still held, so that no other copy locks it in between;
    // the working directory keeps no trace of the report.
    ::unlink(path_.c_str());
    UnlockRange(fd_, 0, 1);
    ::close(fd_);
  }
}

}  // namespace velt
