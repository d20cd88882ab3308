/*
 * Wraps POSIX file calls for a program whose file names ignore case, and replaces files
 * atomically. Names are compared byte by byte through Cp866Upper, which both the wildcard match
 * and the directory look-up use. AtomicFile goes through Create, Write and Commit: the data
 * collects in a locked temporary beside the target and is renamed over it once flushed, while
 * Abort discards it. The clean-up functions at the end recognise such temporaries by name and use
 * the lock to tell an abandoned one from one in use. Data reads and writes pass through Io(),
 * whose negative results become positive errno values, except in PReadFull, which returns them
 * unchanged.
 */
#include "runtime/platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/platform/cp866.h"
#include "runtime/platform/file_io.h"

namespace velt::fs {

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string DirName(const std::string& path) {
  auto p = path.rfind('/');
  if (p == std::string::npos) return ".";
  // The root is kept as "/" because cutting at position 0 would give an empty string, which
  // JoinPath treats as no directory at all.
  if (p == 0) return "/";
  return path.substr(0, p);
}

std::string BaseName(const std::string& path) {
  auto p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

bool HasDirectory(const std::string& name) { return name.find('/') != std::string::npos; }

bool NamesEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Cp866Upper(static_cast<unsigned char>(a[i])) !=
        Cp866Upper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool PatternMatch(const std::string& pattern, const std::string& name) {
  // Iterative glob with back-tracking to the last '*'.
  std::size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  auto up = [](char c) { return Cp866Upper(static_cast<unsigned char>(c)); };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || up(pattern[p]) == up(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      // A mismatch lets the last '*' swallow one more character and retries from there. With
      // "*.dbf" and "a.b.dbf", the first dot matches, "d" fails against "b", and the scan restarts
      // one character later until the second dot fits. Earlier stars need no retry.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // DOS treats "*.*" as every name, including names without a dot.
  if (p + 2 == pattern.size() && pattern.compare(p, 2, ".*") == 0) return true;
  return p == pattern.size();
}

std::optional<std::string> ResolveCaseInsensitive(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return path;
  std::string dir = DirName(path), base = BaseName(path);
  if (base.empty()) return std::nullopt;
  std::string real_dir = dir;
  if (::stat(dir.c_str(), &st) != 0) {
    // The recursion shortens the path by one component each time and ends at the latest at "/" or
    // ".", which stat finds.
    auto d = ResolveCaseInsensitive(dir);  // directories are DOS names too
    if (!d) return std::nullopt;
    real_dir = *d;
  }
  DIR* d = ::opendir(real_dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    if (NamesEqual(e->d_name, base)) {
      // A bare name comes back bare, without the "./" that joining it to DirName's "." would add.
      found = HasDirectory(path) ? JoinPath(real_dir, e->d_name) : std::string(e->d_name);
      break;
    }
  }
  ::closedir(d);
  return found;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

int MakeDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }
int RemoveDir(const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 0 : errno; }
int EraseFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }
int RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PWriteAll(int fd, const void* data, std::size_t n, int64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    int64_t w = Io().PWrite(fd, p, n, offset);
    if (w < 0) return static_cast<int>(-w);
    // A write that makes no progress is turned into an error, since retrying it could loop
    // forever.
    if (w == 0) return EIO;
    p += w;
    n -= static_cast<std::size_t>(w);
    offset += w;
  }
  return 0;
}

int64_t PReadFull(int fd, void* data, std::size_t n, int64_t offset) {
  char* p = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < n) {
    int64_t r = Io().PRead(fd, p + got, n - got, offset + static_cast<int64_t>(got));
    // A short read is continued, so a count below n means the end of the file was reached. An
    // error discards the count of bytes already read, though they are in the buffer.
    if (r < 0) return r;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<int64_t>(got);
}

int SyncDirOf(const std::string& path) {
  int fd = ::open(DirName(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return errno;
  int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc == EINVAL ? 0 : rc;  // some file systems cannot sync directories
}

AtomicFile::~AtomicFile() { Abort(); }

int AtomicFile::Create(const std::string& target) {
  Abort();
  target_ = target;
  // The temporary must share the target's directory because rename cannot cross file systems. For
  // "data/X.DBF" the template is "data/.X.DBF.XXXXXX", the form IsAtomicTemp recognises.
  std::string templ = JoinPath(DirName(target), "." + BaseName(target) + ".XXXXXX");
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd_ < 0) return errno;
  temp_ = buf.data();
  ::flock(fd_, LOCK_EX | LOCK_NB);  // ours alone: mkostemp made it
  struct stat st;
  // Keep the permissions of the file being replaced; new files get the usual ones.
  mode_t mode = 0666;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so the next line puts it back. It has to be
    // applied by hand because fchmod ignores it: 0666 under a umask of 022 gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  ::fchmod(fd_, mode);
  return 0;
}

int AtomicFile::Write(const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    int64_t w = Io().Write(fd_, p, n);
    if (w < 0) return static_cast<int>(-w);
    if (w == 0) return EIO;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

void AtomicFile::StartWriteback() {
#ifdef SYNC_FILE_RANGE_WRITE
  // Offset 0 with length 0 means the whole file. This only starts the writing and guarantees
  // nothing about durability; Commit still has to sync.
  if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

int AtomicFile::Sync() {
  if (fd_ < 0) return EBADF;
  return DataSync(fd_);
}

int AtomicFile::Commit() {
  if (fd_ < 0) return EBADF;
  int rc = DataSync(fd_);
  // Some file systems report a failed write only at close, so its result counts too, but an
  // earlier sync error is kept. The rename happens only if both succeeded, leaving the old target
  // untouched otherwise.
  if (::close(fd_) != 0 && rc == 0) rc = errno;
  fd_ = -1;
  if (rc == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) rc = errno;
  if (rc != 0) {
    ::unlink(temp_.c_str());
    temp_.clear();
    return rc;
  }
  temp_.clear();
  // By now the new file is in place, so an error from here means that the rename may not survive a
  // crash, not that the target is unchanged.
  return SyncDirOf(target_);
}

void AtomicFile::Abort() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // A successful Commit leaves temp_ empty, so the destructor then removes nothing; calling Abort
  // repeatedly is harmless for the same reason.
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

int CopyFile(const std::string& src, const std::string& dst) {
  int in = OpenFd(src.c_str(), O_RDONLY);
  if (in < 0) return errno;
  AtomicFile out;
  int rc = out.Create(dst);
  std::vector<char> buf(1 << 20);
  while (rc == 0) {
    int64_t r = Io().Read(in, buf.data(), buf.size());
    if (r < 0) {
      rc = static_cast<int>(-r);
      break;
    }
    if (r == 0) break;
    rc = out.Write(buf.data(), static_cast<std::size_t>(r));
  }
  // A copy keeps the file's time, as a DOS copy does: an index copied with
  // its table still agrees with it (it records the table's time).
  struct stat st;
  // The times are set after the last write, which would otherwise move the modification time
  // again.
  if (rc == 0 && ::fstat(in, &st) == 0) {
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd(), times);
  }
  ::close(in);
  // After a failure Commit is skipped, and the destructor of `out` removes the partial copy while
  // dst stays as it was.
  if (rc == 0) rc = out.Commit();
  return rc;
}

std::vector<std::string> FindFiles(const std::string& dir, const std::string& pattern,
                                   bool with_dirs) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!PatternMatch(pattern, name)) continue;
    if (IsDirectory(JoinPath(dir, name)) && !with_dirs) continue;
    out.push_back(name);
  }
  ::closedir(d);
  // readdir returns entries in no particular order; sorting by byte value makes the result
  // repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

std::string CurrentDir() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return std::string();
  return buf;
}

