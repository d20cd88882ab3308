// Pack, zap and total: the operations that write a whole new file. Each one
// writes a temporary file, forces it to disk and renames it into place.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <thread>

#include "runtime/platform/file_system.h"
#include "runtime/platform/dos_error.h"
#include "runtime/table/field_codec.h"
#include "runtime/table/index_build.h"
#include "runtime/table/table.h"
#include "runtime/value/number_rules.h"
#include "runtime/table/table_messages.h"

namespace velt {
namespace {

// Records read per step by the chunked loops below, so a buffer holds at most this many records
// whatever the table's size.
constexpr uint32_t kChunkRecords = 8192;

// The path reported is that of the file being produced, not of the temporary one the failing call
// may have worked on.
Status WriteFail(const std::string& path, int rc) {
  return Status::Error(gen::kWrite, std::string(table_msg::kWrite) + ": " + SystemErrorText(rc), path, "write",
                       DosErrorCode(rc));
}

// The C library counts years from 1900 and months from 0, so 124 and 0 are stored as 2024 and 1.
void StampToday(DbfHeader* h) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  h->year = tm.tm_year + 1900;
  h->month = tm.tm_mon + 1;
  h->day = tm.tm_mday;
}

// Buffered appends to an AtomicFile.
class Writer {
 public:
  // Nothing is written on destruction: the caller must end with Flush, or the last bytes stay in
  // the buffer.
  explicit Writer(fs::AtomicFile& f) : f_(f) { buf_.reserve(1 << 20); }
  int Add(const char* p, std::size_t n) {
    buf_.insert(buf_.end(), p, p + n);
    // A result of 0 may mean only that the bytes are buffered; a write error comes out of the call
    // that empties the buffer.
    return buf_.size() >= (1u << 20) ? Flush() : 0;
  }
  // The buffer is cleared even when the write fails, so the bytes are not tried again and callers
  // must stop at the first non-zero code.
  int Flush() {
    int rc = buf_.empty() ? 0 : f_.Write(buf_.data(), buf_.size());
    written_ += buf_.size();
    buf_.clear();
    // Let the disk start on what is written, so the final flush waits less.
    if (written_ >= (8u << 20)) {
      f_.StartWriteback();
      written_ = 0;
    }
    return rc;
  }

 private:
  fs::AtomicFile& f_;
  std::vector<char> buf_;
  std::size_t written_ = 0;
};

}  // namespace

// Calls fn in record order, first through mapped windows; if a mapping fails, plain reads take
// over at the record reached, so no record is reported twice.
Status Table::ScanDeletedMarks(const std::function<void(uint32_t, bool)>& fn) {
  const uint32_t count = dbf_.count();
  const std::size_t rl = static_cast<std::size_t>(dbf_.record_length());
  const std::size_t hl = dbf_.header().header_length;
  std::size_t len = hl + static_cast<std::size_t>(count) * rl;
  if (count == 0) return Status::Ok();
  // Read-only mappings of 16 MB at a time touch one byte per record instead
  // of copying the records, and keep the memory used bounded.
  constexpr std::size_t kWindow = std::size_t{16} << 20;
  uint32_t r = 1;
  bool mapped = true;
  while (r <= count && mapped) {
    std::size_t first = hl + static_cast<std::size_t>(r - 1) * rl;
    // mmap wants an offset on a page boundary, so the window starts a little before its first
    // record: with a header of 100 bytes and records of 50, record 100 lies at 5050 and the window
    // starts at 4096.
    std::size_t start = first & ~(std::size_t{4095});
    std::size_t end = std::min(len, start + kWindow);
    void* m =
        ::mmap(nullptr, end - start, PROT_READ, MAP_SHARED, dbf_.fd(), static_cast<off_t>(start));
    if (m == MAP_FAILED) {
      mapped = false;
      break;
    }
    ::madvise(m, end - start, MADV_SEQUENTIAL);
    // Shifted back by the window's start, so that offsets counted from the beginning of the file
    // can index it directly.
    const char* base = static_cast<const char*>(m) - start;
    // Only records lying whole inside the window are taken; one cut by its end is left for the
    // next window, which is placed from r.
    for (; r <= count && hl + static_cast<std::size_t>(r) * rl <= end; ++r)
      fn(r, base[hl + static_cast<std::size_t>(r - 1) * rl] == '*');
    ::munmap(m, end - start);
  }
  if (r > count) return Status::Ok();
  std::vector<char> chunk(std::min<uint32_t>(count, kChunkRecords) * rl);
  for (uint32_t base = r; base <= count; base += kChunkRecords) {
    // The last chunk is shorter: with 10000 records, base 8193 leaves 1808.
    uint32_t n = std::min(kChunkRecords, count - base + 1);
    Status s = dbf_.ReadRange(base, n, chunk.data());
    if (!s.ok()) return s;
    for (uint32_t k = 0; k < n; ++k) fn(base + k, chunk[k * rl] == '*');
  }
  return Status::Ok();
}

