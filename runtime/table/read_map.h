// A read-only shared mapping of a file for lookups without a system call.
//
// Another program may cut the file short while it is mapped; a read past the
// new end would then stop the process (SIGBUS). Every live mapping is
// registered with a handler that, for a fault inside one of them, puts zero
// pages in place of that whole mapping and marks it lost. The reader then
// sees bytes that fail its own checks, finds lost() set, drops the mapping
// and reads the file as it is. Faults anywhere else go to the handler that
// was there before (or end the process as they would have).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velt {

class ReadMap {
 public:
  ReadMap() = default;
  ~ReadMap() { Unmap(); }
  ReadMap(const ReadMap&) = delete;
  ReadMap& operator=(const ReadMap&) = delete;

  // Maps the first `len` bytes of `fd`; false (nothing mapped) when the
  // system refuses or too many mappings are live.
  bool Map(int fd, std::size_t len);
  void Unmap();
  bool mapped() const { return data_ != nullptr; }
  const uint8_t* data() const { return data_; }
  std::size_t size() const { return len_; }
  // The file was cut short under the mapping; what it shows is zeros now.
  bool lost() const;

 private:
  const uint8_t* data_ = nullptr;
  std::size_t len_ = 0;
  int slot_ = -1;
};

}  // namespace velt
