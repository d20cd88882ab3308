// Whole period directories: copied with the countdown of the copy, built in a
// scratch directory and put into place by a rename, and the month a switch
// replaced kept under a name the archive list never shows.
//
// Names under the working directory:
//   YYYY.MM            a month (listed by the archive)
//   .new.YYYY.MM       a month being built; holds ".building" until complete
//   replaced.YYYY.MM   the files of a month that a switch or a restore
//                      replaced ("replaced.YYYY.MM.2", ... for later ones); the
//                      user brings them back by renaming the directory
// Neither of the last two begins with a digit, so the archive list skips them.
#pragma once

#include <string>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

// The scratch directory in which the month `period` ("YYYY.MM") is built.
std::string ScratchDirFor(const std::string& cur_path, const std::string& period);
// The first free "replaced.YYYY.MM[.n]" under `cur_path`.
std::string KeptDirFor(const std::string& cur_path, const std::string& period);

// Outcome of a directory operation: errno and the file it concerns.
struct DirResult {
  int error = 0;
  std::string file;
  bool ok() const { return error == 0; }
};

// Copies every ordinary file of `src` (no directories, no dot files) into
// `dst`, each through a temporary file renamed into place, with the
// countdown "Копиpую -" of the file utilities. Stops at the first failure.
// REQUIRES: `dst` is a scratch directory (StartScratch): the copies reach
// the disk when CommitScratch flushes it, not before.
// Files named in `skip` (compared ignoring case) are left out. Calls the
// probe "copy" before each file.
DirResult CopyPeriodFiles(Context& ctx, const std::string& src, const std::string& dst,
                          const std::vector<std::string>& skip = {});

// Removes a directory and everything in it; a missing one is no error.
DirResult RemoveTree(const std::string& dir);

// Makes `scratch` an empty directory marked as being built.
DirResult StartScratch(const std::string& scratch);

// Puts the complete month built in `scratch` into place as `target`: flushes
// it, takes the mark away and renames it. A `target` that exists is swapped
// out in the same step (so the name never stands empty) and kept as
// KeptDirFor; its name comes back in `*kept`. The probe points "commit",
// "swapped" and "kept" lie between the steps.
DirResult CommitScratch(Context& ctx, const std::string& scratch, const std::string& target,
                        const std::string& cur_path, const std::string& period,
                        std::string* kept);

// What an interrupted change left under `cur_path`: scratch directories still
// marked as being built are removed; an unmarked one (a month that was swapped
// out but not yet renamed, or complete but never put into place) is kept as
// KeptDirFor. Harmless when nothing was interrupted.
void RecoverScratchDirs(const std::string& cur_path);

// At start-up, with the working directory held (no other copy runs there):
// RecoverScratchDirs on CUR_PATH, and the temporaries of interrupted writes
// (".NAME.XXXXXX") removed from CUR_PATH and the open month BAL_PATH.
void RecoverInterruptedWork(Context& ctx);

}  // namespace velt
