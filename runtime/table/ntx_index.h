// One index file (.ntx): a B+tree of fixed-size entries (key bytes followed
// by the record number), in 4096-byte pages behind a header page with a
// signature, a version and a checksum. The layout is in docs/formats/ntx.md.
//
// A file without the signature, of another version, or whose header does not
// check out is refused with gen::kCorruption and never read further. Pages
// met while walking the tree are checked as well; a damaged page is
// gen::kCorruption, never a crash.
//
// Lookups read pages through a read-only mapping of the file, without a
// system call or a copy; a page held in the cache (changed here, or read for
// a change) is taken from the cache first. The mapping covers the pages the
// file had at open and is made again when this index has grown the file; a
// file cut short under it by another program is then read with pread (see
// read_map.h). Pages are cached for changes (at most kMaxCachedPages, so
// memory does not grow with the index) and written back lazily: on
// eviction, by Flush() before a pass over the file, and by
// FlushClean()/Sync()/Close(). The first change after open
// or after a clean flush sets the header's in-use flag; a clean flush writes
// every page and then clears it. A file found with the flag set and no
// writer holding it open was left by a crash: Open refuses it (the caller
// rebuilds it from its key text).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/platform/file_system.h"
#include "runtime/table/key_codec.h"
#include "runtime/table/read_map.h"
#include "runtime/value/error_info.h"

namespace velt {

// What an index was last known to agree with: its table's record count and
// the table file's size and modification time. Any write to the table, by
// this program or another, changes the time; an index whose source differs
// from its table was left behind by a change it did not see (another tool, a
// crash between a table and its indexes) and is rebuilt at open.
struct TableStamp {
  bool known = false;
  uint32_t records = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const TableStamp&) const = default;
};

struct NtxInfo {
  KeyType type = KeyType::kChar;
  int key_len = 1;
  std::string key_text;
  int entry_size() const { return key_len + 4; }
};

// Writes a new index file bottom-up from entries given in ascending order,
// into a temporary file renamed over `path` by Finish().
class NtxBuilder {
 public:
  NtxBuilder(std::string path, NtxInfo info);
  ~NtxBuilder();
  Status Start();
  // REQUIRES: entries in ascending memcmp order, each info.entry_size() bytes.
  Status Add(const uint8_t* entry);
  // Adds `count` consecutive entries.
  Status AddMany(const uint8_t* entries, int count);
  // Writes the upper levels and the header and forces the file to disk;
  // with `commit` also renames it into place (else call Commit() later).
  Status Finish(bool commit = true);
  Status Sync();  // forces the finished file to disk before Commit
  Status Commit();
  // The table state the entries were taken from, written into the header.
  void set_source(const TableStamp& stamp) { source_ = stamp; }

 private:
  struct Child {
    std::vector<uint8_t> first;
    uint32_t page;
  };
  Status FlushPage(const uint8_t* page);
  Status WriteLevel(std::vector<Child>& level);
  Status Fail(int err);
  std::string path_;
  NtxInfo info_;
  fs::AtomicFile file_;
  std::vector<uint8_t> leaf_;
  int leaf_count_ = 0;
  int leaf_cap_ = 0;
  int flushes_ = 0;
  uint32_t next_page_ = 1;
  uint32_t entries_ = 0;
  std::vector<Child> leaves_;
  std::vector<uint8_t> out_buf_;
  TableStamp source_;
};

class NtxIndex {
 public:
  static constexpr int kPageSize = 4096;
  static constexpr uint32_t kMaxCachedPages = 4096;  // 16 MB

  struct Pos {
    uint32_t page = 0;  // 0: no entry (past either end)
    int slot = 0;
    bool valid() const { return page != 0; }
  };

  NtxIndex();
  ~NtxIndex();
  NtxIndex(const NtxIndex&) = delete;
  NtxIndex& operator=(const NtxIndex&) = delete;

  // A file left in use by a crash is gen::kCorruption with *left_in_use set
  // and info() still holding its key (for the rebuild).
  Status Open(const std::string& path, bool read_only, bool* left_in_use = nullptr);
  void Close();    // FlushClean, then close
  void Abandon();  // close without writing (the file was replaced)
  const std::string& path() const { return path_; }
  const NtxInfo& info() const { return info_; }
  int entry_size() const { return info_.entry_size(); }
  // Changes whenever an entry is added or removed; positions taken before are
  // then found again with LowerBound.
  uint64_t epoch() const { return epoch_; }

  Status First(Pos* pos);
  Status Last(Pos* pos);
  // First entry >= target (entry_size() bytes).
  Status LowerBound(const uint8_t* target, Pos* pos);
  // Lookups whose leaf search its sketch narrowed (see LeafSketch).
  uint64_t sketch_hits() const { return sketch_hits_; }
  Status Next(Pos* pos);
  Status Prev(Pos* pos);
  // The entry at a valid position, copied into out (entry_size() bytes).
  Status EntryAt(Pos pos, uint8_t* out);

  // Calls fn(entries, count) for every leaf in key order, reading pages
  // straight from the file (after a Flush) without filling the cache: the
  // pass of pack over a whole index.
  Status ForEachLeaf(const std::function<Status(const uint8_t*, int)>& fn);

