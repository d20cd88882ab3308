#include "runtime/table/dbf_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "runtime/platform/dos_error.h"
#include "runtime/platform/file_io.h"
#include "runtime/table/prefetch_lines.h"
#include "runtime/table/table_messages.h"
#include "runtime/platform/file_lock.h"
#include "runtime/platform/file_system.h"

namespace velt {
namespace {

// Upper bound in bytes for one read-ahead window; with 100-byte records it holds 10485 of them.
constexpr std::size_t kReadAhead = 1024 * 1024;
// New records kept before they go out in one write.
constexpr std::size_t kTailBytes = 256 * 1024;

int DosCode(int err) { return DosErrorCode(err); }

}  // namespace

// Puts .dbt in place of the last extension and looks for that name in any letter case, so
// data/ORDERS.DBF finds data/ORDERS.DBT. Without a match the wanted name is returned, so that
// opening it can report the failure.
std::string MemoPathFor(const std::string& table_path) {
  std::string base = fs::BaseName(table_path);
  auto dot = base.rfind('.');
  std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
  std::string dir = fs::DirName(table_path);
  std::string want =
      fs::HasDirectory(table_path) ? fs::JoinPath(dir, stem + ".dbt") : stem + ".dbt";
  auto found = fs::ResolveCaseInsensitive(want);
  return found ? *found : want;
}

DbfFile::~DbfFile() { Close(); }

Status DbfFile::Fail(int gen_code, const std::string& what, int err) const {
  std::string d = what;
  if (err) d += std::string(": ") + SystemErrorText(err);
  return Status::Error(gen_code, d, path_, {}, err ? DosCode(err) : 0);
}

// Closes the table open before, then opens, locks, reads the header and opens the memo file, in
// that order. A failure at any step leaves this object without an open descriptor.
Status DbfFile::Open(const std::string& path, bool shared, bool read_only) {
  Close();
  path_ = path;
  shared_ = shared;
  read_only_ = read_only;
  // No access-time updates where the system allows it: every random record
  // read would otherwise touch the inode.
  fd_ = fs::OpenFd(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_NOATIME);
  // Linux refuses O_NOATIME with EPERM when the caller does not own the file, so the open is tried
  // again without it.
  if (fd_ < 0 && errno == EPERM) fd_ = fs::OpenFd(path.c_str(), read_only ? O_RDONLY : O_RDWR);
  if (fd_ < 0) {
    int e = errno;
    Status s = Fail(gen::kOpen, std::string(table_msg::kOpen), e);
    s.info().operation = "open";
    s.info().can_retry = true;
    s.info().can_default = true;
    return s;
  }
  // Shared and read-only opens can coexist under a read lock; exclusive use takes the write lock,
  // which conflicts with both.
  LockKind kind = (shared || read_only) ? LockKind::kRead : LockKind::kWrite;
  int rc = TryLock(fd_, kind, 0, kLockOpenLen);
  // Tools that lock whole files with flock, not byte ranges, are kept out
  // (and keep us out) the same way; a file system without flock is no
  // reason to refuse the open.
  if (rc == 0 && ::flock(fd_, (kind == LockKind::kWrite ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 &&
      errno == EWOULDBLOCK)
    rc = EAGAIN;
  if (rc) {
    Status s = Fail(gen::kOpen, std::string(IsLockConflict(rc) ? table_msg::kInUse : table_msg::kLock));
    s.info().os_code = IsLockConflict(rc) ? kOsSharingViolation : DosCode(rc);
    s.info().operation = "open";
    s.info().can_default = true;
    s.info().can_retry = true;
    ::close(fd_);
    fd_ = -1;
    return s;
  }
  Status s = LoadHeader(false);
  if (!s.ok()) {
    Close();
    return s;
  }
  if (header_.has_memo()) {
    s = memo_.Open(MemoPathFor(path), read_only);
    if (!s.ok()) {
      Close();
      return s;
    }
  }
  return Status::Ok();
}

Status DbfFile::LoadHeader(bool strict_count) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return Fail(gen::kRead, std::string(table_msg::kRead), errno);
  // The header is at most 32 + 32 * 1024 + 2 bytes long; read what is there.
  std::string head(static_cast<std::size_t>(std::min<int64_t>(st.st_size, 65536)), '\0');
  int64_t got = fs::PReadFull(fd_, head.data(), head.size(), 0);
  if (got < 0) return Fail(gen::kRead, std::string(table_msg::kRead), static_cast<int>(-got));
  head.resize(static_cast<std::size_t>(got));
  DbfHeader h;
  Status s = ParseDbfHeader(head, path_, &h);
  if (!s.ok()) {
    s.info().operation = "open";
    return s;
  }
  header_ = std::move(h);
  int64_t body = st.st_size - header_.header_length;
  uint64_t available = body > 0 ? static_cast<uint64_t>(body) / header_.record_length : 0;
  count_ = header_.record_count;
  pending_ = 0;
  tail_n_ = 0;
  tail_.clear();
  DropWriteMap();
  warning_ = Status::Ok();
  if (available > header_.record_count && !strict_count && RepairCount(body, available)) {
    // Records written, their count not: a kill between the two (records go
    // first). The count is made true; the indexes, stamped with the old
    // one, are rebuilt at their open.
  } else if (available != header_.record_count && !strict_count) {
    // Another program stopped between writing records and the header, or
    // the file was cut: use the records that are really there.
    if (available > 0xFFFFFFFFull) available = 0xFFFFFFFFull;
    ErrorInfo w;
    w.gen_code = gen::kCorruption;
    w.severity = 1;
    w.subsystem = "DBFNTX";
    w.description = std::string(table_msg::kCountHead) + std::to_string(header_.record_count) +
                    std::string(table_msg::kCountFile) + std::to_string(available) +
                    std::string(table_msg::kCountTail);
    w.filename = path_;
    w.operation = "open";
    warning_ = Status::Error(std::move(w));
    count_ = static_cast<uint32_t>(available);
  } else if (available < count_) {
    count_ = static_cast<uint32_t>(available);
  }
  DropWindow();
  DropRecordMap();
  last_read_ = 0;
  run_ = 0;
  return Status::Ok();
}

bool DbfFile::RepairCount(int64_t body, uint64_t available) {
  if (read_only_ || shared_ || available > 0xFFFFFFFFull) return false;
  const int64_t records = static_cast<int64_t>(available) * header_.record_length;
  // Only whole records, then at most the end-of-file mark: anything else is
  // a file cut or written over, which the warning tells.
  if (body - records > 1) return false;
  if (body - records == 1) {
    char eof = 0;
    if (fs::PReadFull(fd_, &eof, 1, header_.header_length + records) != 1 ||
        static_cast<uint8_t>(eof) != kDbfEof)
      return false;
  }
  char c[4];
  EncodeCount(static_cast<uint32_t>(available), c);
  if (fs::PWriteAll(fd_, c, 4, 4) != 0) return false;
  header_.record_count = static_cast<uint32_t>(available);
  count_ = header_.record_count;
  return true;
}

// The tail goes out before the date, because writing it sets modified_ and raises the count that
// StampDate writes. Calling this again does no harm, since fd_ is then -1.
void DbfFile::Close() {
  if (fd_ >= 0) {
    FlushTail();
    if (modified_) StampDate();
    ::close(fd_);  // closing the description drops its locks
  }
  fd_ = -1;
  modified_ = false;
  pending_ = 0;
  tail_n_ = 0;
  tail_.clear();
  DropWriteMap();
  DropRecordMap();
  memo_.Close();
  DropWindow();
  ra_buf_.clear();
  ra_buf_.shrink_to_fit();
}

// Maps from offset 0, so a file offset is also an index into wmap_. The length covers the records
// now in the file; Write maps again when it needs one beyond that.
void DbfFile::MapForWrite() {
  DropWriteMap();
  std::size_t len =
      header_.header_length + static_cast<std::size_t>(written_count()) * header_.record_length;
  void* m = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (m == MAP_FAILED) return;  // writes go through pwrite
  wmap_ = static_cast<char*>(m);
  wmap_len_ = len;
}

void DbfFile::DropWriteMap() {
  if (wmap_) ::munmap(wmap_, wmap_len_);
  wmap_ = nullptr;
  wmap_len_ = 0;
}

void DbfFile::MapRecords() {
  rmap_.Unmap();
  rmap_records_ = 0;
  // A record only partly in a file cut short would read as zeros.
  const uint32_t n = RecordsHeld();
  if (n == 0) return;
  const std::size_t len =
      header_.header_length + static_cast<std::size_t>(n) * header_.record_length;
  if (rmap_.Map(fd_, len)) rmap_records_ = n;
}

const char* DbfFile::MapForPass(uint32_t* last) {
  if (shared_ || *last == 0 || *last > written_count()) return nullptr;
  // Records the file no longer holds whole are left to the reads one by
  // one, which report them.
  const uint32_t held = RecordsHeld();
  if (held < *last) *last = held;
  if (rmap_records_ < *last || rmap_records_ > held || rmap_.lost()) {
    rmap_tried_ = true;
    MapRecords();
  }
  if (*last == 0 || rmap_records_ < *last) return nullptr;
  return reinterpret_cast<const char*>(rmap_.data()) + header_.header_length;
}

uint32_t DbfFile::RecordsHeld() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return 0;
  const int64_t held =
      (static_cast<int64_t>(st.st_size) - header_.header_length) / header_.record_length;
  return static_cast<uint32_t>(std::clamp<int64_t>(held, 0, written_count()));
}

void DbfFile::DropRecordMap() {
  rmap_.Unmap();
  rmap_records_ = 0;
  // Cleared so that the next random read may try to map again.
  rmap_tried_ = false;
}

// ra_ points into either map_ or ra_buf_, so it is cleared together with the mapping; ra_n_ = 0
// marks the window as empty.
void DbfFile::DropWindow() {
  if (map_) ::munmap(map_, map_len_);
  map_ = nullptr;
  map_len_ = 0;
  ra_ = nullptr;
  ra_n_ = 0;
}

Status DbfFile::FillWindow(uint32_t first, uint32_t n) {
  DropWindow();
  const uint32_t rl = header_.record_length;
  // Only what the file still holds is mapped: a file cut short by another
  // program must give a read error, not stop the process at the first byte
  // past its end.
  {
    const uint32_t held = RecordsHeld();
    if (held < first) {
      ra_buf_.resize(rl);
      Status s = ReadRange(first, 1, ra_buf_.data());  // the read error of the lost record
      if (!s.ok()) return s;
      n = 1;  // grown again meanwhile: this one record
    } else {
      n = std::min(n, held - first + 1);
    }
  }
  int64_t off = header_.header_length + static_cast<int64_t>(first - 1) * rl;
  int64_t aligned = off & ~int64_t{4095};
  std::size_t len = static_cast<std::size_t>(off - aligned) + static_cast<std::size_t>(n) * rl;
  void* m = ::mmap(nullptr, len, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_, aligned);
  if (m != MAP_FAILED) {
    ::madvise(m, len, MADV_SEQUENTIAL);
    map_ = m;
    map_len_ = len;
    ra_ = static_cast<const char*>(m) + (off - aligned);
  } else {
    ra_buf_.resize(static_cast<std::size_t>(n) * rl);
    Status s = ReadRange(first, n, ra_buf_.data());
    if (!s.ok()) return s;
    ra_ = ra_buf_.data();
  }
  ra_first_ = first;
  ra_n_ = n;
  return Status::Ok();
}

void DbfFile::StampDate() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Date and record count together: a count that another program left wrong
  // must not survive our write (readers that trust it lose or refuse rows).
  char d[7];
  EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, d);
  uint32_t n = written_count();
  struct stat st;
  if (shared_ && ::fstat(fd_, &st) == 0 && st.st_size > header_.header_length) {
    // Other stations append too: the file's length is the truth.
    uint64_t available =
        static_cast<uint64_t>(st.st_size - header_.header_length) / header_.record_length;
    n = static_cast<uint32_t>(std::min<uint64_t>(available, 0xFFFFFFFFull));
  }
  EncodeCount(n, &d[3]);
  // Three date bytes from offset 1 and four count bytes from offset 4 go out in one write.
  fs::PWriteAll(fd_, d, 7, 1);
}

