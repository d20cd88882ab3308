// The state of one work area with a table open: the file, the current
// record, the open indexes with the controlling order, the filter, the last
// locate condition and the locks. WorkArea forwards to it; the semantics are
// those written in work_areas.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/table/dbf_file.h"
#include "runtime/table/field_codec.h"
#include "runtime/table/ntx_index.h"
#include "runtime/table/work_areas.h"

namespace velt {

class Table {
 public:
  Table(WorkAreas& owner, WorkArea& area);
  ~Table();

  Status Open(const std::string& path, const OpenOptions& opts);
  void Close();

  DbfFile& dbf() { return dbf_; }
  const DbfFile& dbf() const { return dbf_; }
  std::string alias;

  // Navigation.
  Status GoTop();
  Status GoBottom();
  Status Goto(uint32_t recno);
  Status Skip(int64_t n);
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }
  uint32_t recno() const { return recno_; }

  // Current record.
  const char* record() const { return rec_at_; }
  Value Get(int i) const;
  // Inline: these two are the inner loop of scans.
  std::string_view GetRaw(int i) const {
    const Slot& s = slots_[static_cast<std::size_t>(i)];
    return std::string_view(rec_at_ + s.offset, s.width);
  }
  uint32_t field_offset(int i) const { return slots_[static_cast<std::size_t>(i)].offset; }
  double GetNum(int i) const {
    const Slot& s = slots_[static_cast<std::size_t>(i)];
    const char* p = rec_at_ + s.offset;
    double v;
    if (s.wide ? ParsePlainNumber16(p + s.width, s.width, &v) : ParsePlainNumber(p, p + s.width, &v))
      return v;
    if (ParseNumericFieldGeneral(GetRaw(i), &v) == NumParse::kBad) ReportBadNumber(i);
    return v;
  }
  // Put and SetDeleted change the record buffer only; the record is written
  // (one write) and its index entries moved by FlushRecord, which every
  // operation that leaves the record or reads the file calls first.
  Status Put(int i, const Value& v);
  // Stores bytes the caller formatted as the field holds them (exactly its
  // width; not for memo fields): a value written again from its text.
  Status PutRaw(int i, std::string_view bytes);
  // WorkArea::PutRawFields: the record's state is checked once, as each
  // PutRaw would find it the same, then each field as PutRaw checks it.
  Status PutRawFields(const WorkArea::RawField* fields, std::size_t n, std::size_t* done);
  Status SetDeleted(bool deleted);
  Status AppendBlank();
  // A run of appends whose index entries are kept aside and merged into each
  // index in one sorted pass when the run ends, instead of one insert per
  // record (exclusive tables only). The run ends, and the indexes are brought
  // up to date, at the first operation that is not AppendBlank, Put, Delete
  // or Recall (any move, seek, order change, commit, close). Until then the
  // index files on disk are those of before the run: a crash leaves them
  // disagreeing with the table, and the next open rebuilds them.
  Status BeginAppendRun();
  bool in_append_run() const { return run_; }
  // Writes a changed current record and updates the indexes (old keys from
  // the record as it is on disk, new keys from the buffer). A failure or a
  // key that raises leaves the record changed in the buffer, not written.
  Status FlushRecord();
  bool dirty() const { return dirty_; }

  // WorkArea::ScanForward.
  Status ScanForward(WorkArea::RecordVisitor& visitor, bool* stopped);
  Status Seek(const Value& key);
  Status Locate(CondFn cond, WorkArea::RecordVisitor* pass = nullptr);
  Status Continue();
  CondFn filter;
  std::string filter_text;

  // Indexes.
  Status CreateIndex(const std::string& path, const std::string& key_text, KeyFn key);
  // Checks an index file before it is opened: false (and *why) when it was
  // not made from this table as it is now, so that it must be rebuilt.
  bool IndexAgrees(const NtxIndex& probe, std::string* why);
  // `bytes`, when it names fields, is the same key as field bytes (see
  // field_bytes_key.h); it is used only where the index's type and length
  // are those of the fields side by side.
  Status OpenIndex(const std::string& path, KeyFn key, const FieldBytesKey& bytes = {});
  void CloseIndexes();
  Status SetOrder(int n);
  int order() const { return order_; }
  int index_count() const { return static_cast<int>(indexes_.size()); }
  const NtxIndex& index(int n) const { return *indexes_[static_cast<std::size_t>(n - 1)].ntx; }

  Status Pack();
  Status Zap();
  Status Total(const std::string& dest, const std::vector<std::string>& sum_fields, CondFn cond);

  bool RLock();
  bool FLock();
  void Unlock();
  Status Commit();

  mutable Status last_status;

 private:
  struct BytesPart {
    uint32_t offset, width;
    int decimals;
  };
  struct OpenIdx {
    std::unique_ptr<NtxIndex> ntx;
    KeyFn key;
    std::vector<BytesPart> bytes;  // empty: the key is always evaluated
    std::function<bool()> bytes_usable;
    // Where the fields the key reads lie in the record (see
    // FieldBytesKey::reads); empty: not known.
    std::vector<BytesPart> reads;
  };
  // True when the record's bytes the key of `idx` reads are those of its
  // disk image, so that its entry stays as it is.
  bool KeyBytesKept(const OpenIdx& idx) const;
  struct Cursor {
    NtxIndex::Pos pos;
    uint64_t epoch = 0;
    std::vector<uint8_t> entry;  // entry of the current record in the order
    bool synced = false;         // pos/entry belong to recno
  };

