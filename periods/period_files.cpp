#include "periods/period_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "periods/switch_probe.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_io.h"
#include "runtime/platform/file_system.h"
#include "ui/dialogs/dialogs.h"

namespace velt {
namespace {

constexpr std::string_view kScratchPrefix = ".new.";
constexpr std::string_view kKeptPrefix = "replaced.";
constexpr std::string_view kBuildingMark = ".building";

// Plain files only: no directories and no dot files (the temporaries of an
// interrupted copy among them).
std::vector<std::string> OrdinaryFiles(const std::string& dir) {
  std::vector<std::string> out;
  for (std::string& name : fs::FindFiles(dir, "*")) {
    if (name.empty() || name[0] == '.') continue;
    struct stat st;
    if (::stat(fs::JoinPath(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out.push_back(std::move(name));
  }
  return out;
}

std::string Countdown(std::size_t left) {
  std::string n = left > 9999 ? std::string("****") : std::to_string(left);
  return std::string("Копиpую -"_cp) + std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + n;
}

int SwapNames(const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return 0;
  return errno;
#else
  (void)a;
  (void)b;
  return EINVAL;
#endif
}

int SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return errno;
  int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}

// Copies `src` to `dst` through a dot-named temporary renamed into place,
// keeping the file's time (an index copied with its table still agrees
// with it) and the mode of a file it replaces. Nothing is forced to disk
// here: every copy lies in a scratch directory marked as being built,
// which CommitScratch flushes whole before the mark goes, and which is
// removed unread after a crash before that. One flush per file, after
// the carry-over has rewritten it, instead of one for the copy and one
// for the change.
int CopyIntoScratch(const std::string& src, const std::string& dst) {
  const int in = fs::OpenFd(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const std::string temp = fs::JoinPath(fs::DirName(dst), "." + fs::BaseName(dst) + ".copy");
  const int out = fs::OpenFd(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    const int rc = errno;
    ::close(in);
    return rc;
  }
  int rc = 0;
  std::vector<char> buf(1 << 20);
  while (rc == 0) {
    const int64_t r = fs::Io().Read(in, buf.data(), buf.size());
    if (r <= 0) {
      rc = static_cast<int>(-r);
      break;
    }
    for (int64_t done = 0; rc == 0 && done < r;) {
      const int64_t w = fs::Io().Write(out, buf.data() + done, static_cast<std::size_t>(r - done));
      if (w < 0) rc = static_cast<int>(-w);
      else if (w == 0) rc = EIO;
      else done += w;
    }
  }
  struct stat st;
  if (rc == 0 && ::stat(dst.c_str(), &st) == 0) ::fchmod(out, st.st_mode & 07777);
  if (rc == 0 && ::fstat(in, &st) == 0) {
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  ::close(in);
  if (::close(out) != 0 && rc == 0) rc = errno;
  if (rc == 0 && ::rename(temp.c_str(), dst.c_str()) != 0) rc = errno;
  if (rc != 0) ::unlink(temp.c_str());
  return rc;
}

}  // namespace

std::string ScratchDirFor(const std::string& cur_path, const std::string& period) {
  return cur_path + "/" + std::string(kScratchPrefix) + period;
}

std::string KeptDirFor(const std::string& cur_path, const std::string& period) {
  std::string base = cur_path + "/" + std::string(kKeptPrefix) + period;
  if (!fs::Exists(base)) return base;
  for (int n = 2;; ++n) {
    std::string name = base + "." + std::to_string(n);
    if (!fs::Exists(name)) return name;
  }
}

DirResult CopyPeriodFiles(Context& ctx, const std::string& src, const std::string& dst,
                          const std::vector<std::string>& skip) {
  std::vector<std::string> files;
  for (std::string& name : OrdinaryFiles(src)) {
    bool skipped = false;
    for (const std::string& s : skip) skipped = skipped || fs::NamesEqual(s, name);
    if (!skipped) files.push_back(std::move(name));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    MSGWRITE(ctx, Countdown(files.size() - i));
    const std::string from = fs::JoinPath(src, files[i]);
    const std::string to = fs::JoinPath(dst, files[i]);
    if (int rc = ProbeAt(ctx, "copy")) return {rc, to};
    if (int rc = CopyIntoScratch(from, to)) return {rc, to};
  }
  return {};
}

DirResult RemoveTree(const std::string& dir) {
  // A symbolic link is removed as the link: what it points at may lie
  // anywhere and is never ours to delete.
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return errno == ENOENT ? DirResult{} : DirResult{errno, dir};
  if (!S_ISDIR(st.st_mode)) return {::unlink(dir.c_str()) == 0 ? 0 : errno, dir};
  DIR* d = ::opendir(dir.c_str());
  if (!d) return {errno, dir};
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  for (const std::string& name : names)
    if (DirResult r = RemoveTree(fs::JoinPath(dir, name)); !r.ok()) return r;
  return {fs::RemoveDir(dir), dir};
}

DirResult StartScratch(const std::string& scratch) {
  if (DirResult r = RemoveTree(scratch); !r.ok()) return r;
  if (int rc = fs::MakeDir(scratch)) return {rc, scratch};
  const std::string mark = fs::JoinPath(scratch, std::string(kBuildingMark));
  int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return {errno, mark};
  ::close(fd);
  return {fs::SyncDirOf(mark), scratch};
}

DirResult CommitScratch(Context& ctx, const std::string& scratch, const std::string& target,
                        const std::string& cur_path, const std::string& period,
                        std::string* kept) {
  kept->clear();
  // Every file of the new month on disk before its name can be seen.
  for (const std::string& name : OrdinaryFiles(scratch))
    if (int rc = SyncFile(fs::JoinPath(scratch, name))) return {rc, fs::JoinPath(scratch, name)};
  const std::string mark = fs::JoinPath(scratch, std::string(kBuildingMark));
  if (int rc = ProbeAt(ctx, "commit")) return {rc, scratch};
  if (int rc = fs::EraseFile(mark)) return {rc, mark};
  if (int rc = SyncFile(scratch)) return {rc, scratch};

  if (!fs::Exists(target)) {
    if (int rc = fs::RenameFile(scratch, target)) return {rc, target};
    return {fs::SyncDirOf(target), target};
  }
  // The month being replaced leaves by the same step that brings the new one,
  // so the name of the month never stands empty; the old files then sit under
  // the scratch name until they are given their kept name.
  if (int rc = SwapNames(scratch, target)) {
    if (rc != EINVAL && rc != ENOSYS) return {rc, target};
    // No atomic exchange on this file system: two renames.
    std::string keep = KeptDirFor(cur_path, period);
    if (int rc2 = fs::RenameFile(target, keep)) return {rc2, target};
    if (int rc2 = fs::RenameFile(scratch, target)) {
      fs::RenameFile(keep, target);
      return {rc2, target};
    }
    *kept = keep;
    return {fs::SyncDirOf(target), target};
  }
  fs::SyncDirOf(target);
  if (int rc = ProbeAt(ctx, "swapped")) return {rc, target};
  std::string keep = KeptDirFor(cur_path, period);
  // The new month is in place already: a failure here only leaves the old
  // files under the scratch name, where the next change keeps them.
  if (fs::RenameFile(scratch, keep) == 0) {
    *kept = keep;
    fs::SyncDirOf(keep);
  }
  ProbeAt(ctx, "kept");
  return {};
}

namespace {

// ".new.YYYY.MM" exactly: the name ScratchDirFor gives.
bool IsScratchName(const std::string& name) {
  if (name.size() != kScratchPrefix.size() + 7 || name.rfind(kScratchPrefix, 0) != 0) return false;
  const std::string p = name.substr(kScratchPrefix.size());
  for (std::size_t i = 0; i < p.size(); ++i)
    if (i == 4 ? p[i] != '.' : (p[i] < '0' || p[i] > '9')) return false;
  return true;
}

}  // namespace

void RecoverScratchDirs(const std::string& cur_path) {
  const std::string dir = cur_path.empty() ? std::string("/") : cur_path;
  for (const std::string& name : fs::FindFiles(dir, "*", /*with_dirs=*/true)) {
    if (!IsScratchName(name)) continue;
    const std::string path = fs::JoinPath(dir, name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // no link
    if (fs::Exists(fs::JoinPath(path, std::string(kBuildingMark)))) {
      RemoveTree(path);
    } else {
      const std::string period = name.substr(kScratchPrefix.size());
      fs::RenameFile(path, KeptDirFor(cur_path, period));
    }
  }
}

void RecoverInterruptedWork(Context& ctx) {
  const Value* cur = ctx.vars().Find("CUR_PATH");
  const Value* bal = ctx.vars().Find("BAL_PATH");
  const std::string work = cur && cur->is_char() ? cur->str() : std::string();
  RecoverScratchDirs(work);
  fs::RemoveLeftoverTemps(work.empty() ? std::string("/") : work);
  if (bal && bal->is_char() && !bal->str().empty()) fs::RemoveLeftoverTemps(bal->str());
}

}  // namespace velt