Status DbfFile::Read(uint32_t recno, char* buf) {
  const uint32_t rl = header_.record_length;
  if (recno == 0 || recno > count_ || recno == pending_)
    return Fail(gen::kRead, std::string(table_msg::kRecord) + std::to_string(recno) + std::string(table_msg::kOutOfRange));
  if (recno > written_count()) {
    std::memcpy(buf, &tail_[static_cast<std::size_t>(recno - written_count() - 1) * rl], rl);
    return Status::Ok();
  }
  if (const char* p = Peek(recno)) {
    std::memcpy(buf, p, rl);
    return Status::Ok();
  }
  // Read ahead only when access is sequential and nobody else writes: a
  // run of two steps in one direction. A single step back or on between
  // jumps (records read in an index's order, a few apart) reads its one
  // record; a window for it would map and fill a whole stretch of the file.
  bool forward = recno == last_read_ + 1, backward = last_read_ != 0 && recno + 1 == last_read_;
  last_read_ = recno;
  run_ = forward ? (run_ > 0 ? run_ + 1 : 1) : backward ? (run_ < 0 ? run_ - 1 : -1) : 0;
  if (!shared_ && (run_ >= 2 || run_ <= -2)) {
    uint32_t cap = static_cast<uint32_t>(std::max<std::size_t>(kReadAhead / rl, 1));
    uint32_t first = forward ? recno : (recno >= cap ? recno - cap + 1 : 1);
    uint32_t n = std::min(cap, written_count() - first + 1);
    Status s = FillWindow(first, n);
    if (!s.ok()) return s;
    std::memcpy(buf, ra_ + static_cast<std::size_t>(recno - first) * rl, rl);
    return Status::Ok();
  }
  // A random read: from the mapping, made again only when the file has grown
  // by an eighth since, so that appends between reads do not remap each time.
  if (recno > rmap_records_ && (!rmap_tried_ || (rmap_.mapped() && written_count() >=
                                                 rmap_records_ + rmap_records_ / 8 + 64))) {
    rmap_tried_ = true;
    MapRecords();
  }
  if (recno <= rmap_records_) {
    const uint8_t* at = rmap_.data() + header_.header_length + static_cast<std::size_t>(recno - 1) * rl;
    // The record is copied once and then read from buf: its lines are asked
    // for without a place in the outer caches, which keep the index's pages.
    PrefetchLines<0>(at, rl);
    std::memcpy(buf, at, rl);
    if (!rmap_.lost()) return Status::Ok();
    // Cut short under the mapping: the file as it is now says what is there.
    rmap_.Unmap();
    rmap_records_ = 0;
  }
  return ReadRange(recno, 1, buf);
}

