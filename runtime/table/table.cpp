#include "runtime/table/table.h"
#include "runtime/platform/dos_error.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/platform/file_lock.h"
#include "runtime/platform/file_system.h"
#include "runtime/table/field_codec.h"
#include "runtime/table/index_build.h"
#include "runtime/table/table_messages.h"
#include "runtime/value/number_rules.h"

namespace velt {

Table::Table(WorkAreas& owner, WorkArea& area) : owner_(owner), area_(area) {}
Table::~Table() { Close(); }

// Prepares what later reads rely on: blank_, a record of spaces shown at end of file, and slots_,
// each field's place and whether its number can be read 16 bytes at a time. With SSE2, a width of
// 10 at offset 1 ends at byte 11 and is read byte by byte; at offset 11 it ends at 21 and is read
// wide.
Status Table::Open(const std::string& path, const OpenOptions& opts) {
  Status s = dbf_.Open(path, opts.shared, opts.read_only);
  if (!s.ok()) return s;
  blank_.assign(static_cast<std::size_t>(dbf_.record_length()), ' ');
  rec_ = blank_;
  UseOwn();
  slots_.clear();
  for (std::size_t i = 0; i < dbf_.fields().size(); ++i) {
    const uint32_t offset = dbf_.header().offsets[i];
    const auto width = static_cast<uint32_t>(dbf_.fields()[i].width);
    slots_.push_back({offset, width, NumberReadsWide(offset, width)});
  }
  return GoTop();
}

// The order matters: the held record, then the buffered tail, then the index stamps, and only then
// are the locks released and the files closed. The first failure is the one reported, through a
// hook, since there is no status to return.
void Table::Close() {
  if (!dbf_.is_open()) return;
  Status failed;
  // Index keys are evaluated during the flush and may throw. The destructor calls Close, and an
  // exception leaving it would end the process.
  try {
    failed = FlushRecord();
  } catch (...) {
    // A key that raises while closing: the record goes unwritten.
    failed = Status::Error(gen::kWrite, std::string(table_msg::kNotWrittenOnClose), file(), "close");
  }
  // After a failed flush the record is dropped here, so that the flushes inside Unlock and
  // CloseIndexes find nothing held and do not try it again.
  DiscardRecord();
  Status tail = dbf_.FlushTail();  // the records before the indexes that point at them
  if (failed.ok()) failed = tail;
  if (!failed.ok() && owner_.hooks().report_close_error) owner_.hooks().report_close_error(failed.info());
  // Indexes of a table whose held records could not be written get no
  // stamp: the next open rebuilds them from what the file really holds.
  if (failed.ok()) StampIndexes(true);
  Unlock();
  CloseIndexes();
  dbf_.Close();
  filter = nullptr;
  filter_text.clear();
  locate_ = nullptr;
}

// --- Record pointer ----------------------------------------------------------

Status Table::Load(uint32_t recno) {
  // A record inside the read-ahead window is used where it lies, without a copy; any other is read
  // into rec_. Code that changes bytes must therefore call Touch first and write to rec_, not
  // through rec_at_.
  if (const char* p = dbf_.Peek(recno)) {
    rec_at_ = p;
  } else {
    Status s = dbf_.Read(recno, rec_.data());
    if (!s.ok()) return s;
    UseOwn();
  }
  recno_ = recno;
  eof_ = false;
  cur_.synced = false;
  return Status::Ok();
}

// End of file is a blank record numbered one past the last: 11 in a table of 10, 1 in an empty
// one. The cursor is unsynced because this record has no index entry.
void Table::SetEof() {
  rec_ = blank_;
  UseOwn();
  recno_ = dbf_.count() + 1;
  eof_ = true;
  cur_.synced = false;
}

Status Table::MakeEntryWith(const KeyFn& key, const NtxInfo& info, uint32_t recno,
                            std::vector<uint8_t>* entry) {
  Value v = key();
  KeyType t;
  if (!KeyTypeOf(v, &t) || t != info.type)
    return Status::Error(gen::kDataType, std::string(table_msg::kIndexKeyMismatch) + info.key_text, file(),
                         "index");
  entry->resize(static_cast<std::size_t>(info.entry_size()));
  EncodeKey(v, t, info.key_len, entry->data());
  EncodeRecno(recno, entry->data() + info.key_len);
  return Status::Ok();
}

// The shortcut that copies field bytes is tried first; when it declines, the key expression is
// evaluated, which must give the same entry.
Status Table::MakeEntry(OpenIdx& idx, uint32_t recno, std::vector<uint8_t>* entry) {
  if (!idx.bytes.empty() && MakeBytesEntry(idx, recno, entry)) return Status::Ok();
  return MakeEntryWith(idx.key, idx.ntx->info(), recno, entry);
}

// Builds the key from the fields' stored bytes without evaluating anything. All tests come before
// the first write, so a false return leaves *entry alone for the general path. OpenIndex keeps
// parts only when their widths add up to the key length, which puts the record number exactly
// behind the key.
bool Table::MakeBytesEntry(const OpenIdx& idx, uint32_t recno, std::vector<uint8_t>* entry) const {
  for (const BytesPart& p : idx.bytes)
    if (!StrOfRawIsRaw(std::string_view(rec_at_ + p.offset, p.width), p.decimals)) return false;
  if (idx.bytes_usable && !idx.bytes_usable()) return false;
  const NtxInfo& info = idx.ntx->info();
  entry->resize(static_cast<std::size_t>(info.entry_size()));
  uint8_t* out = entry->data();
  for (const BytesPart& p : idx.bytes) {
    std::memcpy(out, rec_at_ + p.offset, p.width);
    out += p.width;
  }
  EncodeRecno(recno, out);
  return true;
}

// Brings cur_.pos to the current record's entry; needs a controlling order. If only the epoch
// differs, the entry bytes are still right and just the position is searched again. If cur_ is not
// synced, the key is evaluated first.
Status Table::SyncCursor() {
  NtxIndex& ntx = *indexes_[static_cast<std::size_t>(order_ - 1)].ntx;
  if (cur_.synced && cur_.epoch == ntx.epoch()) return Status::Ok();
  if (!cur_.synced) {
    Status s = MakeEntry(indexes_[static_cast<std::size_t>(order_ - 1)], recno_, &cur_.entry);
    if (!s.ok()) return s;
  }
  // The entry includes the record number, so among equal keys the search lands on this record's
  // own entry, or on the next greater one if it is not in the index.
  Status s = ntx.LowerBound(cur_.entry.data(), &cur_.pos);
  if (!s.ok()) return s;
  cur_.epoch = ntx.epoch();
  cur_.synced = true;
  return Status::Ok();
}

Status Table::Step(int dir, bool from_edge, bool* moved) {
  *moved = false;
  if (eof_ && dir < 0) from_edge = true;
  if (order_ == 0) {
    uint32_t n = dbf_.count();
    uint32_t r;
    if (from_edge) {
      if (n == 0) return Status::Ok();
      r = dir > 0 ? 1 : n;
    } else {
      if (dir > 0 ? recno_ >= n : recno_ <= 1) return Status::Ok();
      r = dir > 0 ? recno_ + 1 : recno_ - 1;
    }
    Status s = Load(r);
    if (s.ok()) *moved = true;
    return s;
  }
  NtxIndex& ntx = *indexes_[static_cast<std::size_t>(order_ - 1)].ntx;
  NtxIndex::Pos pos;
  Status s;
  if (from_edge) {
    s = dir > 0 ? ntx.First(&pos) : ntx.Last(&pos);
  } else {
    s = SyncCursor();
    if (!s.ok()) return s;
    pos = cur_.pos;
    s = dir > 0 ? ntx.Next(&pos) : ntx.Prev(&pos);
  }
  if (!s.ok() || !pos.valid()) return s;
  std::vector<uint8_t> entry(static_cast<std::size_t>(ntx.entry_size()));
  s = ntx.EntryAt(pos, entry.data());
  if (!s.ok()) return s;
  uint32_t r = DecodeRecno(entry.data() + ntx.info().key_len);
  if (r == 0 || r > dbf_.count())
    return Status::Error(gen::kCorruption,
                         std::string(table_msg::kBadIndex) + std::string(table_msg::kIndexRecordOutN) + std::to_string(r),
                         ntx.path(), "index");
  s = Load(r);
  if (!s.ok()) return s;
  cur_.pos = pos;
  cur_.entry = std::move(entry);
  cur_.epoch = ntx.epoch();
  cur_.synced = true;
  *moved = true;
  return Status::Ok();
}

// Only the first step may start from the edge; later ones go on from the record just refused. When
// no record passes, the pointer is left on the last one tried, so callers must follow *moved ==
// false with SetEof or Restore.
Status Table::StepFiltered(int dir, bool from_edge, bool* moved) {
  Status s = Step(dir, from_edge, moved);
  while (s.ok() && *moved && filter && !filter()) s = Step(dir, false, moved);
  return s;
}

// When no record passes the filter, both flags are set: the blank record at end of file, with bof_
// as well.
Status Table::GoTop() {
  Status fs = FlushRecord();
  if (!fs.ok()) return fs;
  found_ = false;
  bof_ = false;
  if (dbf_.shared()) dbf_.Refresh();  // other stations may have appended
  bool moved;
  Status s = StepFiltered(1, true, &moved);
  if (!s.ok()) return s;
  if (!moved) {
    SetEof();
    bof_ = true;
  }
  return Status::Ok();
}

Status Table::GoBottom() {
  Status fs = FlushRecord();
  if (!fs.ok()) return fs;
  found_ = false;
  bof_ = false;
  if (dbf_.shared()) dbf_.Refresh();
  bool moved;
  eof_ = false;
  Status s = StepFiltered(-1, true, &moved);
  if (!s.ok()) return s;
  if (!moved) {
    SetEof();
    bof_ = true;
  }
  return Status::Ok();
}

// Goes to a record by number even if the filter would refuse it. Zero or a number past the end
// gives end of file, not an error.
Status Table::Goto(uint32_t recno) {
  Status fs = FlushRecord();
  if (!fs.ok()) return fs;
  found_ = false;
  bof_ = false;
  // The known count may be behind what other stations appended, so it is read again only when the
  // number lies beyond it.
  if (recno > dbf_.count()) dbf_.Refresh();
  if (recno == 0 || recno > dbf_.count()) {
    SetEof();
    return Status::Ok();
  }
  return Load(recno);
}

// Puts the pointer back after an internal pass. Unlike Goto it neither flushes nor touches found_
// and bof_, so it can be used in the middle of a flush.
Status Table::Restore(uint32_t recno, bool eof) {
  if (eof || recno == 0 || recno > dbf_.count()) {
    SetEof();
    return Status::Ok();
  }
  return Load(recno);
}

// Three ways through: record order forward in a tight loop, index order forward by StepFiltered,
// and any order backward. Going forward past the last record ends at end of file; going backward
// past the first stays on the last accepted record with bof_ set.
Status Table::Skip(int64_t n) {
  if (dirty_) {  // the scan loop does not build a Status per record
    Status fs = FlushRecord();
    if (!fs.ok()) return fs;
  }
  found_ = false;
  if (n == 0) {
    if (!eof_) return Load(recno_);  // re-reads what other stations wrote
    return Status::Ok();
  }
  bool moved;
  if (n > 0 && order_ == 0) {
    // The scan loop: record order, straight from the read-ahead window.
    bof_ = false;
    // The count is taken once, so records appended by other stations during this call are not
    // visited.
    const uint32_t count = dbf_.count();
    for (; n > 0 && !eof_; --n) {
      uint32_t r = recno_ + 1;
      for (;; ++r) {
        if (r > count) {
          SetEof();
          break;
        }
        if (const char* p = dbf_.Peek(r)) {
          rec_at_ = p;
        } else {
          Status s = dbf_.Read(r, rec_.data());
          if (!s.ok()) return s;
          UseOwn();
        }
        recno_ = r;
        cur_.synced = false;
        // Refused records do not count towards n: if only records 3 and 7 pass the filter, Skip(2)
        // from record 1 ends on 7.
        if (!filter || filter()) break;
      }
    }
    return Status::Ok();
  }
  if (n > 0) {
    bof_ = false;
    for (int64_t i = 0; i < n && !eof_; ++i) {
      Status s = StepFiltered(1, false, &moved);
      if (!s.ok()) return s;
      if (!moved) SetEof();
    }
    return Status::Ok();
  }
  bof_ = false;
  for (int64_t i = 0; i < -n; ++i) {
    // StepFiltered may walk over refused records before it runs out, so the starting place of each
    // step is kept to return to.
    uint32_t r = recno_;
    bool was_eof = eof_;
    Cursor saved = cur_;
    Status s = StepFiltered(-1, false, &moved);
    if (!s.ok()) return s;
    if (!moved) {
      // Past the first record: stay on it with the beginning-of-file flag.
      s = Restore(r, was_eof);
      if (!s.ok()) return s;
      // Restore cleared the cursor through Load; the saved one still describes this record, and
      // putting it back saves evaluating the key.
      if (!was_eof) cur_ = saved;
      bof_ = true;
      break;
    }
  }
  return Status::Ok();
}

// --- Fields ----------------------------------------------------------------

void Table::ReportBadNumber(int i) const {
  const FieldDesc& f = dbf_.fields()[static_cast<std::size_t>(i)];
  last_status = Status::Error(gen::kCorruption,
                              std::string(table_msg::kBadNumber) + f.name +
                                  " of record " + std::to_string(recno_),
                              dbf_.path(), "read");
  ReportDamage();
}

void Table::ReportDamage() const {
  // Once per open table: the value reads as 0 (or "") and the reads go on,
  // but a damaged table is never read silently.
  if (damage_reported_ || !owner_.hooks().report_damage) return;
  // Set before the hook is called, so that damage met by a read inside the hook is not reported
  // again.
  damage_reported_ = true;
  owner_.hooks().report_damage(last_status.info());
}

Value Table::Get(int i) const {
  if (!last_status.ok()) last_status = Status();
  const FieldDesc& f = dbf_.fields()[static_cast<std::size_t>(i)];
  std::string_view raw = GetRaw(i);
  switch (f.type) {
    case FieldType::kChar:
      return Value::Char(std::string(raw));
    case FieldType::kNumeric:
      return Value::Num(GetNum(i), f.width, f.decimals);
    case FieldType::kDate:
      return Value::DateV(ParseDateField(raw));
    case FieldType::kLogical:
      return Value::Bool(ParseLogicalField(raw));
    case FieldType::kMemo: {
      uint32_t block = 0;
      std::string text;
      if (!ParseMemoBlock(raw, &block)) {
        last_status =
            Status::Error(gen::kCorruption, std::string(table_msg::kBadMemoBlock) + f.name,
                          dbf_.path(), "read");
        ReportDamage();
      } else if (block != 0) {
        MemoFile* m = const_cast<DbfFile&>(dbf_).memo();
        Status s = m ? m->Read(block, &text)
                     : Status::Error(gen::kRead, std::string(table_msg::kMemoMissing), dbf_.path(), "read");
        if (!s.ok()) {
          last_status = s;
          ReportDamage();
        }
      }
      return Value::Char(std::move(text), true);
    }
  }
  return Value();
}

// One entry per index, in the order of indexes_, made from whatever rec_at_ points at. WriteRecord
// relies on this to make entries from either the new or the old bytes.
Status Table::KeysOfCurrent(std::vector<std::vector<uint8_t>>* out) {
  out->resize(indexes_.size());
  for (std::size_t k = 0; k < indexes_.size(); ++k) {
    Status s = MakeEntry(indexes_[k], recno_, &(*out)[k]);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status Table::ApplyIndexChanges(const std::vector<std::vector<uint8_t>>& before,
                                const std::vector<std::vector<uint8_t>>& after) {
  // An empty `before` stands for a new record, which has nothing to erase. An index whose entry
  // did not change is skipped, so changing a field outside its key costs it nothing.
  for (std::size_t k = 0; k < indexes_.size(); ++k) {
    NtxIndex& ntx = *indexes_[k].ntx;
    if (!before.empty() && before[k] == after[k]) continue;
    Status s = before.empty() ? Status::Ok() : ntx.Erase(before[k].data());
    if (s.ok()) s = ntx.Insert(after[k].data());
    if (!s.ok()) return s;
    if (static_cast<int>(k) == order_ - 1) {
      // The record moves to its new place in the order.
      cur_.entry = after[k];
      cur_.synced = true;
      // A value the index's epoch does not take in practice: the next SyncCursor searches for the
      // position again, but with the entry already known.
      cur_.epoch = ~uint64_t{0};
    }
  }
  return Status::Ok();
}

Status Table::CheckWritable(const char* op) const {
  if (dbf_.read_only()) return Status::Error(gen::kReadOnly, std::string(table_msg::kReadOnly), file(), op);
  if (dbf_.shared() && !flocked_ &&
      std::find(rlocks_.begin(), rlocks_.end(), recno_) == rlocks_.end())
    return Status::Error(gen::kUnlocked, std::string(table_msg::kNotLocked), file(), op);
  return Status::Ok();
}

// The first change keeps the stored bytes in disk_rec_, from which WriteRecord makes the old index
// entries and DiscardRecord restores the record. Later changes must not copy again, or the old
// keys would be lost and their entries could not be erased.
void Table::Touch() {
  if (dirty_) return;
  Own();
  if (in_index_) disk_rec_ = rec_;
  dirty_ = true;
}

// Drops a held change. A new record of an exclusive table exists only as a reserved number, so
// that is given back and the pointer goes to end of file; an existing record gets its stored bytes
// again.
void Table::DiscardRecord() {
  if (!dirty_) return;
  if (!in_index_ && !dbf_.shared()) {
    dbf_.CancelReserve();  // the new record never reached the file
    SetEof();
  } else if (in_index_) {
    rec_ = disk_rec_;
    UseOwn();
  }
  dirty_ = false;
  in_index_ = true;
}

Status Table::Put(int i, const Value& v) {
  if (eof_) return Status::Ok();  // the blank record at end of file takes no values
  Status s = CheckWritable("put");
  if (!s.ok()) return s;
  const FieldDesc& f = dbf_.fields()[static_cast<std::size_t>(i)];
  const bool was_dirty = dirty_;
  Touch();
  char* at = rec_.data() + dbf_.header().offsets[static_cast<std::size_t>(i)];
  if (f.type != FieldType::kMemo) {
    // A refused value leaves the field's bytes as they were.
    s = EncodeField(f, v, at, file());
    if (!s.ok() && !was_dirty) dirty_ = false;
    return s;
  }
  char old[256];
  const std::size_t width = static_cast<std::size_t>(f.width);
  std::memcpy(old, at, std::min<std::size_t>(width, sizeof old));
  {
    if (!v.is_char()) {
      s = Status::Error(gen::kDataType, std::string(table_msg::kDataType) + f.name, file(), "put");
    } else if (MemoFile* m = dbf_.memo()) {
      uint32_t old_block = 0, block = 0;
      ParseMemoBlock(std::string_view(at, 10), &old_block);
      s = m->Write(v.str(), old_block, &block);
      if (s.ok()) {
        std::string digits = block ? FormatNumber(block, 10, 0) : std::string(10, ' ');
        std::memcpy(at, digits.data(), 10);
      }
    } else {
      s = Status::Error(gen::kWrite, std::string(table_msg::kMemoMissing), file(), "put");
    }
  }
  if (!s.ok()) {
    // Nothing of a refused value stays in the record.
    std::memcpy(at, old, std::min<std::size_t>(width, sizeof old));
    if (!was_dirty) dirty_ = false;
  }
  return s;
}

Status Table::PutRaw(int i, std::string_view bytes) {
  const WorkArea::RawField one{i, bytes};
  std::size_t done;
  return PutRawFields(&one, 1, &done);
}

Status Table::PutRawFields(const WorkArea::RawField* fields, std::size_t n, std::size_t* done) {
  const std::vector<FieldDesc>& descs = dbf_.fields();
  const std::vector<uint32_t>& offsets = dbf_.header().offsets;
  bool writable = false;  // checked at the first field that needs it
  bool touched = false;   // Touch once, before the first field stored
  for (*done = 0; *done < n; ++*done) {
    const WorkArea::RawField& r = fields[*done];
    if (r.field < 0 || static_cast<std::size_t>(r.field) >= descs.size())
      return Status::Error(gen::kNoVar, std::string(table_msg::kNoField), file(), "put");
    if (eof_) continue;
    if (!writable) {
      Status s = CheckWritable("put");
      if (!s.ok()) return s;
      writable = true;
    }
    const FieldDesc& f = descs[static_cast<std::size_t>(r.field)];
    if (f.type == FieldType::kMemo || r.bytes.size() != static_cast<std::size_t>(f.width))
      return Status::Error(gen::kDataWidth, std::string(table_msg::kDataWidth) + f.name, file(),
                           "put");
    if (!touched) {
      Touch();
      touched = true;
    }
    std::memcpy(rec_.data() + offsets[static_cast<std::size_t>(r.field)], r.bytes.data(),
                r.bytes.size());
  }
  return Status::Ok();
}

Status Table::SetDeleted(bool deleted) {
  if (eof_) return Status::Ok();
  Status s = CheckWritable("delete");
  if (!s.ok()) return s;
  char mark = deleted ? '*' : ' ';
  // A mark that is already right does not make the record dirty, so nothing is written for it.
  if (rec_at_[0] == mark) return Status::Ok();
  Touch();
  rec_[0] = mark;
  return Status::Ok();
}

// A flush from anywhere but AppendBlank ends a running append run, so that a move or seek does not
// meet indexes that lag behind the table. The run is ended even if the record could not be
// written, and the first error is returned.
Status Table::FlushRecord() {
  if (run_ && !run_goes_on_ && !flushing_) {
    Status s = WriteRecord();
    Status e = EndAppendRun();
    return s.ok() ? e : s;
  }
  return WriteRecord();
}

Status Table::WriteRecord() {
  if (!dirty_ || flushing_) return Status::Ok();
  struct Guard {
    Table& t;
    ~Guard() {
      t.flushing_ = false;
      t.UseOwn();
    }
  } guard{*this};
  flushing_ = true;
  const std::size_t rl = rec_.size();
  // The deleted mark is not part of any key: a change of it alone leaves
  // the indexes as they are.
  const bool keys_may_change =
      !indexes_.empty() &&
      (!in_index_ || std::memcmp(disk_rec_.data() + 1, rec_.data() + 1, rl - 1) != 0);
  Status s;
  if (keys_may_change) {
    // Both key sets before anything is written: a key that fails or raises
    // leaves file and indexes untouched.
    s = KeysOfCurrent(&keys_after_);
    if (s.ok() && in_index_) {
      // The controlling order already knows the entry it reached the record by.
      keys_before_.resize(indexes_.size());
      rec_at_ = disk_rec_.data();
      for (std::size_t k = 0; k < indexes_.size() && s.ok(); ++k) {
        if (static_cast<int>(k) == order_ - 1 && cur_.synced)
          keys_before_[k] = cur_.entry;
        else
          s = MakeEntry(indexes_[k], recno_, &keys_before_[k]);
      }
      rec_at_ = rec_.data();
    }
    if (!s.ok()) return s;
  }
  s = dbf_.Write(recno_, rec_.data());
  if (!s.ok()) return s;
  const bool was_in_index = in_index_;
  dirty_ = false;
  in_index_ = true;
  if (!keys_may_change) return Status::Ok();
  if (!was_in_index) keys_before_.clear();
  if (run_ && !was_in_index) {
    // A new record of an append run: its entries go to the new file of an
    // index that was empty, while they come in key order, else they wait.
    // Held entries are bounded (about the index page cache): when they fill
    // it they are merged, and the run goes on.
    bool full = false;
    for (std::size_t k = 0; k < indexes_.size(); ++k) {
      const std::vector<uint8_t>& e = keys_after_[k];
      std::vector<uint8_t>& last = run_last_[k];
      if (run_stream_[k] && !run_broken_[k] &&
          (last.empty() || std::memcmp(last.data(), e.data(), e.size()) < 0)) {
        if (run_stream_[k]->Add(e.data()).ok())
          last.assign(e.begin(), e.end());
        else
          run_broken_[k] = true;  // the entries come again from the records
        continue;
      }
      if (run_broken_[k]) continue;
      std::vector<uint8_t>& held = run_entries_[k];
      if (held.size() + e.size() > held.capacity())
        held.reserve(std::min(std::max<std::size_t>(2 * held.capacity(), 4096), kRunBytes));
      held.insert(held.end(), e.begin(), e.end());
      full = full || held.size() + e.size() > kRunBytes;
    }
    if (!full) return Status::Ok();
    Status e = EndAppendRun();
    Status r = StartRun();
    return e.ok() ? r : e;
  }
  return ApplyIndexChanges(keys_before_, keys_after_);
}

void Table::ClearRun() {
  run_ = false;
  run_entries_.clear();
  run_stream_.clear();  // an unfinished new file is removed
  run_last_.clear();
  run_broken_.clear();
}

// Sets up one slot per index in each run vector, so indexes_ must not change during a run;
// opening, creating and closing indexes flush first, which ends it.
Status Table::StartRun() {
  ClearRun();
  const std::size_t n = indexes_.size();
  run_entries_.assign(n, {});
  run_stream_.resize(n);
  run_last_.assign(n, {});
  run_broken_.assign(n, false);
  run_first_ = dbf_.count() + 1;
  for (std::size_t k = 0; k < n; ++k) {
    NtxIndex& ntx = *indexes_[k].ntx;
    // Only an empty index can be written as a new file directly; one with entries needs a merge. A
    // builder that does not start is no error: the entries are held instead.
    if (ntx.entry_count() != 0) continue;
    auto b = std::make_unique<NtxBuilder>(ntx.path(), ntx.info());
    if (b->Start().ok()) run_stream_[k] = std::move(b);
  }
  run_ = true;
  return Status::Ok();
}

// Exclusive use is required because the indexes are behind the table until the run ends. The flush
// also ends a run still going.
Status Table::BeginAppendRun() {
  Status s = NeedExclusive("append");
  if (!s.ok()) return s;
  s = FlushRecord();
  if (!s.ok()) return s;
  return StartRun();
}

// Makes the entries of index k again for all records from run_first_ to the end, replacing those
// held. The record pointer is put back even after a failure, and the first error wins.
Status Table::RecomputeRunEntries(std::size_t k) {
  std::vector<uint8_t>& held = run_entries_[k];
  held.clear();
  uint32_t save_r;
  bool save_eof;
  SaveRestorePoint(&save_r, &save_eof);
  UseOwn();
  Status s;
  std::vector<uint8_t> entry;
  for (uint32_t r = run_first_; r <= dbf_.count() && s.ok(); ++r) {
    s = dbf_.Read(r, rec_.data());
    if (s.ok()) s = MakeEntry(indexes_[k], r, &entry);
    if (s.ok()) held.insert(held.end(), entry.begin(), entry.end());
  }
  Status t = Restore(save_r, save_eof);
  return s.ok() ? t : s;
}

// Writes index k and its held entries into a new file, finished and on disk but not yet renamed.
// The caller commits it, so a failure here leaves the index in use unchanged.
Status Table::MergeRunEntries(std::size_t k, std::unique_ptr<NtxBuilder>* out) {
  NtxIndex& ntx = *indexes_[k].ntx;
  const std::vector<uint8_t>& fresh = run_entries_[k];
  const int esz = ntx.entry_size();
  const std::size_t ez = static_cast<std::size_t>(esz);
  // With entries of 14 bytes, 280 held bytes are 20 entries.
  const std::size_t n = fresh.size() / ez;
  // Records are mostly appended in key order: then no sort is needed.
  bool sorted = true;
  for (std::size_t i = 1; i < n && sorted; ++i)
    sorted = std::memcmp(&fresh[(i - 1) * ez], &fresh[i * ez], ez) < 0;
  std::vector<uint32_t> order;
  if (!sorted) order = SortEntries(fresh, esz);
  // Gives the i-th entry in key order: directly if they came sorted, else through the sorted list
  // of positions.
  auto at = [&](std::size_t i) { return &fresh[(sorted ? i : order[i]) * ez]; };
  auto b = std::make_unique<NtxBuilder>(ntx.path(), ntx.info());
  Status s = b->Start();
  if (!s.ok()) return s;
  // The entries already in the index and the new ones, merged in key order
  // (an entry holds its record number, so no two are equal).
  std::size_t i = 0;
  if (ntx.entry_count() > 0) {
    // Before each old entry, the new ones below it are added: old 2, 5, 9 with new 3, 7 gives 2,
    // 3, 5, 7, 9. What lies above the last old entry is added after the pass.
    s = ntx.ForEachLeaf([&](const uint8_t* entries, int count) -> Status {
      for (int j = 0; j < count; ++j) {
        const uint8_t* e = entries + static_cast<std::size_t>(j) * ez;
        for (; i < n && std::memcmp(at(i), e, ez) < 0; ++i) {
          Status a = b->Add(at(i));
          if (!a.ok()) return a;
        }
        Status a = b->Add(e);
        if (!a.ok()) return a;
      }
      return Status::Ok();
    });
    if (!s.ok()) return s;
  }
  // Sorted leftovers lie side by side in memory and can go in as one block.
  if (sorted && i < n) {
    s = b->AddMany(at(i), static_cast<int>(n - i));
  } else {
    for (; s.ok() && i < n; ++i) s = b->Add(at(i));
  }
  if (s.ok()) s = b->Finish(false);
  if (s.ok()) s = b->Sync();
  if (s.ok()) *out = std::move(b);
  return s;
}

Status Table::EndAppendRun() {
  // Cleared before anything else, so that a flush made while the run is being ended does not end
  // it a second time.
  run_ = false;
  // Drops the run's data on every return, so entries already merged or inserted cannot be applied
  // again.
  struct Clear {
    Table& t;
    ~Clear() { t.ClearRun(); }
  } clear{*this};
  bool any = false;
  for (std::size_t k = 0; k < run_entries_.size(); ++k)
    any = any || !run_entries_[k].empty() || !run_last_[k].empty() || run_broken_[k];
  if (!any) return Status::Ok();
  // The records reach the file before the indexes that point at them.
  Status s = dbf_.FlushTail();
  // An index written as a new file during the run takes its place first.
  for (std::size_t k = 0; k < indexes_.size() && s.ok(); ++k) {
    std::unique_ptr<NtxBuilder> b = std::move(run_stream_[k]);
    // A stream that broke or got no entry is skipped; its builder goes away uncommitted at the end
    // of this pass and the existing index file stays.
    if (!b || run_broken_[k] || run_last_[k].empty()) continue;
    Status t = b->Finish(false);
    if (t.ok()) t = b->Sync();
    if (t.ok()) t = b->Commit();
    if (t.ok()) {
      // Copied because path() refers to a member of the object that is closed and opened again
      // below.
      std::string p = indexes_[k].ntx->path();
      indexes_[k].ntx->Abandon();  // the new file is in place
      s = indexes_[k].ntx->Open(p, dbf_.read_only());
    } else {
      // Not fatal: the entries are made again from the records and merged like held ones.
      run_broken_[k] = true;
    }
  }
  // This also replaces entries held beside the broken stream, so none is merged twice.
  for (std::size_t k = 0; k < indexes_.size() && s.ok(); ++k)
    if (run_broken_[k]) s = RecomputeRunEntries(k);
  // All merged files are written before the first is renamed, so running out of disk space in one
  // leaves all the indexes as they are for the fallback below.
  std::vector<std::unique_ptr<NtxBuilder>> rebuilt(indexes_.size());
  for (std::size_t k = 0; k < indexes_.size() && s.ok(); ++k)
    if (!run_entries_[k].empty()) s = MergeRunEntries(k, &rebuilt[k]);
  if (!s.ok()) {
    // No new file could be written (or the records are still held): the
    // held entries go in one by one, so the open indexes answer for every
    // record.
    rebuilt.clear();
    for (std::size_t k = 0; k < indexes_.size(); ++k) {
      NtxIndex& ntx = *indexes_[k].ntx;
      const std::size_t ez = static_cast<std::size_t>(ntx.entry_size());
      for (std::size_t i = 0; i + ez <= run_entries_[k].size(); i += ez) {
        Status t = ntx.Insert(&run_entries_[k][i]);
        if (!t.ok()) return t;
      }
    }
    cur_.synced = false;
    return s;
  }
  for (std::size_t k = 0; k < indexes_.size(); ++k) {
    if (!rebuilt[k]) continue;
    Status t = rebuilt[k]->Commit();
    // The first error is kept but the loop goes on, so the remaining indexes are still replaced
    // and reopened.
    if (s.ok()) s = t;
    std::string p = indexes_[k].ntx->path();
    indexes_[k].ntx->Abandon();  // the merged file is in place
    t = indexes_[k].ntx->Open(p, dbf_.read_only());
    if (s.ok()) s = t;
  }
  cur_.synced = false;
  if (!s.ok()) return s;
  return StampNewIndexes();
}

Status Table::AppendBlank() {
  found_ = false;
  bof_ = false;
  run_goes_on_ = true;
  Status s = FlushRecord();
  run_goes_on_ = false;
  if (!s.ok()) return s;
  uint32_t r;
  // An exclusive table gets the record when it is first written, complete;
  // a shared one now, so that other stations number theirs after it.
  s = dbf_.shared() ? dbf_.Append(blank_.data(), &r) : dbf_.Reserve(&r);
  if (!s.ok()) {
    if (s.info().gen_code == gen::kAppendLock) owner_.set_net_err(true);
    return s;
  }
  if (dbf_.shared()) {
    // The new record comes locked, as a shared append must.
    Unlock();
    if (TryLock(dbf_.fd(), LockKind::kWrite, kLockRecordBase + r, 1) == 0) rlocks_.push_back(r);
  }
  // Both are a record long: copied in place, no reallocation to consider.
  std::memcpy(rec_.data(), blank_.data(), rec_.size());
  UseOwn();
  recno_ = r;
  eof_ = false;
  cur_.synced = false;
  dirty_ = true;
  in_index_ = false;
  return Status::Ok();
}

// --- Seek / locate -----------------------------------------------------------

Status Table::Seek(const Value& key) {
  Status fs = FlushRecord();
  if (!fs.ok()) return fs;
  found_ = false;
  bof_ = false;
  if (order_ == 0)
    return Status::Error(gen::kNoOrder, std::string(table_msg::kSeekNoOrder), file(), "seek");
  NtxIndex& ntx = *indexes_[static_cast<std::size_t>(order_ - 1)].ntx;
  const NtxInfo& info = ntx.info();
  KeyType t;
  if (!KeyTypeOf(key, &t) || t != info.type)
    return Status::Error(gen::kDataType, std::string(table_msg::kSeekKeyType), ntx.path(),
                         "seek");
  // Entries are at most 254 bytes: no allocation per seek.
  uint8_t target[256] = {};
  uint8_t entry[256];
  const std::size_t esz = static_cast<std::size_t>(info.entry_size());
  std::size_t prefix = static_cast<std::size_t>(info.key_len);
  if (t == KeyType::kChar) {
    const std::string& s = key.str();
    if (s.size() > prefix && s.find_first_not_of(' ', prefix) != std::string::npos) {
      SetEof();
      return Status::Ok();
    }
    prefix = std::min(prefix, s.size());
    std::memcpy(target, s.data(), prefix);
  } else {
    EncodeKey(key, t, info.key_len, target);
  }
  NtxIndex::Pos pos;
  Status s = ntx.LowerBound(target, &pos);
  while (s.ok() && pos.valid()) {
    s = ntx.EntryAt(pos, entry);
    if (!s.ok() || std::memcmp(entry, target, prefix) != 0) break;
    uint32_t r = DecodeRecno(entry + info.key_len);
    if (r == 0 || r > dbf_.count())
      return Status::Error(gen::kCorruption, std::string(table_msg::kBadIndex) + std::string(table_msg::kIndexRecordOut), ntx.path(),
                           "seek");
    s = Load(r);
    if (!s.ok()) return s;
    cur_.pos = pos;
    cur_.entry.assign(entry, entry + esz);
    cur_.epoch = ntx.epoch();
    cur_.synced = true;
    if (!filter || filter()) {
      found_ = true;
      return Status::Ok();
    }
    s = ntx.Next(&pos);
  }
  if (!s.ok()) return s;
  SetEof();
  return Status::Ok();
}

// The condition is kept in locate_ for Continue. `pass` only speeds up the search; whether a
// record matches is still decided by locate_.
Status Table::Locate(CondFn cond, WorkArea::RecordVisitor* pass) {
  locate_ = std::move(cond);
  Status s = GoTop();
  if (!s.ok()) return s;
  if (!locate_) return Status::Ok();
  while (!eof_) {
    if (locate_()) {
      found_ = true;
      return Status::Ok();
    }
    // The pass reads records in file order straight from the table, so it is used only without a
    // controlling order, a held change or an append run.
    if (pass != nullptr && order_ == 0 && !dirty_ && !run_) {
      bool stopped;
      s = ScanForward(*pass, &stopped);
      // If the visitor did not stop, ScanForward has already gone to end of file. If it did, the
      // loop tests locate_ on that record, or steps on when the filter refuses it.
      if (!s.ok() || !stopped) return s;
      // A record the pass could not decide (or its match): decided in full.
      if (!filter || filter()) continue;
    }
    bool moved;
    s = StepFiltered(1, false, &moved);
    if (!s.ok()) return s;
    if (!moved) SetEof();
  }
  return Status::Ok();
}

// Searches from the record after the current one with the condition of the last Locate. Without
// one, or at end of file, it only clears the flags.
Status Table::Continue() {
  Status fs = FlushRecord();
  if (!fs.ok()) return fs;
  found_ = false;
  bof_ = false;
  if (!locate_ || eof_) return Status::Ok();
  bool moved;
  while (true) {
    Status s = StepFiltered(1, false, &moved);
    if (!s.ok()) return s;
    if (!moved) {
      SetEof();
      return Status::Ok();
    }
    if (locate_()) {
      found_ = true;
      return Status::Ok();
    }
  }
}

// --- Indexes -----------------------------------------------------------------

Status Table::CreateIndex(const std::string& path, const std::string& key_text, KeyFn key) {
  if (!key) return Status::Error(gen::kArg, std::string(table_msg::kIndexKeyMissing), path, "index");
  Status fs = FlushRecord();
  if (!fs.ok()) return fs;
  uint32_t save_r;
  bool save_eof;
  SaveRestorePoint(&save_r, &save_eof);
  bool save_bof = bof_;
  TableStamp source;
  Status st = CurrentStamp(&source);
  if (!st.ok()) return st;
  if (dbf_.shared()) source.known = false;  // other stations may write meanwhile
  UseOwn();  // the build loads each record into rec_
  IndexBuildInput in{dbf_, rec_, recno_, eof_, key, key_text, path, source};
  Status s = BuildIndexFile(in);
  Status r = Restore(save_r, save_eof);
  bof_ = save_bof;
  if (!s.ok()) return s;
  // An index of that file open here now reads the new file.
  for (auto& idx : indexes_)
    if (idx.ntx->path() == path) {
      idx.ntx->Abandon();  // its pages belong to the file just replaced
      s = idx.ntx->Open(path, dbf_.read_only());
      if (!s.ok()) return s;
      idx.key = key;
      idx.bytes.clear();  // the new key is evaluated
      cur_.synced = false;
    }
  return r;
}

// Adds the index only after it has opened, so a failure leaves the list and the order as they
// were.
Status Table::OpenIndex(const std::string& path, KeyFn key, const FieldBytesKey& bytes) {
  Status fs = FlushRecord();
  if (!fs.ok()) return fs;
  auto ntx = std::make_unique<NtxIndex>();
  Status s = ntx->Open(path, dbf_.read_only());
  if (!s.ok()) return s;
  std::vector<BytesPart> parts;
  int len = 0;
  const auto& fields = dbf_.header().fields;
  // One field that is missing or not numeric rules out the byte shortcut for the whole key. Fields
  // of 6 and 4 bytes qualify for an index with a key length of 10, but not for one of 12.
  for (int f : bytes.fields) {
    if (f < 0 || static_cast<std::size_t>(f) >= fields.size() ||
        fields[static_cast<std::size_t>(f)].type != FieldType::kNumeric) {
      parts.clear();
      len = 0;
      break;
    }
    const Slot& slot = slots_[static_cast<std::size_t>(f)];
    parts.push_back({slot.offset, slot.width, fields[static_cast<std::size_t>(f)].decimals});
    len += static_cast<int>(slot.width);
  }
  // A key cut or padded to the index's length is left to the general path.
  if (ntx->info().type != KeyType::kChar || len != ntx->info().key_len) parts.clear();
  indexes_.push_back({std::move(ntx), std::move(key), std::move(parts), bytes.usable});
  // The first index opened takes control of the order; later ones wait for SetOrder.
  if (order_ == 0 && indexes_.size() == 1) order_ = 1;
  cur_.synced = false;
  return Status::Ok();
}

void Table::CloseIndexes() {
  // A record that cannot be written is dropped, since the entries it needs could not be made once
  // the indexes are gone.
  if (!FlushRecord().ok()) DiscardRecord();
  dbf_.FlushTail();  // the records before the indexes that point at them
  indexes_.clear();
  order_ = 0;
  cur_.synced = false;
}

// Orders count from 1, and anything out of range means record order: with 2 indexes, 3 gives 0.
// The pointer stays on its record, and the next step looks up its entry in the new order.
Status Table::SetOrder(int n) {
  Status fs = FlushRecord();
  if (!fs.ok()) return fs;
  order_ = (n >= 1 && n <= static_cast<int>(indexes_.size())) ? n : 0;
  cur_.synced = false;
  return Status::Ok();
}

// Filled in a local first, so *out is untouched on failure.
Status Table::CurrentStamp(TableStamp* out) {
  TableStamp st;
  Status s = dbf_.Settle(&st.size, &st.mtime_ns);
  if (!s.ok()) return s;
  st.records = dbf_.count();
  st.known = true;
  *out = st;
  return Status::Ok();
}

void Table::StampIndexes(bool releasing) {
  if (indexes_.empty() || dbf_.read_only() || dirty_) return;
  TableStamp st;
  if (!CurrentStamp(&st).ok()) return;
  // The stamp says what the index holds: its own count of entries, beside the
  // file as this program's count of records makes it. A file of another
  // length was written by another program the index never saw (an append
  // without the lock): such an index gets no stamp and is rebuilt at the
  // next open.
  // (Bytes after the last whole record, an end mark or a writer's padding,
  // do not count.)
  const int64_t body = st.size - static_cast<int64_t>(dbf_.header().header_length);
  const bool file_ours =
      body >= 0 && body / std::max(1, dbf_.record_length()) == static_cast<int64_t>(st.records);
  for (auto& idx : indexes_) {
    if (dbf_.shared() && idx.ntx->HeldElsewhere()) continue;
    TableStamp held = st;
    held.records = idx.ntx->entry_count();
    idx.ntx->SetSource(file_ours ? held : TableStamp{});
  }
  if (!releasing) return;
  // File times advance in ticks of a few milliseconds: a write by another
  // program in the tick of our last write would leave the time unchanged.
  // Holding the table until the tick has passed makes any later write show.
  for (int waited = 0; waited < 50; ++waited) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec > st.mtime_ns) break;
    timespec step{0, 1000000};
    nanosleep(&step, nullptr);
  }
}

bool Table::IndexAgrees(const NtxIndex& probe, std::string* why) {
  const TableStamp& was = probe.source();
  if (!was.known) {
    *why = std::string(table_msg::kStaleNoSource);
    return false;
  }
  TableStamp now;
  if (!CurrentStamp(&now).ok()) return true;  // nothing to compare with: keep it
  if (was.records != now.records) {
    *why = std::string(table_msg::kStaleBuiltFor) + std::to_string(was.records) +
           std::string(table_msg::kStaleRecordsHas) + std::to_string(now.records);
    return false;
  }
  if (was.size != now.size || was.mtime_ns != now.mtime_ns) {
    *why = std::string(table_msg::kStaleWrittenAfter);
    return false;
  }
  return true;
}

// Keys, byte parts and the order stay as they are; only the file behind each index is new.
Status Table::ReopenIndexes() {
  for (auto& idx : indexes_) {
    std::string p = idx.ntx->path();
    idx.ntx->Abandon();  // the rebuilt file is in place; the old pages are gone
    Status s = idx.ntx->Open(p, dbf_.read_only());
    if (!s.ok()) return s;
  }
  cur_.synced = false;
  return Status::Ok();
}

// --- Locks -----------------------------------------------------------------

bool Table::RLock() {
  if (!FlushRecord().ok()) return false;  // written while the old lock holds
  // The blank record at end of file has nothing to lock, and puts to it are ignored anyway.
  if (eof_) return true;
  if (!dbf_.shared()) {
    rlocks_.assign(1, recno_);
    return true;
  }
  // The old locks go before the new one is tried, so a failed attempt leaves this table with no
  // lock at all.
  Unlock();
  if (TryLock(dbf_.fd(), LockKind::kWrite, kLockRecordBase + recno_, 1) != 0) return false;
  rlocks_.push_back(recno_);
  return true;
}

bool Table::FLock() {
  if (!FlushRecord().ok()) return false;
  if (!dbf_.shared()) {
    flocked_ = true;
    return true;
  }
  Unlock();
  // The span starts at the same base as the record locks, so a record locked by another station
  // makes this fail.
  if (TryLock(dbf_.fd(), LockKind::kWrite, kLockRecordBase, kLockSpan) != 0) return false;
  flocked_ = true;
  return true;
}

void Table::Unlock() {
  // A changed record is written before its lock goes.
  if (dirty_ && dbf_.shared()) {
    // There is no status to return here, so a failed write is left in last_status.
    Status s = FlushRecord();
    if (!s.ok()) last_status = s;
  }
  if (dbf_.is_open() && dbf_.shared() && (flocked_ || !rlocks_.empty()))
    UnlockRange(dbf_.fd(), kLockRecordBase, kLockSpan);
  flocked_ = false;
  rlocks_.clear();
}

// The table is forced to disk first, so the stamp describes its final state; each index then
// writes that stamp with its own sync. All indexes are synced even after one fails, and the first
// error is returned.
Status Table::Commit() {
  Status s = FlushRecord();
  if (!s.ok()) return s;
  s = dbf_.Sync();
  if (s.ok()) StampIndexes();
  for (auto& idx : indexes_) {
    Status t = idx.ntx->Sync();
    if (s.ok()) s = t;
  }
  return s;
}

Status Table::NeedExclusive(const char* op) const {
  if (dbf_.shared())
    return Status::Error(gen::kShared, std::string(table_msg::kExclusive) + op, dbf_.path(),
                         op);
  if (dbf_.read_only()) return Status::Error(gen::kReadOnly, std::string(table_msg::kReadOnly), dbf_.path(), op);
  return Status::Ok();
}

Status Table::LockReplacement(const std::string& temp_path, int* new_fd) {
  int fd = ::open(temp_path.c_str(), O_RDWR);
  if (fd < 0)
    return Status::Error(gen::kOpen, std::string(table_msg::kOpen) + ": " + SystemErrorText(errno), temp_path,
                         "open", DosErrorCode(errno));
  int rc = TryLock(fd, LockKind::kWrite, 0, kLockOpenLen);
  if (rc) {
    ::close(fd);
    return Status::Error(gen::kLock, std::string(table_msg::kLock), temp_path, "lock", DosErrorCode(rc));
  }
  *new_fd = fd;
  return Status::Ok();
}

}  // namespace velt
