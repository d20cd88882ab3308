/*
 * Copies the tables an export needs into a fresh directory under /tmp and removes it when the
 * Snapshot is destroyed. TakeWork creates the directory and remembers the source; TakePeriod
 * builds on both, so it has to run second. Either one goes through CopyDir, which filters the
 * names and stops at the first file that cannot be copied, leaving the partial copy to the
 * destructor.
 */
#include "tools/export/snapshot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "runtime/platform/file_io.h"
#include "tools/export/sheet_writer.h"
#include "runtime/platform/file_lock.h"
#include "runtime/platform/file_system.h"

namespace velt::exporter {

namespace {

// Copies one file read-only; a shared lock is taken when no one holds the
// file exclusively, so that no writer starts in the middle of the copy.
int CopyShared(const std::string& from, const std::string& to) {
  int in = fs::OpenFd(from.c_str(), O_RDONLY);
  if (in < 0) return errno;
  TryLock(in, LockKind::kRead, 0, kLockOpenLen);  // held by the program: read as it stands
  int out = fs::OpenFd(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  int rc = out < 0 ? errno : 0;
  char buf[1 << 16];
  for (int64_t at = 0; rc == 0;) {
    // A negative count is an errno with its sign turned, and 0 is the end of the file, so an empty
    // file gives an empty copy and rc 0.
    int64_t n = fs::PReadFull(in, buf, sizeof buf, at);
    if (n < 0) rc = static_cast<int>(-n);
    if (n <= 0) break;
    rc = fs::PWriteAll(out, buf, static_cast<std::size_t>(n), at);
    at += n;
  }
  ::close(in);
  if (out >= 0) ::close(out);
  return rc;
}

bool Wanted(const std::string& name, bool period) {
  auto ext = [&](const char* e) {
    return name.size() > 4 && fs::NamesEqual(name.substr(name.size() - 4), e);
  };
  // In a period directory the index files alone are refused, so dictionaries such as taxgroup.dic
  // come along.
  if (period) return !ext(".ntx");
  return ext(".vlt") || ext(".dbt");
}

bool CopyDir(const std::string& from, const std::string& to, bool period, std::string* error) {
  for (const std::string& name : fs::FindFiles(from, "*")) {
    if (!Wanted(name, period) || fs::IsAtomicTemp(name)) continue;
    if (int rc = CopyShared(fs::JoinPath(from, name), fs::JoinPath(to, name))) {
      *error = fs::JoinPath(from, name) + ": " + SystemText(rc);
      return false;
    }
  }
  return true;
}

}  // namespace

Snapshot::~Snapshot() {
  if (dir_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

bool Snapshot::TakeWork(const std::string& work, std::string* error) {
  char tmpl[] = "/tmp/velt_export_XXXXXX";
  if (!mkdtemp(tmpl)) {
    *error = std::string("не удалось создать временный каталог для копии таблиц; проверьте TMPDIR и место на диске: ") + SystemText(errno);
    return false;
  }
  // Set before anything is copied, so that the destructor clears away a copy that fails halfway.
  dir_ = tmpl;
  source_ = work;
  return CopyDir(work, dir_, false, error);
}

bool Snapshot::TakePeriod(const std::string& period, std::string* error) {
  period_ = period;
  if (int rc = fs::MakeDir(this->period())) {
    *error = this->period() + ": " + SystemText(rc);
    return false;
  }
  return CopyDir(fs::JoinPath(source_, period), this->period(), true, error);
}

}  // namespace velt::exporter
