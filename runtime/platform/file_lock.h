// Byte-range locks between processes and between open files of one process
// (open-file-description locks, so that two work areas of one program that
// open the same table also exclude each other, and closing one descriptor
// does not drop the locks of another). A lock is tried once and never waited
// for.
//
// Regions used by the table engine (see docs/formats/dbf.md):
//   [0, kLockOpenLen)               open mode: write = exclusive, read = shared
//   kLockAppend                     the append lock of a shared table
//   kLockRecordBase + recno         record locks
//   [kLockRecordBase, +kLockSpan)   file lock
// The record regions lie far beyond any real file, so record locks never meet
// the open-mode lock.
#pragma once

#include <cstdint>

namespace velt {

inline constexpr uint64_t kLockRecordBase = uint64_t{1} << 40;
inline constexpr uint64_t kLockSpan = uint64_t{1} << 33;
inline constexpr uint64_t kLockOpenLen = kLockRecordBase - 16;
inline constexpr uint64_t kLockAppend = kLockRecordBase - 8;

enum class LockKind { kRead, kWrite };

// 0 on success; EAGAIN/EACCES when another holder conflicts; other errno.
int TryLock(int fd, LockKind kind, uint64_t start, uint64_t len);
void UnlockRange(int fd, uint64_t start, uint64_t len);
// True for the errno values that mean "someone else holds it".
bool IsLockConflict(int err);

}  // namespace velt
