#include "runtime/platform/dos_error.h"

#include <cerrno>

namespace velt {

int DosErrorCode(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return 2;  // file not found
    case ENOTDIR:
      return 3;  // path not found
    case EMFILE:
    case ENFILE:
      return 4;  // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;  // access denied
    case EBADF:
      return 6;  // invalid handle
    case ENOMEM:
      return 8;  // insufficient memory
    case EXDEV:
      return 17;  // not the same device
    case EIO:
      return 29;  // write fault
    case EBUSY:
    case ETXTBSY:
      return 32;  // sharing violation
    case EAGAIN:
    case EDEADLK:
    case ENOLCK:
      return 33;  // lock violation
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return 39;  // disk full
    case EEXIST:
      return 80;  // file exists
    case EINVAL:
      return 87;  // invalid parameter
    case ENAMETOOLONG:
      return 206;  // file name too long
    default:
      return 31;  // general failure
  }
}

}  // namespace velt
