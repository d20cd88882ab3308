// The diskette drives A: and B: of the archive. Each stands for a directory:
// the one named by VELT_DRIVE_A / VELT_DRIVE_B (a mounted stick, say), or,
// when the variable is unset or empty, drive_a / drive_b inside the working
// directory, created on first use.
#pragma once

#include <string>

namespace velt {

struct DriveRoot {
  char letter = 'A';    // 'A' or 'B'
  std::string dir;      // the directory standing for the drive's root
  bool mapped = false;  // named by the environment (never created by us)
};

// REQUIRES: letter is 'A' or 'B' (either case). Reads the environment.
DriveRoot DiskDriveRoot(char letter, const std::string& working_dir);
// The same with the mapping passed in (nullptr or "" = unmapped), for tests.
DriveRoot DiskDriveRoot(char letter, const std::string& working_dir, const char* mapped_dir);

// Makes the drive ready for use: creates the unmapped default when missing;
// a mapped directory must exist and be writable. 0, or the errno that tells
// why not (ENOENT, ENOTDIR, EACCES, ...).
int PrepareDriveRoot(const DriveRoot& drive);

}  // namespace velt