Status DbfFile::ReadRange(uint32_t first, uint32_t n, char* buf) {
  const uint32_t rl = header_.record_length;
  // A range that reaches into the tail is written out first, so that one file read can cover it.
  if (first + n - 1 > written_count()) {
    Status s = FlushTail();
    if (!s.ok()) return s;
  }
  int64_t off = header_.header_length + static_cast<int64_t>(first - 1) * rl;
  std::size_t len = static_cast<std::size_t>(n) * rl;
  int64_t got = fs::PReadFull(fd_, buf, len, off);
  if (got < 0) return Fail(gen::kRead, std::string(table_msg::kRead), static_cast<int>(-got));
  if (static_cast<std::size_t>(got) != len)
    return Fail(gen::kRead,
                std::string(table_msg::kShorterThan) + std::to_string(first + n - 1));
  return Status::Ok();
}

Status DbfFile::Write(uint32_t recno, const char* buf) {
  if (read_only_) return Fail(gen::kReadOnly, std::string(table_msg::kReadOnly));
  const uint32_t rl = header_.record_length;
  if (recno == 0 || recno > count_)
    return Fail(gen::kWrite, std::string(table_msg::kRecord) + std::to_string(recno) + std::string(table_msg::kOutOfRange));
  // Must come before the tail test below: the reserved number lies one past the end of tail_, so
  // its record is added there, not overwritten. With 100-byte records, the 2622nd reaches
  // kTailBytes and sends the tail out.
  if (recno == pending_) {
    tail_.insert(tail_.end(), buf, buf + rl);
    ++tail_n_;
    pending_ = 0;
    modified_ = true;
    return tail_.size() >= kTailBytes ? FlushTail() : Status::Ok();
  }
  if (recno > written_count()) {
    // Changed in memory only; the new contents go out with the next flush.
    std::memcpy(&tail_[static_cast<std::size_t>(recno - written_count() - 1) * rl], buf, rl);
    return Status::Ok();
  }
  const std::size_t off = header_.header_length + static_cast<std::size_t>(recno - 1) * rl;
  // A failed mapping leaves wmap_len_ at 0, so the test after this one sends the record through
  // PWriteAll. Shared use takes that way too.
  if (!shared_ && off + rl > wmap_len_) MapForWrite();
  if (!shared_ && off + rl <= wmap_len_) {
    std::memcpy(wmap_ + off, buf, rl);
  } else {
    int rc = fs::PWriteAll(fd_, buf, rl, static_cast<int64_t>(off));
    if (rc) return Fail(gen::kWrite, std::string(table_msg::kWrite), rc);
  }
  // A mapped window shows the file's new bytes by itself, but ra_buf_ is a separate copy and must
  // be changed here, or later reads would return the old record.
  if (!map_ && ra_n_ && recno >= ra_first_ && recno < ra_first_ + ra_n_)
    std::memcpy(ra_buf_.data() + static_cast<std::size_t>(recno - ra_first_) * rl, buf, rl);
  modified_ = true;
  return Status::Ok();
}

