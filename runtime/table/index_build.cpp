/*
 * Builds an index by evaluating the key of each table record, sorting the results and feeding them
 * to an NtxBuilder; it also derives new indexes from an existing one without evaluating keys.
 * BuildIndexFile packs key bytes and record number into entries of one fixed size, and SortEntries
 * puts a run of them in order. When one run holds the whole table it goes straight to the builder;
 * otherwise the sorted runs are appended to a RunFile and MergeRuns combines them. The builder is
 * started only after the keys are evaluated, is given entries in ascending byte order, and is
 * finished last.
 */
#include "runtime/table/index_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "runtime/platform/dos_error.h"
#include "runtime/platform/file_system.h"
#include "runtime/table/table_messages.h"

namespace velt {
namespace {

constexpr uint32_t kChunkRecords = 4096;

struct Item {
  uint64_t prefix;  // first 8 entry bytes, big-endian: most comparisons stop here
  // Position in the arena, counted in entries: sorting moves these small items and leaves the
  // entries where they are.
  uint32_t idx;
};

}  // namespace

// Returns entry positions in ascending byte order and leaves `arena` unchanged. The number of
// entries comes from the arena's size, so the arena must hold exactly the entries to sort. Entries
// end in their record number, which makes them distinct, so the unstable std::sort still has only
// one possible result.
std::vector<uint32_t> SortEntries(const std::vector<uint8_t>& arena, int esz) {
  const std::size_t n = arena.size() / static_cast<std::size_t>(esz);
  std::vector<Item> items(n);
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t* e = &arena[i * static_cast<std::size_t>(esz)];
    uint64_t p = 0;
    // Entries shorter than 8 bytes are filled with zeros on the right: the six bytes 41 42 00 00
    // 00 07 give 0x4142000000070000. Comparing two prefixes as integers therefore gives the same
    // order as comparing the bytes.
    for (int k = 0; k < 8; ++k) p = (p << 8) | (k < esz ? e[k] : 0);
    items[i] = {p, static_cast<uint32_t>(i)};
  }
  const std::size_t rest = esz > 8 ? static_cast<std::size_t>(esz - 8) : 0;
  auto less = [&](const Item& a, const Item& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (rest == 0) return false;
    return std::memcmp(&arena[a.idx * static_cast<std::size_t>(esz) + 8],
                       &arena[b.idx * static_cast<std::size_t>(esz) + 8], rest) < 0;
  };
  unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  if (n < 200000) threads = 1;
  // Sort slices in parallel, then merge neighbours pairwise.
  std::vector<std::size_t> bounds;
  // Neighbouring slices share a bound, so nothing is skipped or sorted twice: 200003 entries on 4
  // threads give 0, 50000, 100001, 150002, 200003.
  for (unsigned t = 0; t <= threads; ++t) bounds.push_back(n * t / threads);
  {
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
      pool.emplace_back(
          [&, t] { std::sort(items.begin() + bounds[t], items.begin() + bounds[t + 1], less); });
    // The calling thread sorts slice 0 itself. All slices must be joined before the merging below,
    // which needs both halves sorted.
    std::sort(items.begin() + bounds[0], items.begin() + bounds[1], less);
    for (auto& th : pool) th.join();
  }
  while (bounds.size() > 2) {
    std::vector<std::size_t> next;
    std::vector<std::thread> pool;
    for (std::size_t i = 0; i + 2 < bounds.size(); i += 2) {
      std::size_t a = bounds[i], b = bounds[i + 1], c = bounds[i + 2];
      pool.emplace_back([&, a, b, c] {
        std::inplace_merge(items.begin() + a, items.begin() + b, items.begin() + c, less);
      });
      next.push_back(a);
    }
    // An even number of bounds means an odd number of slices, so the last one had no partner. Its
    // start is kept and it waits for the next round: bounds 0, a, b, c become 0, b, c.
    if (bounds.size() % 2 == 0) next.push_back(bounds[bounds.size() - 2]);
    next.push_back(bounds.back());
    for (auto& th : pool) th.join();
    bounds.swap(next);
  }
  std::vector<uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = items[i].idx;
  return order;
}