// Rebuilt files carry no table state (the table's was not final while they
// were written): recorded once all are in place. A crash before that leaves
// indexes that the next open rebuilds.
Status Table::StampNewIndexes() {
  // StampIndexes only notes the state in each index, to be written with a clean flush, so the Sync
  // of each one must come after it.
  StampIndexes();
  for (auto& idx : indexes_) {
    Status s = idx.ntx->Sync();
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// Nothing in place is replaced until the new table and all new indexes are complete. Errors before
// the table's Commit therefore return with the old files still in use; after it, the remaining
// steps are carried through and the first error is kept.
Status Table::Pack() {
  Status s = NeedExclusive("pack");
  if (!s.ok()) return s;
  // This also ends an append run, so the indexes hold all their entries before they are rewritten.
  s = FlushRecord();
  if (s.ok()) s = dbf_.FlushTail();  // the scans below map the file
  if (!s.ok()) return s;
  for (auto& idx : indexes_) {
    s = idx.ntx->Flush();  // the rewrite reads the pages from the file
    if (!s.ok()) return s;
  }
  Own();  // the window into the old file goes away
  const uint32_t count = dbf_.count();
  const std::size_t rl = static_cast<std::size_t>(dbf_.record_length());
  const std::string& path = file();
  // The copy still carries the old record count; the number kept is written over it once the
  // records are out.
  DbfHeader h = dbf_.header();
  StampToday(&h);
  fs::AtomicFile out;
  int rc = out.Create(path);
  if (rc) return WriteFail(path, rc);
  // The renumbering first, from the deleted marks alone; then the new table
  // and every index are written at the same time, each in a thread of its
  // own (each reads only its old file and the renumbering).
  Renumbering numbers(count);
  uint32_t kept = 0;
  s = ScanDeletedMarks([&](uint32_t r, bool deleted) {
    if (deleted)
      numbers.Remove(r);
    else
      ++kept;
  });
  if (!s.ok()) return s;
  // The renumbering is complete here, before the threads that share it start.
  numbers.Seal();
  // Set only by the table thread and read only after its join, so it needs no lock.
  Status table_result;
  std::thread table_writer([&] {
    std::string head = SerializeDbfHeader(h);
    Writer w(out);
    int e = w.Add(head.data(), head.size());
    // The inner max leaves room for one record when the table is empty.
    std::vector<char> chunk(std::min<uint32_t>(std::max<uint32_t>(count, 1), kChunkRecords) * rl);
    for (uint32_t base = 1; e == 0 && base <= count; base += kChunkRecords) {
      uint32_t n = std::min(kChunkRecords, count - base + 1);
      Status rs = dbf_.ReadRange(base, n, chunk.data());
      if (!rs.ok()) {
        table_result = rs;
        return;
      }
      // Runs of kept records go out in one piece.
      std::size_t run = 0, run_len = 0;
      // With five records of which the third is deleted, the first two go out in one Add, the
      // third is passed over and the last two go out after the loop. A run never crosses chunks,
      // since the next read overwrites the buffer.
      for (uint32_t k = 0; k < n && e == 0; ++k) {
        if (chunk[k * rl] == '*') {
          if (run_len) e = w.Add(&chunk[run], run_len);
          run_len = 0;
          continue;
        }
        if (run_len == 0) run = k * rl;
        run_len += rl;
      }
      if (e == 0 && run_len) e = w.Add(&chunk[run], run_len);
    }
    char eof = static_cast<char>(kDbfEof);
    if (e == 0) e = w.Add(&eof, 1);
    // The flush must precede the count: in a small table the header is still buffered until now,
    // and would go out over it.
    if (e == 0) e = w.Flush();
    char c[4];
    EncodeCount(kept, c);
    if (e == 0) e = fs::PWriteAll(out.fd(), c, 4, 4);
    if (e == 0) e = out.Sync();
    if (e) table_result = WriteFail(path, e);
  });
  // Sized before the threads start, so each worker fills its own element and the vectors never
  // move under them.
  std::vector<std::unique_ptr<NtxBuilder>> rebuilt(indexes_.size());
  std::vector<Status> results(indexes_.size());
  {
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < indexes_.size(); ++k)
      workers.emplace_back([&, k] {
        results[k] = RewriteIndex(*indexes_[k].ntx, numbers, &rebuilt[k]);
        if (results[k].ok()) results[k] = rebuilt[k]->Sync();
      });
    for (auto& w : workers) w.join();
  }
  // All threads are joined before any result can cause a return, because they hold references to
  // locals of this function.
  table_writer.join();
  if (!table_result.ok()) return table_result;
  for (const auto& r : results)
    if (!r.ok()) return r;
  int nfd;
  // The lock is taken on the temporary file, so the table is already locked when it appears under
  // its real name.
  s = LockReplacement(out.temp_path(), &nfd);
  if (!s.ok()) return s;
  rc = out.Commit();
  if (rc) {
    ::close(nfd);
    return WriteFail(path, rc);
  }
  s = dbf_.Adopt(nfd);
  // The table is already replaced, so every index is put in place even after an error; an old one
  // would refer to the old record numbers.
  for (auto& b : rebuilt) {
    Status t = b->Commit();
    if (s.ok()) s = t;
  }
  Status t = ReopenIndexes();
  if (s.ok()) s = t;
  if (!s.ok()) return s;
  s = StampNewIndexes();
  if (!s.ok()) return s;
  // Record numbers may have changed, so the former position means nothing now.
  return GoTop();
}

Status Table::Zap() {
  Status s = NeedExclusive("zap");
  if (!s.ok()) return s;
  // Must come before the table is replaced, or a later flush could write the changed record into
  // the emptied file.
  DiscardRecord();  // every record goes, the changed one too
  ClearRun();       // and the entries of an append run with them
  Own();            // the window into the old file goes away
  const std::string& path = file();
  DbfHeader h = dbf_.header();
  StampToday(&h);
  h.record_count = 0;
  fs::AtomicFile out;
  int rc = out.Create(path);
  if (rc) return WriteFail(path, rc);
  std::string bytes = SerializeDbfHeader(h);
  bytes.push_back(static_cast<char>(kDbfEof));
  rc = out.Write(bytes.data(), bytes.size());
  if (rc) return WriteFail(path, rc);
  // All empty indexes are built before the table's Commit, so a failure here leaves the table as
  // it was.
  std::vector<std::unique_ptr<NtxBuilder>> rebuilt;
  for (auto& idx : indexes_) {
    std::unique_ptr<NtxBuilder> b;
    s = EmptyIndexLike(*idx.ntx, &b);
    if (!s.ok()) return s;
    rebuilt.push_back(std::move(b));
  }
  int nfd;
  s = LockReplacement(out.temp_path(), &nfd);
  if (!s.ok()) return s;
  rc = out.Commit();
  if (rc) {
    ::close(nfd);
    return WriteFail(path, rc);
  }
  // The memo file is emptied only after the table is replaced, so a failed rename does not leave
  // records pointing at lost texts.
  if (MemoFile* m = dbf_.memo()) {
    std::string mp = m->path();
    s = MemoFile::CreateEmpty(mp);
    if (s.ok()) s = m->Open(mp, false);
  }
  Status t = dbf_.Adopt(nfd);
  if (s.ok()) s = t;
  for (auto& b : rebuilt) {
    t = b->Commit();
    if (s.ok()) s = t;
  }
  t = ReopenIndexes();
  if (s.ok()) s = t;
  if (!s.ok()) return s;
  s = StampNewIndexes();
  if (!s.ok()) return s;
  return GoTop();
}

// Writes one record for each group of neighbouring records with the same key in the controlling
// order, with the named fields summed; the other fields come from the group's first record.
// Without an order, equal keys need not be adjacent, hence the error.
Status Table::Total(const std::string& dest, const std::vector<std::string>& sum_fields,
                    CondFn cond) {
  if (order_ == 0)
    return Status::Error(gen::kNoOrder, std::string(table_msg::kTotalNoOrder), file(), "total");
  if (dest == file()) return Status::Error(gen::kCreate, std::string(table_msg::kTotalSelf), dest, "total");
  // The variable does not hide the namespace of the same name: lookup before :: ignores variables.
  Status fs = FlushRecord();
  if (!fs.ok()) return fs;
  const auto& fields = dbf_.fields();
  std::vector<int> sums;
  for (const auto& name : sum_fields) {
    int i = area_.FieldIndex(name);
    if (i < 0) return Status::Error(gen::kNoVar, std::string(table_msg::kNoField) + ": " + name, file(), "total");
    if (fields[static_cast<std::size_t>(i)].type != FieldType::kNumeric)
      return Status::Error(gen::kDataType, std::string(table_msg::kTotalNotNumeric) + name, file(),
                           "total");
    sums.push_back(i);
  }
  DbfHeader h;
  // Same fields, so same layout: the loop copies whole records across and counts on the offsets
  // being equal.
  h.fields = fields;
  h.Layout();
  h.version = h.has_memo() ? kDbfVersionMemo : kDbfVersion;
  StampToday(&h);
  const std::size_t rl = h.record_length;
  fs::AtomicFile out;
  int rc = out.Create(dest);
  if (rc)
    return Status::Error(gen::kCreate, std::string(table_msg::kCreate) + SystemErrorText(rc), dest,
                         "total", DosErrorCode(rc));
  std::string head = SerializeDbfHeader(h);
  Writer w(out);
  rc = w.Add(head.data(), head.size());
  MemoFile memo;
  Status s;
  if (h.has_memo()) {
    std::string mp = MemoPathFor(dest);
    s = MemoFile::CreateEmpty(mp);
    if (s.ok()) s = memo.Open(mp, false);
    if (!s.ok()) return s;
  }

  uint32_t save_r;
  bool save_eof;
  // The walk below moves the current record; the position is put back afterwards, also when the
  // walk fails.
  SaveRestorePoint(&save_r, &save_eof);
  // Only this many bytes of an entry are compared, since an entry also depends on the record
  // number, which differs within a group.
  const std::size_t key_len =
      static_cast<std::size_t>(indexes_[static_cast<std::size_t>(order_ - 1)].ntx->info().key_len);
  std::vector<char> run(rl);
  std::vector<uint8_t> run_key;
  std::vector<double> acc(sums.size());
  bool open = false;
  uint32_t written = 0;
  auto flush_run = [&]() -> Status {
    for (std::size_t k = 0; k < sums.size(); ++k) {
      const FieldDesc& f = fields[static_cast<std::size_t>(sums[k])];
      // Sums are rounded to the field's decimals, halves away from zero: with two decimals 10.125
      // becomes 10.13 and -10.125 becomes -10.13.
      Status e = EncodeField(f, Value::Num(RoundHalfAway(acc[k], f.decimals), f.width, f.decimals),
                             &run[h.offsets[static_cast<std::size_t>(sums[k])]], dest);
      if (!e.ok()) return e;
    }
    // The group's first record may carry a deleted mark; the total does not.
    run[0] = ' ';
    ++written;
    int e = w.Add(run.data(), rl);
    return e ? WriteFail(dest, e) : Status::Ok();
  };
  s = GoTop();
  while (s.ok() && !eof_) {
    if (!cond || cond()) {
      // Brings cur_.entry in line with the current record; the key comparison below relies on it.
      s = SyncCursor();
      if (!s.ok()) break;
      // Keys A, A, B with values 10, 5, 7 give two records: A with 15, written when B arrives, and
      // B with 7, written after the loop.
      if (open && std::memcmp(run_key.data(), cur_.entry.data(), key_len) == 0) {
        for (std::size_t k = 0; k < sums.size(); ++k) acc[k] += GetNum(sums[k]);
      } else {
        if (open && !(s = flush_run()).ok()) break;
        std::memcpy(run.data(), record(), rl);
        for (std::size_t i = 0; i < fields.size() && s.ok(); ++i) {
          if (fields[i].type != FieldType::kMemo) continue;
          Value text = Get(static_cast<int>(i));
          uint32_t block = 0;
          // Block numbers in the copied record refer to the source's memo file, so the text is
          // stored in the new one and its block number replaces the old. Block 0 is written as ten
          // spaces.
          s = memo.Write(text.str(), 0, &block);
          std::string digits = block ? FormatNumber(block, 10, 0) : std::string(10, ' ');
          std::memcpy(&run[h.offsets[i]], digits.data(), 10);
        }
        if (!s.ok()) break;
        // A copy is kept because the cursor's entry changes as the walk moves on.
        run_key.assign(cur_.entry.begin(),
                       cur_.entry.begin() + static_cast<std::ptrdiff_t>(key_len));
        for (std::size_t k = 0; k < sums.size(); ++k) acc[k] = GetNum(sums[k]);
        open = true;
      }
    }
    bool moved;
    // Stepping is outside the condition, so records it rejects are passed over without splitting a
    // group.
    s = StepFiltered(1, false, &moved);
    if (s.ok() && !moved) SetEof();
  }
  // The last group has no following key to close it. If no record passed, nothing is open and the
  // result has no records.
  if (s.ok() && open) s = flush_run();
  Status back = Restore(save_r, save_eof);
  if (!s.ok()) return s;
  char eof = static_cast<char>(kDbfEof);
  if (rc == 0) rc = w.Add(&eof, 1);
  if (rc == 0) rc = w.Flush();
  char c[4];
  EncodeCount(written, c);
  // The number of groups is known only now, so it replaces the count in the header already
  // flushed.
  if (rc == 0) rc = fs::PWriteAll(out.fd(), c, 4, 4);
  if (rc == 0) rc = out.Commit();
  if (rc) return WriteFail(dest, rc);
  if (memo.is_open()) memo.Sync();
  return back;
}

}  // namespace velt
