/*
 * Takes and drops byte-range locks through one fcntl helper that never waits.
 */
#include "runtime/platform/file_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace velt {
namespace {

int SetLock(int fd, short type, uint64_t start, uint64_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  // To fcntl, a length of 0 means everything from start onwards.
  fl.l_len = static_cast<off_t>(len);
#ifdef F_OFD_SETLK
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  // EINVAL is taken to mean that the kernel lacks this command; other errors, conflicts included,
  // go straight to the caller.
  if (errno != EINVAL) return errno;
  fl.l_pid = 0;
#endif
  // Kernels without descriptor locks: process locks are the best there is.
  return fcntl(fd, F_SETLK, &fl) == 0 ? 0 : errno;
}

}  // namespace

int TryLock(int fd, LockKind kind, uint64_t start, uint64_t len) {
  return SetLock(fd, kind == LockKind::kWrite ? F_WRLCK : F_RDLCK, start, len);
}

void UnlockRange(int fd, uint64_t start, uint64_t len) { SetLock(fd, F_UNLCK, start, len); }

bool IsLockConflict(int err) { return err == EAGAIN || err == EACCES; }

}  // namespace velt