namespace {

// Entries and their sort items of one run take at most this much: a table
// whose entries do not fit is sorted in runs kept in an unnamed file beside
// the index (page cache, not the process's own memory) and merged from it.
constexpr std::size_t kRunBytes = std::size_t{8} << 20;
std::size_t run_bytes = kRunBytes;
constexpr std::size_t kSortItemBytes = sizeof(Item) + sizeof(uint32_t);
constexpr std::size_t kWriteBytes = std::size_t{256} << 10;
constexpr std::size_t kMergeBufferBytes = std::size_t{64} << 10;

Status RunFault(const std::string& path, int err) {
  return Status::Error(gen::kWrite, std::string(table_msg::kIndexWrite) + SystemErrorText(err), path,
                       "index", DosErrorCode(err));
}

// The sorted runs, one after the other, in a file without a name.
class RunFile {
 public:
  ~RunFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Returns 0 or an errno value. The file lies in the index's directory, so it uses space on that
  // file system. In the mkstemp case the name is removed at once, and the data lives until the
  // destructor closes the descriptor.
  int Open(const std::string& index_path) {
    std::string dir = std::filesystem::path(index_path).parent_path().string();
    if (dir.empty()) dir = ".";
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return 0;
    std::string name = dir + "/.ntxrun.XXXXXX";  // a file system without unnamed files
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) return errno;
    ::unlink(name.c_str());
    return 0;
  }
  uint64_t size() const { return size_; }
  int Append(const uint8_t* p, std::size_t n) {
    int rc = fs::PWriteAll(fd_, p, n, static_cast<off_t>(size_));
    // Advanced only after a complete write, because size() also serves as the starting offset of
    // the next run.
    if (rc == 0) size_ += n;
    return rc;
  }
  int Read(uint64_t at, uint8_t* p, std::size_t n) const {
    while (n > 0) {
      ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      if (got == 0) return EIO;  // the file is shorter than what was written
      p += got;
      at += static_cast<uint64_t>(got);
      n -= static_cast<std::size_t>(got);
    }
    return 0;
  }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// One sorted run being merged: its entries come through a small buffer.
struct RunReader {
  uint64_t at;          // next unread byte in the run file
  uint64_t left;        // entries not yet in the buffer
  std::vector<uint8_t> buf;
  std::size_t pos = 0, end = 0;  // bytes of buf: current entry, end of the loaded ones
};

// Merges the runs into the builder, smallest entry first.
Status MergeRuns(const RunFile& file, std::vector<RunReader>& runs, std::size_t esz,
                 NtxBuilder& b, const std::string& path) {
  // Loads the next whole entries of a run; pos == end afterwards means the run is used up. The
  // buffer must have room for at least one entry, or a run with entries left would look finished.
  auto refill = [&](RunReader& r) -> int {
    const uint64_t n = std::min<uint64_t>(r.left, r.buf.size() / esz);
    r.pos = 0;
    r.end = static_cast<std::size_t>(n) * esz;
    if (n == 0) return 0;
    int rc = file.Read(r.at, r.buf.data(), r.end);
    r.at += r.end;
    r.left -= n;
    return rc;
  };
  // The standard heap functions keep the largest element in front, so the reversed comparison
  // brings the smallest entry there. It reads each run's current entry, so a run's pos and buffer
  // may change only while its index is out of the heap.
  auto greater = [&](std::size_t x, std::size_t y) {
    return std::memcmp(&runs[x].buf[runs[x].pos], &runs[y].buf[runs[y].pos], esz) > 0;
  };
  std::vector<std::size_t> heap;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (int rc = refill(runs[i])) return RunFault(path, rc);
    if (runs[i].end > 0) heap.push_back(i);
  }
  std::make_heap(heap.begin(), heap.end(), greater);
  while (!heap.empty()) {
    // Moves the run with the smallest entry to heap.back(), outside the heap proper, where it can
    // be advanced. It is then pushed back in with its next entry, or dropped when exhausted.
    std::pop_heap(heap.begin(), heap.end(), greater);
    RunReader& r = runs[heap.back()];
    Status s = b.Add(&r.buf[r.pos]);
    if (!s.ok()) return s;
    r.pos += esz;
    if (r.pos == r.end) {
      if (int rc = refill(r)) return RunFault(path, rc);
    }
    if (r.pos < r.end)
      std::push_heap(heap.begin(), heap.end(), greater);
    else
      heap.pop_back();
  }
  return Status::Ok();
}

}  // namespace