Status DbfFile::Append(const char* buf, uint32_t* recno) {
  if (read_only_) return Fail(gen::kReadOnly, std::string(table_msg::kReadOnly));
  if (shared_) {
    // The lock covers both the count read by Refresh and the write at the end; without it two
    // stations could take the same record number.
    int rc = TryLock(fd_, LockKind::kWrite, kLockAppend, 1);
    if (rc) {
      Status s = Fail(gen::kAppendLock, std::string(table_msg::kAppendLock));
      s.info().os_code = IsLockConflict(rc) ? kOsSharingViolation : DosCode(rc);
      s.info().can_default = true;
      s.info().operation = "append";
      return s;
    }
    Status s = Refresh();
    if (!s.ok()) {
      UnlockRange(fd_, kLockAppend, 1);
      return s;
    }
  }
  Status s = WriteAtEnd(buf, 1);
  if (shared_) UnlockRange(fd_, kLockAppend, 1);
  if (!s.ok()) return s;
  // Raised only after the write succeeded, since WriteAtEnd places the record by the count before
  // it.
  ++count_;
  header_.record_count = count_;
  *recno = count_;
  return Status::Ok();
}

Status DbfFile::WriteAtEnd(const char* buf, uint32_t n) {
  const std::size_t len = static_cast<std::size_t>(n) * header_.record_length;
  std::vector<char> data(len + 1);
  std::memcpy(data.data(), buf, len);
  data[len] = static_cast<char>(kDbfEof);
  return WriteEndingAt(data.data(), n);
}