int ChangeDir(const std::string& path) { return ::chdir(path.c_str()) == 0 ? 0 : errno; }

namespace {

// The absolute form of `path` with ".", ".." and the links of its longest
// existing prefix resolved; the missing rest is appended as it stands
// (without "..", which the caller refuses).
std::optional<std::string> Canonical(const std::string& path) {
  std::string abs = path.empty() || path[0] != '/' ? JoinPath(CurrentDir(), path) : path;
  std::string head = abs, tail;
  for (;;) {
    char buf[PATH_MAX];
    if (::realpath(head.c_str(), buf)) {
      std::string out = buf;
      if (!tail.empty()) out = JoinPath(out, tail);
      return out;
    }
    // Only a missing component lets the search move up. If "/data" links to "/mnt/d" and has no
    // "new", then "/data/new/x.dbf" moves "x.dbf" and "new" into tail, and resolving "/data" gives
    // "/mnt/d/new/x.dbf".
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    std::string base = BaseName(head);
    if (base == ".." || head == "/" || head.empty()) return std::nullopt;
    if (base != "." && !base.empty()) tail = tail.empty() ? base : JoinPath(base, tail);
    head = DirName(head);
  }
}

}  // namespace

bool IsInside(const std::string& path, const std::vector<std::string>& roots) {
  std::optional<std::string> p = Canonical(path);
  if (!p) return false;
  for (const std::string& r : roots) {
    std::optional<std::string> root = Canonical(r);
    if (!root) continue;
    if (*p == *root) return true;
    // The closing slash keeps "/data2/x" from counting as inside "/data". The root "/" already
    // ends in one.
    std::string prefix = root->back() == '/' ? *root : *root + "/";
    if (p->compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

bool IsAtomicTemp(const std::string& name) {
  // "." + target name + "." + six characters of mkstemp.
  if (name.size() < 9 || name[0] != '.') return false;
  // In ".X.DBF.ab12CD", 13 characters long, this is index 6, the dot before the random part.
  std::size_t dot = name.size() - 7;
  if (name[dot] != '.') return false;
  for (std::size_t i = dot + 1; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

namespace {

// Removes the temporaries of `dir` whose target name `keep` accepts; only
// plain files nobody is writing (a writer holds its temporary locked).
void RemoveTempsIf(const std::string& dir, const std::function<bool(const std::string&)>& keep) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> found;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    // Here `keep` returning true selects the file for removal. It receives the target name alone:
    // ".X.DBF.ab12CD" gives 5 characters from index 1, "X.DBF".
    if (IsAtomicTemp(name) && keep(name.substr(1, name.size() - 8)))
      found.push_back(JoinPath(dir, name));
  }
  ::closedir(d);
  for (const std::string& path : found) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st;
    // The lock attempt does not wait, so a temporary held by a writer is skipped, even one in this
    // same process, because flock belongs to the open file.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(path.c_str());
    ::close(fd);
  }
}

}  // namespace

void RemoveLeftovers(const std::string& target) {
  const std::string base = BaseName(target);
  RemoveTempsIf(DirName(target), [&](const std::string& name) { return NamesEqual(name, base); });
}

void RemoveLeftoverTemps(const std::string& dir) {
  static const char* const kOurs[] = {"dbf", "ntx", "dbt", "vlt", "dic", "str", "prn"};
  RemoveTempsIf(dir, [&](const std::string& name) {
    // "ntxrun" has no extension, so the list below could not recognise it.
    if (name == "ntxrun" || ResolveCaseInsensitive(JoinPath(dir, name))) return true;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    for (const char* ext : kOurs)
      if (NamesEqual(name.substr(dot + 1), ext)) return true;
    return false;
  });
}

}  // namespace velt::fs