// Zero restores the default. A small value still gives runs of at least kChunkRecords records, see
// per_run.
void SetIndexRunBytes(std::size_t bytes) { run_bytes = bytes == 0 ? kRunBytes : bytes; }
std::size_t IndexRunBytes() { return run_bytes; }

Status BuildIndexFile(const IndexBuildInput& in) {
  DbfFile& dbf = in.dbf;
  const uint32_t count = dbf.count();
  const std::size_t rl = static_cast<std::size_t>(dbf.record_length());
  std::vector<char> chunk(std::min<uint32_t>(std::max<uint32_t>(count, 1), kChunkRecords) * rl);

  // Type and length of the keys from the first record.
  Status s;
  if (count > 0) {
    s = dbf.ReadRange(1, 1, in.rec.data());
    if (!s.ok()) return s;
  } else {
    // An empty table still needs a key type and length, so the key is evaluated on a blank record
    // at end of file, numbered 1.
    std::fill(in.rec.begin(), in.rec.end(), ' ');
  }
  in.recno = count > 0 ? 1 : count + 1;
  in.eof = count == 0;
  Value first = in.key();
  NtxInfo info;
  info.key_text = in.key_text;
  if (!KeyTypeOf(first, &info.type))
    return Status::Error(gen::kDataType,
                         std::string(table_msg::kIndexKeyType) + in.key_text,
                         in.path, "index");
  // The first record fixes type and length for the whole index; every later key must have the same
  // type and is encoded to this length.
  info.key_len = NaturalKeyLength(first);
  const std::size_t esz = static_cast<std::size_t>(info.entry_size());

  // Records per run: whole chunks, as many as the run's memory allows.
  const uint32_t per_run = static_cast<uint32_t>(std::max<std::size_t>(
      kChunkRecords, run_bytes / (esz + kSortItemBytes) / kChunkRecords * kChunkRecords));
  const bool in_runs = count > per_run;
  std::vector<uint8_t> arena(static_cast<std::size_t>(std::min(count, per_run)) * esz);
  RunFile file;
  std::vector<RunReader> runs;
  std::vector<uint8_t> out;
  if (in_runs) {
    if (int rc = file.Open(in.path)) return RunFault(in.path, rc);
    out.reserve(kWriteBytes / esz * esz + esz);
  }
  NtxBuilder b(in.path, info);
  b.set_source(in.source);

  // The second condition lets an empty table through once, so that the builder is still started.
  // With 500000 records and 208896 per run, the runs begin at 1, 208897 and 417793, and the last
  // holds 82208.
  for (uint32_t run_base = 1; run_base <= count || run_base == 1; run_base += per_run) {
    const uint32_t run_n = count == 0 ? 0 : std::min(per_run, count - run_base + 1);
    // Must shrink for a short last run, otherwise SortEntries would also sort entries left from
    // the run before.
    arena.resize(static_cast<std::size_t>(run_n) * esz);
    for (uint32_t base = run_base; base < run_base + run_n; base += kChunkRecords) {
      uint32_t n = std::min(kChunkRecords, run_base + run_n - base);
      s = dbf.ReadRange(base, n, chunk.data());
      if (!s.ok()) return s;
      for (uint32_t k = 0; k < n; ++k) {
        // key() takes no arguments: the record, its number and the end-of-file state have to be in
        // place before the call.
        std::memcpy(in.rec.data(), &chunk[k * rl], rl);
        in.recno = base + k;
        in.eof = false;
        Value v = in.key();
        KeyType t;
        if (!KeyTypeOf(v, &t) || t != info.type)
          return Status::Error(
              gen::kDataType,
              std::string(table_msg::kIndexKeyTypeDiffers) + std::to_string(base + k) + ": " + in.key_text,
              in.path, "index");
        uint8_t* e = &arena[static_cast<std::size_t>(base - run_base + k) * esz];
        EncodeKey(v, t, info.key_len, e);
        EncodeRecno(base + k, e + info.key_len);
      }
    }
    const std::vector<uint32_t> order = SortEntries(arena, static_cast<int>(esz));
    if (!in_runs) {
      s = b.Start();
      for (std::size_t i = 0; s.ok() && i < order.size(); ++i)
        s = b.Add(&arena[static_cast<std::size_t>(order[i]) * esz]);
      if (!s.ok()) return s;
      break;
    }
    // Noted before anything of this run is appended, so size() is its first byte. `out` is empty
    // here, since the last entry of each run forces a write.
    runs.push_back({file.size(), run_n, {}});
    for (std::size_t i = 0; i < order.size(); ++i) {
      const uint8_t* e = &arena[static_cast<std::size_t>(order[i]) * esz];
      out.insert(out.end(), e, e + esz);
      if (out.size() + esz > kWriteBytes || i + 1 == order.size()) {
        if (int rc = file.Append(out.data(), out.size())) return RunFault(in.path, rc);
        out.clear();
      }
    }
  }
  if (in_runs) {
    // Swapping with an empty vector releases the memory before the merge buffers are allocated;
    // clear() would keep the capacity.
    std::vector<uint8_t>().swap(arena);
    // A whole number of entries, and at least one, as refill requires: 20-byte entries give 65520
    // bytes, or 3276 entries.
    const std::size_t buf = std::max(esz, kMergeBufferBytes / esz * esz);
    for (RunReader& r : runs) r.buf.resize(buf);
    s = b.Start();
    if (s.ok()) s = MergeRuns(file, runs, esz, b, in.path);
    if (!s.ok()) return s;
  }
  return b.Finish();
}