Status DbfFile::WriteEndingAt(const char* data, uint32_t n) {
  const uint32_t rl = header_.record_length;
  const uint32_t have = written_count();
  // Records and end-of-file byte first, then the count: a crash in between
  // leaves a file longer than its header says, which open handles.
  const std::size_t len = static_cast<std::size_t>(n) * rl;
  int64_t off = header_.header_length + static_cast<int64_t>(have) * rl;
  int rc = fs::PWriteAll(fd_, data, len + 1, off);
  char c[4];
  if (rc == 0) {
    EncodeCount(have + n, c);
    rc = fs::PWriteAll(fd_, c, 4, 4);
  }
  if (rc) return Fail(gen::kWrite, std::string(table_msg::kWrite), rc);
  modified_ = true;
  return Status::Ok();
}

Status DbfFile::FlushTail() {
  if (tail_n_ == 0 || fd_ < 0) return Status::Ok();
  // The end-of-file byte goes after the held records for the one write: no
  // copy of the batch.
  tail_.push_back(static_cast<char>(kDbfEof));
  Status s = WriteEndingAt(tail_.data(), tail_n_);
  tail_.pop_back();
  if (!s.ok()) return s;
  tail_n_ = 0;
  tail_.clear();
  header_.record_count = written_count();
  return Status::Ok();
}

