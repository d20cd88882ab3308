/*
 * Maps a file read-only for the life of the object, with failures returned as errno values and the
 * mapping released by the destructor.
 */
#include "tools/import/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velt::tools {

MappedFile::~MappedFile() {
  if (data_) ::munmap(data_, size_);
}

int MappedFile::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int rc = 0;
  if (::fstat(fd, &st) != 0) rc = errno;
  else if (S_ISDIR(st.st_mode)) rc = EISDIR;
  // mmap rejects a zero length; an empty file succeeds with empty bytes().
  if (rc == 0 && st.st_size > 0) {
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      rc = errno;
    } else {
      data_ = p;
      size_ = static_cast<std::size_t>(st.st_size);
      ::madvise(data_, size_, MADV_SEQUENTIAL);
    }
  }
  ::close(fd);
  // The mapping outlives the closed descriptor.
  return rc;
}

}  // namespace velt::tools
