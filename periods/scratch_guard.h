// Two copies of the program in one working directory share the scratch
// tables "temp.dbf" and "temp.ntx". Whoever builds them holds an exclusive
// lock on "temp.lck" beside them for as long as it uses them; the other copy
// is told to wait instead of overwriting them under its feet. The lock file
// is removed when the guard lets go.
#pragma once

#include <string>

namespace velt {

class ScratchGuard {
 public:
  explicit ScratchGuard(const std::string& lock_path);  // tries once, never waits
  ~ScratchGuard();
  ScratchGuard(const ScratchGuard&) = delete;
  ScratchGuard& operator=(const ScratchGuard&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace velt