// Hands out the next number before its contents exist: with 20 records it gives 21, which Write
// fills or CancelReserve takes back. One reservation may be open at a time, and in shared use
// another station could take the same number, so both cases are refused.
Status DbfFile::Reserve(uint32_t* recno) {
  if (read_only_) return Fail(gen::kReadOnly, std::string(table_msg::kReadOnly));
  if (shared_ || pending_) return Fail(gen::kWrite, std::string(table_msg::kReserve));
  pending_ = ++count_;
  *recno = count_;
  return Status::Ok();
}

void DbfFile::CancelReserve() {
  if (!pending_) return;
  --count_;
  pending_ = 0;
}

// Fetches what other stations have appended; in exclusive use the count in memory already holds.
Status DbfFile::Refresh() {
  if (!shared_) return Status::Ok();
  unsigned char c[4];
  if (fs::PReadFull(fd_, c, 4, 4) != 4) return Fail(gen::kRead, std::string(table_msg::kRead));
  // Low byte first: 2C 01 00 00 gives 300. The top byte is widened to unsigned before the shift,
  // as 128 or more would not fit a signed int.
  uint32_t n = c[0] | (c[1] << 8) | (c[2] << 16) | (static_cast<uint32_t>(c[3]) << 24);
  struct stat st;
  if (::fstat(fd_, &st) != 0) return Fail(gen::kRead, std::string(table_msg::kRead), errno);
  int64_t body = st.st_size - header_.header_length;
  uint64_t available = body > 0 ? static_cast<uint64_t>(body) / header_.record_length : 0;
  // The smaller of the two hides a record that another station has written but not yet counted,
  // and rows that a cut file no longer has.
  count_ = static_cast<uint32_t>(std::min<uint64_t>(n, available));
  DropWindow();
  return Status::Ok();
}

// Tail, then date and count, then the sync, so that all three are covered by it; the memo file
// follows.
Status DbfFile::Sync() {
  if (fd_ < 0 || read_only_) return Status::Ok();
  Status s = FlushTail();
  if (!s.ok()) return s;
  if (modified_) StampDate();
  if (int e = fs::DataSync(fd_)) return Fail(gen::kWrite, std::string(table_msg::kWrite), e);
  return memo_.Sync();
}

// Brings the file to rest before reporting its size and modification time. Clearing modified_
// keeps Close from stamping again, which would change the time just reported.
Status DbfFile::Settle(int64_t* size, int64_t* mtime_ns) {
  if (fd_ < 0) return Fail(gen::kRead, std::string(table_msg::kNotOpen));
  if (!read_only_) {
    if (pending_) return Fail(gen::kWrite, std::string(table_msg::kNotWritten));
    Status s = FlushTail();
    if (!s.ok()) return s;
    if (modified_) StampDate();
    modified_ = false;  // the date is written: closing need not write it again
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0) return Fail(gen::kRead, std::string(table_msg::kRead), errno);
  *size = st.st_size;
  *mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return Status::Ok();
}

// Takes ownership of fd and closes the descriptor held so far. Both mappings dropped here belong
// to the old file; LoadHeader drops the record mapping and resets the counts.
Status DbfFile::Adopt(int fd) {
  DropWindow();
  DropWriteMap();
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  // A flock belongs to the open file, so the old one does not carry over and is requested again
  // for exclusive use.
  if (!shared_ && !read_only_) ::flock(fd_, LOCK_EX | LOCK_NB);
  modified_ = false;
  Status s = LoadHeader(true);
  if (s.ok() && header_.has_memo() && !memo_.is_open())
    s = memo_.Open(MemoPathFor(path_), read_only_);
  return s;
}

}  // namespace velt
