/*
 * Sends file operations through one replaceable object. Io() picks the installed layer, or the
 * shared POSIX one when the pointer is null, and the wrappers at the end turn its negative errno
 * results into the forms their callers expect.
 */
#include "runtime/platform/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace velt::fs {
namespace {

FileIo& Posix() {
  static FileIo posix;
  return posix;
}

std::atomic<FileIo*> current{nullptr};

// The POSIX call's result in the seam's form, retried on EINTR.
template <class Call>
int64_t Retry(Call call) {
  for (;;) {
    auto r = call();
    if (r >= 0) return static_cast<int64_t>(r);
    // A signal that interrupts the call before any transfer is not an error, so the call is
    // repeated; a short count is returned as it is.
    if (errno != EINTR) return -errno;
  }
}

}  // namespace

int FileIo::Open(const char* path, int flags, int mode) {
  return static_cast<int>(Retry([&] { return ::open(path, flags, mode); }));
}
int64_t FileIo::PRead(int fd, void* data, std::size_t n, int64_t offset) {
  return Retry([&] { return ::pread(fd, data, n, offset); });
}
int64_t FileIo::PWrite(int fd, const void* data, std::size_t n, int64_t offset) {
  return Retry([&] { return ::pwrite(fd, data, n, offset); });
}
int64_t FileIo::Read(int fd, void* data, std::size_t n) {
  return Retry([&] { return ::read(fd, data, n); });
}
int64_t FileIo::Write(int fd, const void* data, std::size_t n) {
  return Retry([&] { return ::write(fd, data, n); });
}
int FileIo::DataSync(int fd) { return ::fdatasync(fd) == 0 ? 0 : -errno; }

FileIo& Io() {
  FileIo* io = current.load(std::memory_order_acquire);
  return io != nullptr ? *io : Posix();
}

// The exchange hands back the previous layer, so nested scopes restore correctly if they end in
// reverse order.
ScopedFileIo::ScopedFileIo(FileIo& io) : saved_(current.exchange(&io)) {}
ScopedFileIo::~ScopedFileIo() { current.store(saved_); }

int OpenFd(const char* path, int flags, int mode) {
  int fd = Io().Open(path, flags, mode);
  if (fd < 0) {
    errno = -fd;
    return -1;
  }
  return fd;
}

int DataSync(int fd) { return -Io().DataSync(fd); }

}  // namespace velt::fs
