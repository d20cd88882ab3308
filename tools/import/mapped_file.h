// A file read in place through a read-only mapping: its pages are the page
// cache's, so a file of any size costs the import no memory of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velt::tools {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // 0, or the errno of the failure.
  int Open(const std::string& path);
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace velt::tools
