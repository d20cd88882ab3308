/*
 * Finds the directory that stands for a diskette drive and then checks that it can be used.
 * Finding it touches no disk; creation and the checks wait for PrepareDriveRoot.
 */
#include "runtime/platform/drives.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "runtime/platform/file_system.h"

namespace velt {

DriveRoot DiskDriveRoot(char letter, const std::string& working_dir) {
  const bool b = letter == 'B' || letter == 'b';
  return DiskDriveRoot(letter, working_dir, std::getenv(b ? "VELT_DRIVE_B" : "VELT_DRIVE_A"));
}

DriveRoot DiskDriveRoot(char letter, const std::string& working_dir, const char* mapped_dir) {
  DriveRoot d;
  // Anything but B or b counts as A.
  d.letter = (letter == 'B' || letter == 'b') ? 'B' : 'A';
  if (mapped_dir != nullptr && *mapped_dir != '\0') {
    d.dir = mapped_dir;
    d.mapped = true;
    // "dir/" + name must not double the slash; the root itself stays "/".
    while (d.dir.size() > 1 && d.dir.back() == '/') d.dir.pop_back();
  } else {
    d.dir = fs::JoinPath(working_dir, d.letter == 'A' ? "drive_a" : "drive_b");
  }
  return d;
}

int PrepareDriveRoot(const DriveRoot& drive) {
  if (!fs::Exists(drive.dir)) {
    if (drive.mapped) return ENOENT;  // the medium is not there
    // EEXIST means somebody created the entry after the check above; the tests below decide
    // whether it is usable.
    if (int rc = fs::MakeDir(drive.dir); rc != 0 && rc != EEXIST) return rc;
  }
  if (!fs::IsDirectory(drive.dir)) return ENOTDIR;
  // Creating files in a directory needs search permission as well as write permission.
  if (::access(drive.dir.c_str(), W_OK | X_OK) != 0) return errno;
  return 0;
}

}  // namespace velt
