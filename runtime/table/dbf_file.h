// One open .dbf file (with its .dbt): the header, record reads and writes,
// appends that keep the header count and the end-of-file byte right, the
// open-mode lock, and read-ahead for sequential access.
//
// Records are numbered from 1. The record count is what the file really
// holds: when the header disagrees with the file length the smaller figure
// wins and warning() says so (the table stays usable).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/table/dbf_header.h"
#include "runtime/table/memo_file.h"
#include "runtime/table/read_map.h"
#include "runtime/table/work_areas.h"

namespace velt {

class DbfFile {
 public:
  DbfFile() = default;
  ~DbfFile();
  DbfFile(const DbfFile&) = delete;
  DbfFile& operator=(const DbfFile&) = delete;

  // Opens and locks the file (write lock when exclusive, read lock when
  // shared). A lock held by another gives gen::kOpen with os_code 32.
  Status Open(const std::string& path, bool shared, bool read_only);
  void Close();
  bool is_open() const { return fd_ >= 0; }

  const std::string& path() const { return path_; }
  const DbfHeader& header() const { return header_; }
  const std::vector<FieldDesc>& fields() const { return header_.fields; }
  uint32_t count() const { return count_; }
  // Records in the file itself (count() without new records held back).
  uint32_t records_in_file() const { return written_count(); }
  int record_length() const { return header_.record_length; }
  bool shared() const { return shared_; }
  bool read_only() const { return read_only_; }
  int fd() const { return fd_; }
  MemoFile* memo() { return memo_.is_open() ? &memo_ : nullptr; }
  const Status& warning() const { return warning_; }

  // REQUIRES: 1 <= recno <= count().
  Status Read(uint32_t recno, char* buf);
  // The record's bytes when the read-ahead window holds it, else nullptr:
  // the scan loop's path without a system call or a Status.
  const char* Peek(uint32_t recno) {
    uint32_t k = recno - ra_first_;
    if (recno < ra_first_ || k >= ra_n_) return nullptr;
    last_read_ = recno;
    return ra_ + static_cast<std::size_t>(k) * header_.record_length;
  }
  // The same for a run: the bytes of record `recno` and *n, the records
  // after it in the window with it (contiguous), or nullptr.
  const char* PeekRun(uint32_t recno, uint32_t* n) {
    const char* p = Peek(recno);
    if (p == nullptr) return nullptr;
    *n = ra_first_ + ra_n_ - recno;
    last_read_ = recno + *n - 1;
    return p;
  }
  // True while random reads copy from the mapping of the records.
  bool records_mapped() const { return rmap_.mapped(); }
  // Records 1..*last through the read-only mapping of the records, for a
  // pass that reads them on several threads: the bytes of record 1, or
  // nullptr (read them one by one) when the table is shared, *last is not
  // in the file yet, or the mapping cannot be made. *last is lowered to
  // the records the file holds whole when it has been cut short.
  const char* MapForPass(uint32_t* last);
  // Whether the file was cut short under that mapping: what a pass read
  // from it since may be zeros, so the pass reads those records again.
  bool pass_map_lost() const { return rmap_.lost(); }
  void DropPassMap() {
    DropRecordMap();
    DropWindow();  // it may reach past the end as well
  }
  // Raw bytes of `n` consecutive records starting at `first` into buf.
  Status ReadRange(uint32_t first, uint32_t n, char* buf);
  Status Write(uint32_t recno, const char* buf);
  // Appends a record; *recno gets its number. In a shared table the append
  // lock is taken for the moment of the append (gen::kAppendLock if held).
  Status Append(const char* buf, uint32_t* recno);
  // Exclusive tables: numbers the next record without writing anything. The
  // first Write of that number adds the complete record to the tail: new
  // records kept in memory and appended together (records, end-of-file
  // byte, then the header count) when the tail is full, by FlushTail, and
  // before anything reads the file past its written records. A crash thus
  // loses whole new records, never leaves part of one, and the header count
  // always matches the file length. count() includes tail and reservation.
  Status Reserve(uint32_t* recno);
  void CancelReserve();  // forgets an unwritten reservation
  Status FlushTail();
  // Re-reads the record count of a shared table (other stations append).
  Status Refresh();
  // Writes the last-update date and the true record count, flushes data to disk.
  Status Sync();
  // Writes what is held (new records, the last-update date), so that the
  // file is the whole table, and gives the file's size and modification
  // time: what an index records as the table state it agrees with.
  Status Settle(int64_t* size, int64_t* mtime_ns);

  // Swaps in a rebuilt file (pack, zap): `fd` is already open on the new
  // file at `path_` and holds the open-mode lock.
  Status Adopt(int fd);

  Status Fail(int gen_code, const std::string& what, int err = 0) const;

 private:
  // At an exclusive, writable open: a file that holds more whole records than
  // its header counts (and no more than the end mark after them) gets the
  // true count written; false when it is anything else.
  bool RepairCount(int64_t body, uint64_t available);
  Status LoadHeader(bool strict_count);
  // Writes `n` records after the ones in the file, then the count.
  Status WriteAtEnd(const char* buf, uint32_t n);
  // The same from `data`: the `n` records followed by the end-of-file byte.
  Status WriteEndingAt(const char* data, uint32_t n);
  // Records really in the file (count() without tail and reservation).
  uint32_t written_count() const { return count_ - tail_n_ - (pending_ ? 1 : 0); }
  uint32_t pending_ = 0;  // reserved record number, 0 when none
  std::vector<char> tail_;
  uint32_t tail_n_ = 0;
  // Exclusive tables write records in place through a shared writable
  // mapping of the written part of the file (no system call per record; the
  // bytes are in the system's cache at once, like a write's).
  void MapForWrite();
  void DropWriteMap();
  char* wmap_ = nullptr;
  std::size_t wmap_len_ = 0;
  // Last-update date and record count, written whenever the table was changed.
  void StampDate();
  int fd_ = -1;
  std::string path_;
  bool shared_ = false;
  bool read_only_ = false;
  bool modified_ = false;
  DbfHeader header_;
  uint32_t count_ = 0;
  Status warning_;
  MemoFile memo_;
  // Fills the read-ahead window with records [first, first + n).
  Status FillWindow(uint32_t first, uint32_t n);
  void DropWindow();
  // Read-ahead window over records [ra_first_, ra_first_ + ra_n_): a shared
  // read-only mapping of that part of the file (writes through pwrite show in
  // it at once), or a copy in ra_buf_ where mapping fails.
  const char* ra_ = nullptr;
  void* map_ = nullptr;
  std::size_t map_len_ = 0;
  std::vector<char> ra_buf_;
  uint32_t ra_first_ = 0, ra_n_ = 0;
  uint32_t last_read_ = 0;
  int run_ = 0;  // steps of one record in a row: > 0 forward, < 0 back
  // Random reads (a seek's record) copy from a read-only mapping of the
  // records in the file, made at the first such read and again when the
  // file has grown well past it (records past it are read with pread).
  void MapRecords();
  void DropRecordMap();
  // Records the file holds whole now (at most written_count()).
  uint32_t RecordsHeld() const;
  ReadMap rmap_;
  uint32_t rmap_records_ = 0;  // records 1..rmap_records_ are mapped
  bool rmap_tried_ = false;    // set at the first random read of this file
};

// Path of the memo file of a table: the same name with extension .dbt,
// found case-insensitively when it exists.
std::string MemoPathFor(const std::string& table_path);

}  // namespace velt