  Status Insert(const uint8_t* entry);
  // Removes an exact entry; a missing one is not an error.
  Status Erase(const uint8_t* entry);
  Status Flush();       // dirty pages only; the file stays marked in use
  Status FlushClean();  // all pages, then the header with the flag cleared
  Status Sync();        // FlushClean and force to disk
  uint32_t entry_count() const { return entries_; }

  // Lookups read pages through the file's mapping (the default) or with
  // pread into the cache; the two give the same answers and the same errors.
  void set_mapped_reads(bool on);
  bool mapped_reads() const { return map_pages_ != 0; }

  // The table state the index agrees with, as read at open (unknown for a
  // file written before stamps or changed since its last stamp).
  const TableStamp& source() const { return source_; }
  // Records that the index agrees with the table as it is now; written with
  // the next clean flush. Any change of an entry forgets it again.
  void SetSource(const TableStamp& stamp);
  // True when another open file (a writer of another station or area) holds
  // the index: its state is then that writer's business.
  bool HeldElsewhere() const;

 private:
  struct Page;
  // A page as a lookup sees it: its bytes, and its kind and count read once
  // and checked (another program may write the mapped page meanwhile).
  struct View {
    const uint8_t* data = nullptr;
    int count = 0;
    uint8_t kind = 0;
  };
  // `fetched`: the lines a lookup reads were asked for already (FetchSketched).
  Status ViewPage(uint32_t no, View* v, bool fetched = false);
  // Where a leaf's sketch puts a key: [lo, hi) of a page of `count` entries.
  struct Narrowed {
    uint32_t page = 0;  // 0: not narrowed
    int lo = 0, hi = 0, count = 0;
  };
  // The leaf where `target` belongs, for lookups (no cache fill, no path);
  // with `narrowed`, what the leaf's sketch says of it (see FetchSketched).
  Status Find(const uint8_t* target, View* leaf, uint32_t* leaf_no, Narrowed* narrowed = nullptr);
  void MapFile();  // (re)maps the pages the file holds now
  void DropMap();
  Status GetPage(uint32_t no, Page** out);
  Status NewPage(Page** out, uint32_t* no);
  Status Corrupt(const std::string& what) const;
  Status Descend(const uint8_t* target, std::vector<std::pair<uint32_t, int>>* path, Page** leaf,
                 uint32_t* leaf_no);
  Status InsertInParent(std::vector<std::pair<uint32_t, int>>& path, const uint8_t* sep,
                        uint32_t right);
  Status SkipEmptyForward(Pos* pos);
  Status SkipEmptyBackward(Pos* pos);
  void MaybeEvict();
  std::unique_ptr<Page> TakePage();  // a spare page, or a new one
  Status BeginChange();
  Status WriteHeader(uint16_t flags);
  Status WriteFail(int rc) const;
  int leaf_capacity() const;
  int inner_capacity() const;

  int fd_ = -1;
  bool read_only_ = false;
  std::string path_;
  NtxInfo info_;
  uint32_t root_ = 0;
  uint32_t page_count_ = 0;
  uint32_t entries_ = 0;
  bool header_dirty_ = false;
  bool in_use_ = false;  // the header on disk carries the in-use flag
  uint64_t epoch_ = 0;
  TableStamp source_;
  bool source_dirty_ = false;  // source_ differs from the header on disk
  std::vector<std::unique_ptr<Page>> cache_;
  uint32_t cached_ = 0;
  std::vector<std::unique_ptr<Page>> spare_;  // evicted, for reuse
  std::size_t evict_hand_ = 0;                // where the next eviction starts
  ReadMap map_;
  uint32_t map_pages_ = 0;  // pages 0..map_pages_-1 are read through map_
  bool stream_leaves_ = false;  // the mapped pages exceed the processor's last cache
  bool use_map_ = false;    // false once the file was cut short under the mapping
  int leaf_cap_ = 0, inner_cap_ = 0;
  int leaf_mid_ = 0, inner_mid_ = 0;
  // Of each leaf read through the mapping by a lookup: its count and the
  // first eight key bytes of entries count*k/8, k = 1..7, in one cache line.
  // A later lookup in that leaf narrows its search to an eighth of the page
  // by the sketch, so that a leaf not in the processor's cache is waited for
  // about twice instead of once per halving. The page's bytes decide: the
  // entries around the narrowed part are checked, and a sketch that no
  // longer fits the page (another program changed it) is made again.
  struct alignas(64) LeafSketch {
    uint64_t count = 0;
    uint64_t head[7];
  };
  std::vector<LeafSketch> sketch_;
  uint64_t sketch_hits_ = 0;
  // [*lo, *hi): where the lower bound of a key whose first eight bytes are
  // `head` lies by the sketch.
  static void SketchRange(const LeafSketch& sk, uint64_t head, int* lo, int* hi);
  int SketchedLowerBound(uint32_t no, const View& leaf, const uint8_t* target,
                         const Narrowed& narrowed);
  // As soon as a lookup knows the page it goes to next: asks for its header
  // and, when the page has a sketch, for the entries the sketch narrows the
  // key to, so that a page not in the processor's cache is waited for once.
  // True when the page was sketched (then *n holds the narrowed part).
  bool FetchSketched(uint32_t no, const uint8_t* target, Narrowed* n) const;
};

// CRC-32 (IEEE) of a byte range, for the header page.
uint32_t Crc32(const uint8_t* p, std::size_t n);

}  // namespace velt