// Copies key bytes as they are and replaces only the record numbers; a number mapped to 0 drops
// its entry. Nothing is sorted again, so the mapping must keep records with equal keys in their
// relative order. `*out` is set only when every step succeeded.
Status RewriteIndex(NtxIndex& old, const Renumbering& numbers, std::unique_ptr<NtxBuilder>* out) {
  auto b = std::make_unique<NtxBuilder>(old.path(), old.info());
  Status s = b->Start();
  if (!s.ok()) return s;
  const int kl = old.info().key_len;
  const std::size_t esz = static_cast<std::size_t>(old.entry_size());
  // Kept entries never outnumber those of the leaf they come from, so one page of room is enough
  // for each call.
  std::vector<uint8_t> kept(NtxIndex::kPageSize);
  s = old.ForEachLeaf([&](const uint8_t* entries, int count) {
    // Renumber the page's kept entries into one run, then add the run.
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const uint8_t* src = entries + static_cast<std::size_t>(i) * esz;
      uint32_t r = numbers.Map(DecodeRecno(src + kl));
      if (r == 0) continue;
      uint8_t* dst = &kept[static_cast<std::size_t>(n++) * esz];
      std::memcpy(dst, src, static_cast<std::size_t>(kl));
      EncodeRecno(r, dst + kl);
    }
    return b->AddMany(kept.data(), n);
  });
  if (s.ok()) s = b->Finish(false);
  if (s.ok()) *out = std::move(b);
  return s;
}

// Gives an index with the old one's path and key description but no entries, by finishing a
// builder to which nothing was added.
Status EmptyIndexLike(const NtxIndex& old, std::unique_ptr<NtxBuilder>* out) {
  auto b = std::make_unique<NtxBuilder>(old.path(), old.info());
  Status s = b->Start();
  if (s.ok()) s = b->Finish(false);
  if (s.ok()) *out = std::move(b);
  return s;
}

}  // namespace velt