  struct Slot {
    uint32_t offset;
    uint32_t width;
    bool wide;  // a number read in two words (ParsePlainNumber16)
  };
  void ReportBadNumber(int i) const;
  // Tells the owner's hook of the first damaged value read from this table.
  void ReportDamage() const;
  Status Load(uint32_t recno);
  void SetEof();
  void PassInBlocks(WorkArea::BlockVisitor& bv, uint32_t* r, uint32_t* stop);
  // One step in the controlling order ignoring the filter; *moved false at
  // either end. `from_edge` starts from the first (dir > 0) or last record.
  Status Step(int dir, bool from_edge, bool* moved);
  Status StepFiltered(int dir, bool from_edge, bool* moved);
  Status SyncCursor();
  // Entry bytes of the current record for index k; type errors reported.
  Status MakeEntry(OpenIdx& idx, uint32_t recno, std::vector<uint8_t>* entry);
  // The entry from the field bytes; false when the key must be evaluated.
  bool MakeBytesEntry(const OpenIdx& idx, uint32_t recno, std::vector<uint8_t>* entry) const;
  Status MakeEntryWith(const KeyFn& key, const NtxInfo& info, uint32_t recno,
                       std::vector<uint8_t>* entry);
  Status ApplyIndexChanges(const std::vector<std::vector<uint8_t>>& before,
                           const std::vector<std::vector<uint8_t>>& after);
  // The body of FlushRecord; FlushRecord also ends an append run.
  Status WriteRecord();
  // Merges the entries of the append run into the indexes.
  Status EndAppendRun();
  Status MergeRunEntries(std::size_t k, std::unique_ptr<NtxBuilder>* out);
  Status NeedExclusive(const char* op) const;
  Status CheckWritable(const char* op) const;
  // Makes the buffer the record's own copy and remembers its disk image.
  void Touch();
  void DiscardRecord();
  // Opens the finished temporary file of a rebuilt table and takes the
  // exclusive lock on it before it is renamed into place.
  Status LockReplacement(const std::string& temp_path, int* new_fd);
  Status ReopenIndexes();
  // The table as it is on disk now (held records written first).
  Status CurrentStamp(TableStamp* out);
  // Tells every open index that it agrees with the table as it is now, when
  // this area is the only one holding it; written at its next clean flush.
  // Nothing is recorded when the table cannot be written whole. When the
  // table is about to be released, waits until a write by anyone else can
  // no longer leave the file's time as recorded.
  void StampIndexes(bool releasing = false);
  Status StampNewIndexes();
  // fn(recno, deleted) for every record, in record order.
  Status ScanDeletedMarks(const std::function<void(uint32_t, bool)>& fn);
  void SaveRestorePoint(uint32_t* recno, bool* eof) const {
    *recno = recno_;
    *eof = eof_;
  }
  Status Restore(uint32_t recno, bool eof);
  const std::string& file() const { return dbf_.path(); }

  WorkAreas& owner_;
  mutable bool damage_reported_ = false;
  WorkArea& area_;
  DbfFile dbf_;
  // The current record: rec_at_ points either at rec_ or, while scanning, into
  // the file's read-ahead window (no copy per record). Changes go through
  // rec_ (Own() copies the record there first).
  void Own() {
    if (rec_at_ != rec_.data()) {
      std::memcpy(rec_.data(), rec_at_, rec_.size());
      rec_at_ = rec_.data();
    }
  }
  void UseOwn() { rec_at_ = rec_.data(); }
  std::vector<char> rec_;
  const char* rec_at_ = nullptr;
  std::vector<char> blank_;
  std::vector<Slot> slots_;
  uint32_t recno_ = 0;
  bool eof_ = true, bof_ = true, found_ = false;
  Cursor cur_;
  std::vector<OpenIdx> indexes_;
  int order_ = 0;
  CondFn locate_;
  // Record buffer state: dirty_ when rec_ differs from the file; in_index_
  // when the record's disk image has entries in the indexes (not so for a
  // new record until its first write); disk_rec_ is that image.
  bool dirty_ = false;
  bool in_index_ = true;
  bool flushing_ = false;
  std::vector<char> disk_rec_;
  std::vector<std::vector<uint8_t>> keys_before_, keys_after_;
  std::vector<bool> kept_keys_;
  // Append run, per index: an index empty when the run began is written as
  // a new file while the entries come in key order (run_stream_, the last
  // entry in run_last_); the other entries are held in run_entries_ (at most
  // kRunBytes, then merged) and merged at the end. An index whose new file
  // failed (run_broken_) gets its entries again from the records.
  bool run_ = false;
  bool run_goes_on_ = false;  // set by AppendBlank around its flush
  uint32_t run_first_ = 0;    // first record of the run
  std::vector<std::vector<uint8_t>> run_entries_;
  std::vector<std::unique_ptr<NtxBuilder>> run_stream_;
  std::vector<std::vector<uint8_t>> run_last_;
  std::vector<bool> run_broken_;
  static constexpr std::size_t kRunBytes = std::size_t{16} << 20;
  void ClearRun();
  Status StartRun();
  // The entries of the run's records for index k, computed again.
  Status RecomputeRunEntries(std::size_t k);
  bool flocked_ = false;
  std::vector<uint32_t> rlocks_;
};

}  // namespace velt
