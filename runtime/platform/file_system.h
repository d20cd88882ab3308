// File and directory services over POSIX: the DOS-style names the program
// uses (found case-insensitively), directories, copying, pattern search and
// replacing a file atomically.
//
// Results are errno values (0 = success) so that callers above can turn them
// into their own error objects; nothing here throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velt::fs {

// "dir/name" without doubling the slash; an empty dir gives the name itself.
std::string JoinPath(const std::string& dir, const std::string& name);
std::string DirName(const std::string& path);   // "." when there is no "/"
std::string BaseName(const std::string& path);  // the last component
bool HasDirectory(const std::string& name);     // contains a "/"

// Case-insensitive equality of two file names (ASCII and CP866 letters).
bool NamesEqual(const std::string& a, const std::string& b);
// DOS wildcard match: '*' any run, '?' one character; case-insensitive.
bool PatternMatch(const std::string& pattern, const std::string& name);

// The existing file or directory: the exact path when it exists, else the
// entry of its directory whose name equals the last component ignoring case.
std::optional<std::string> ResolveCaseInsensitive(const std::string& path);

bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
// Size in bytes, or -1 when the file cannot be examined.
int64_t FileSize(const std::string& path);

int MakeDir(const std::string& path);
int RemoveDir(const std::string& path);  // only an empty directory
int EraseFile(const std::string& path);
int RenameFile(const std::string& from, const std::string& to);
// Copies src to dst through a temporary file renamed into place; the copy
// keeps the modification time of src.
int CopyFile(const std::string& src, const std::string& dst);
// Names (not paths) of the entries of `dir` matching `pattern`, sorted.
// Directories are included only when `with_dirs` is true.
std::vector<std::string> FindFiles(const std::string& dir, const std::string& pattern,
                                   bool with_dirs = false);

std::string CurrentDir();  // absolute; "" when it cannot be read

// True when `path` (a file or directory, existing or not; relative paths from
// the current directory) lies inside one of `roots` or is one of them, after
// "..", "." and symbolic links of its existing part are resolved.
bool IsInside(const std::string& path, const std::vector<std::string>& roots);

// The temporary of an atomic write of `target` (".NAME.XXXXXX" beside it).
bool IsAtomicTemp(const std::string& name);
// Removes the temporaries of atomic writes of `target` left by a program
// that stopped before committing them. A temporary still being written is
// locked by its writer and is left alone.
void RemoveLeftovers(const std::string& target);
// The same for every temporary in `dir` whose target is a file there or a
// file of the program's kinds (tables, indexes, memos, configuration,
// dictionaries, structures, templates) or an index build's run file: what
// a killed run left beside files it did not open again.
void RemoveLeftoverTemps(const std::string& dir);
int ChangeDir(const std::string& path);

// Writes to a temporary file next to the target; Commit() flushes it to disk
// and renames it over the target (then syncs the directory), so a crash
// leaves either the old file or the new one. Destroying an uncommitted
// AtomicFile removes the temporary file. The temporary is locked (flock)
// while it is written, so that RemoveLeftovers can tell it from one left by
// a crash.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  int Create(const std::string& target);
  int fd() const { return fd_; }
  const std::string& temp_path() const { return temp_; }
  // Appends bytes at the end of what was written so far (buffered by caller).
  int Write(const void* data, std::size_t n);
  // Starts writing what is written so far to disk without waiting, so that
  // the flush of Commit() overlaps with other work.
  void StartWriteback();
  // Forces what is written so far to disk (Commit does it again, cheaply).
  int Sync();
  int Commit();
  void Abort();

 private:
  int fd_ = -1;
  std::string target_;
  std::string temp_;
};

// Writes all bytes at `offset`; 0 or errno (EIO for a short write).
int PWriteAll(int fd, const void* data, std::size_t n, int64_t offset);
// Reads up to n bytes at `offset`; returns the count read, or -errno.
int64_t PReadFull(int fd, void* data, std::size_t n, int64_t offset);
// Flushes the directory entry of `path` (after a rename).
int SyncDirOf(const std::string& path);

}  // namespace velt::fs
