#include "runtime/table/ntx_index.h"
#include "runtime/platform/dos_error.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "runtime/platform/cache_size.h"
#include "runtime/platform/file_io.h"
#include "runtime/table/prefetch_lines.h"
#include "runtime/table/table_messages.h"

namespace velt {
namespace {

constexpr char kSignature[8] = {'V', 'E', 'L', 'T', '.', 'N', 'T', 'X'};
// Version 2 added the in-use flag; version 1 files (flag always 0) are read.
constexpr uint16_t kVersion = 2;
constexpr uint16_t kFlagInUse = 1;
// Bytes 2080.. hold the table state the entries agree with.
constexpr uint16_t kFlagSource = 2;
constexpr int kSourceAt = 2080;
constexpr int kPage = NtxIndex::kPageSize;
constexpr int kNodeHeader = 16;
constexpr int kMaxKeyText = 2048;
constexpr int kMaxDepth = 48;
constexpr uint8_t kLeaf = 1, kInner = 2;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Slicing-by-8 tables: t[0] is the classic byte table, t[k] advances k more bytes.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
CrcTables MakeCrcTables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

// memcmp order of two entries; inline because it is the inner step of every
// search (entries are short, a library call per step costs more than it does).
inline int Compare(const uint8_t* a, const uint8_t* b, int n) {
  while (n >= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    a += 8;
    b += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++a, ++b)
    if (*a != *b) return *a < *b ? -1 : 1;
  return 0;
}

int LeafCap(int esz) { return (kPage - kNodeHeader) / esz; }
int InnerCap(int esz) { return (kPage - kNodeHeader - 4) / (esz + 4); }

void Put64(uint8_t* p, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
int64_t Get64(const uint8_t* p) {
  uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
  return static_cast<int64_t>(u);
}

void HeaderBytes(const NtxInfo& info, uint32_t root, uint32_t pages, uint32_t entries,
                 uint16_t flags, const TableStamp& source, uint8_t* p) {
  std::memset(p, 0, kPage);
  std::memcpy(p, kSignature, 8);
  Put16(p + 8, kVersion);
  Put16(p + 10, static_cast<uint16_t>(kPage));
  p[12] = static_cast<uint8_t>(info.type);
  Put16(p + 14, static_cast<uint16_t>(info.key_len));
  Put32(p + 16, root);
  Put32(p + 20, pages);
  Put32(p + 24, entries);
  std::size_t tl = std::min<std::size_t>(info.key_text.size(), kMaxKeyText);
  Put16(p + 28, static_cast<uint16_t>(tl));
  // A file in use agrees with no table state until it is written whole.
  if (source.known && !(flags & kFlagInUse)) {
    flags |= kFlagSource;
    Put32(p + kSourceAt, source.records);
    Put64(p + kSourceAt + 4, source.size);
    Put64(p + kSourceAt + 12, source.mtime_ns);
  }
  Put16(p + 30, flags);
  std::memcpy(p + 32, info.key_text.data(), tl);
  Put32(p + kPage - 4, Crc32(p, kPage - 4));
}

}  // namespace

uint32_t Crc32(const uint8_t* p, std::size_t n) {
  static const CrcTables t = MakeCrcTables();
  uint32_t c = 0xFFFFFFFFu;
  for (; n >= 8; n -= 8, p += 8) {
    uint32_t lo = c ^ Get32(p);
    uint32_t hi = Get32(p + 4);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// ---------------------------------------------------------------------------
// Builder

NtxBuilder::NtxBuilder(std::string path, NtxInfo info)
    : path_(std::move(path)), info_(std::move(info)) {}
NtxBuilder::~NtxBuilder() = default;

Status NtxBuilder::Fail(int err) {
  file_.Abort();
  return Status::Error(gen::kWrite, std::string(table_msg::kIndexWrite) + SystemErrorText(err), path_,
                       "index", DosErrorCode(err));
}

Status NtxBuilder::Start() {
  int rc = file_.Create(path_);
  if (rc)
    return Status::Error(gen::kCreate, std::string(table_msg::kCreate) + SystemErrorText(rc), path_,
                         "index", DosErrorCode(rc));
  std::vector<uint8_t> zero(kPage, 0);  // header page, written last
  rc = file_.Write(zero.data(), zero.size());
  if (rc) return Fail(rc);
  leaf_.assign(kPage, 0);
  leaf_cap_ = LeafCap(info_.entry_size());
  out_buf_.reserve(64 * kPage);
  return Status::Ok();
}

Status NtxBuilder::FlushPage(const uint8_t* page) {
  out_buf_.insert(out_buf_.end(), page, page + kPage);
  ++next_page_;
  if (out_buf_.size() >= 64u * kPage) {
    int rc = file_.Write(out_buf_.data(), out_buf_.size());
    out_buf_.clear();
    if (rc) return Fail(rc);
    // Let the disk start on what is written, so the final flush waits less.
    if (++flushes_ % 32 == 0) file_.StartWriteback();
  }
  return Status::Ok();
}

Status NtxBuilder::Add(const uint8_t* entry) {
  const int esz = info_.entry_size();
  if (leaf_count_ == leaf_cap_) {
    // The next leaf follows this one directly, so its number is known now.
    leaf_[0] = kLeaf;
    Put16(&leaf_[2], static_cast<uint16_t>(leaf_count_));
    Put32(&leaf_[4], next_page_ + 1);
    Put32(&leaf_[8], leaves_.size() > 1 ? next_page_ - 1 : 0);
    Status s = FlushPage(leaf_.data());
    if (!s.ok()) return s;
    leaf_.assign(kPage, 0);
    leaf_count_ = 0;
  }
  if (leaf_count_ == 0) leaves_.push_back({std::vector<uint8_t>(entry, entry + esz), next_page_});
  std::memcpy(&leaf_[kNodeHeader + leaf_count_ * esz], entry, static_cast<std::size_t>(esz));
  ++leaf_count_;
  ++entries_;
  return Status::Ok();
}

Status NtxBuilder::AddMany(const uint8_t* entries, int count) {
  const std::size_t esz = static_cast<std::size_t>(info_.entry_size());
  while (count > 0) {
    if (leaf_count_ == 0 || leaf_count_ == leaf_cap_) {
      // Page boundaries, first entries and links: the single-entry path.
      Status s = Add(entries);
      if (!s.ok()) return s;
      entries += esz;
      --count;
      continue;
    }
    int n = std::min(count, leaf_cap_ - leaf_count_);
    std::memcpy(&leaf_[kNodeHeader + static_cast<std::size_t>(leaf_count_) * esz], entries,
                static_cast<std::size_t>(n) * esz);
    leaf_count_ += n;
    entries_ += static_cast<uint32_t>(n);
    entries += static_cast<std::size_t>(n) * esz;
    count -= n;
  }
  return Status::Ok();
}

Status NtxBuilder::WriteLevel(std::vector<Child>& level) {
  // One level of inner pages above `level`; replaces it with the new level.
  const int esz = info_.entry_size();
  const int cap = InnerCap(esz);
  std::vector<Child> up;
  std::size_t i = 0;
  while (i < level.size()) {
    std::size_t take = std::min<std::size_t>(level.size() - i, static_cast<std::size_t>(cap) + 1);
    // Avoid a last page with a single child: share with the previous one.
    if (level.size() - i - take == 1 && take > 2) --take;
    std::vector<uint8_t> page(kPage, 0);
    page[0] = kInner;
    Put16(&page[2], static_cast<uint16_t>(take - 1));
    Put32(&page[16], level[i].page);
    for (std::size_t k = 1; k < take; ++k) {
      uint8_t* item = &page[20 + (k - 1) * (esz + 4)];
      std::memcpy(item, level[i + k].first.data(), static_cast<std::size_t>(esz));
      Put32(item + esz, level[i + k].page);
    }
    up.push_back({level[i].first, next_page_});
    Status s = FlushPage(page.data());
    if (!s.ok()) return s;
    i += take;
  }
  level.swap(up);
  return Status::Ok();
}

Status NtxBuilder::Sync() {
  int rc = file_.Sync();
  return rc ? Fail(rc) : Status::Ok();
}

Status NtxBuilder::Commit() {
  int rc = file_.Commit();
  if (rc) return Fail(rc);
  return Status::Ok();
}

Status NtxBuilder::Finish(bool commit) {
  // Last (or only, possibly empty) leaf.
  if (leaves_.empty()) leaves_.push_back({std::vector<uint8_t>(info_.entry_size(), 0), next_page_});
  leaf_[0] = kLeaf;
  Put16(&leaf_[2], static_cast<uint16_t>(leaf_count_));
  Put32(&leaf_[4], 0);
  Put32(&leaf_[8], leaves_.size() > 1 ? next_page_ - 1 : 0);
  Status s = FlushPage(leaf_.data());
  if (!s.ok()) return s;
  std::vector<Child> level = std::move(leaves_);
  while (level.size() > 1) {
    s = WriteLevel(level);
    if (!s.ok()) return s;
  }
  if (!out_buf_.empty()) {
    int rc = file_.Write(out_buf_.data(), out_buf_.size());
    out_buf_.clear();
    if (rc) return Fail(rc);
  }
  std::vector<uint8_t> head(kPage);
  HeaderBytes(info_, level[0].page, next_page_, entries_, 0, source_, head.data());
  int rc = fs::PWriteAll(file_.fd(), head.data(), head.size(), 0);
  if (rc) return Fail(rc);
  return commit ? Commit() : Status::Ok();
}

// ---------------------------------------------------------------------------
// Index

struct NtxIndex::Page {
  uint8_t data[kPage];
  bool dirty = false;
  uint8_t kind() const { return data[0]; }
  int count() const { return Get16(data + 2); }
  void set_count(int n) { Put16(data + 2, static_cast<uint16_t>(n)); }
  uint32_t next() const { return Get32(data + 4); }
  uint32_t prev() const { return Get32(data + 8); }
  void set_next(uint32_t v) { Put32(data + 4, v); }
  void set_prev(uint32_t v) { Put32(data + 8, v); }
  uint8_t* leaf_entry(int i, int esz) { return data + kNodeHeader + i * esz; }
  uint32_t child(int i, int esz) const {  // i in 0..count
    return i == 0 ? Get32(data + 16) : Get32(data + 20 + (i - 1) * (esz + 4) + esz);
  }
  uint8_t* sep(int i, int esz) { return data + 20 + (i - 1) * (esz + 4); }  // i in 1..count
};

namespace {

// The entry a search looks for, with its first eight bytes as one number in
// memcmp order: most steps of a search are then decided by one comparison.
class SearchKey {
 public:
  SearchKey(const uint8_t* target, int esz) : target_(target), esz_(esz), wide_(esz >= 8) {
    if (wide_) head_ = Head(target);
  }
  // < 0, 0 or > 0 as `item` sorts before, with or after the target.
  int Cmp(const uint8_t* item) const {
    if (!wide_) return Compare(item, target_, esz_);
    const uint64_t h = Head(item);
    if (h != head_) return h < head_ ? -1 : 1;
    return Compare(item + 8, target_ + 8, esz_ - 8);
  }
  int esz() const { return esz_; }

 private:
  static uint64_t Head(const uint8_t* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    return __builtin_bswap64(x);
  }
  const uint8_t* target_;
  int esz_;
  bool wide_;
  uint64_t head_ = 0;
};

// Number of the `count` items (`stride` bytes apart, keys first) that sort
// before the key, or with kUpper not after it. Branch-free halving: the step
// taken depends on one comparison folded into a move, and the items the next
// step may look at are fetched meanwhile, so that a search over a page not in
// the processor's cache waits for memory about once per step instead of on
// every mispredicted branch.
template <bool kUpper>
int CountBelow(const uint8_t* items, int count, int stride, const SearchKey& key) {
  if (count <= 0) return 0;
  const int last = key.esz() - 1;  // an item may straddle two cache lines
  const uint8_t* base = items;
  int n = count;
  while (n > 1) {
    const int half = n / 2;
    const int next = (n - half) / 2;
    __builtin_prefetch(base + next * stride);
    __builtin_prefetch(base + next * stride + last);
    __builtin_prefetch(base + (half + next) * stride);
    __builtin_prefetch(base + (half + next) * stride + last);
    const int c = key.Cmp(base + half * stride);
    base = (kUpper ? c <= 0 : c < 0) ? base + half * stride : base;
    n -= half;
  }
  const int c = key.Cmp(base);
  return static_cast<int>((base - items) / stride) + ((kUpper ? c <= 0 : c < 0) ? 1 : 0);
}

// Slot of the first of `count` entries that is >= `entry` (count when none).
int LowerBoundIn(const uint8_t* entries, int count, const uint8_t* entry, int esz) {
  return CountBelow<false>(entries, count, esz, SearchKey(entry, esz));
}

// Slot of the first entry of a leaf that is >= `entry` (count() when none).
template <class LeafPage>
int LeafLowerBound(LeafPage* leaf, const uint8_t* entry, int esz) {
  return LowerBoundIn(leaf->leaf_entry(0, esz), leaf->count(), entry, esz);
}

// Child of an inner page (its bytes, `count` separators) that holds `target`:
// child i holds entries >= separator i, so the one after the last separator
// <= target.
uint32_t ChildFor(const uint8_t* page, int count, const SearchKey& key) {
  const int item = key.esz() + 4;
  const uint8_t* seps = page + 20;  // separator i at seps + (i - 1) * item
  int lo = CountBelow<true>(seps, count, item, key);
  const int esz = key.esz();
  return lo == 0 ? Get32(page + 16) : Get32(seps + (lo - 1) * item + esz);
}

}  // namespace


NtxIndex::NtxIndex() = default;
NtxIndex::~NtxIndex() { Close(); }

int NtxIndex::leaf_capacity() const { return LeafCap(entry_size()); }
int NtxIndex::inner_capacity() const { return InnerCap(entry_size()); }

Status NtxIndex::Corrupt(const std::string& what) const {
  return Status::Error(gen::kCorruption, std::string(table_msg::kBadIndex) + what, path_, "index");
}

Status NtxIndex::Open(const std::string& path, bool read_only, bool* left_in_use) {
  Close();
  if (left_in_use) *left_in_use = false;
  path_ = path;
  read_only_ = read_only;
  // Not inherited by programs run from here: they would hold the writer's lock.
  fd_ = fs::OpenFd(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd_ < 0) {
    int e = errno;
    return Status::Error(gen::kOpen, std::string(table_msg::kOpen) + ": " + SystemErrorText(e), path, "index",
                         DosErrorCode(e));
  }
  auto fail = [&](const std::string& what) {
    Status s = Corrupt(what);
    Close();
    return s;
  };
  struct stat st;
  if (::fstat(fd_, &st) != 0) return fail(std::string(table_msg::kIndexCannotExamine));
  uint8_t head[kPage];
  if (st.st_size < 2 * kPage || fs::PReadFull(fd_, head, kPage, 0) != kPage)
    return fail(std::string(table_msg::kIndexForeign));
  if (std::memcmp(head, kSignature, 8) != 0) return fail(std::string(table_msg::kIndexForeign));
  if (Get16(head + 8) != kVersion && Get16(head + 8) != 1)
    return fail(std::string(table_msg::kIndexVersion) + std::to_string(Get16(head + 8)));
  if (Get32(head + kPage - 4) != Crc32(head, kPage - 4)) return fail(std::string(table_msg::kIndexChecksum));
  char type = static_cast<char>(head[12]);
  info_.type = static_cast<KeyType>(type);
  info_.key_len = Get16(head + 14);
  root_ = Get32(head + 16);
  page_count_ = Get32(head + 20);
  entries_ = Get32(head + 24);
  std::size_t tl = Get16(head + 28);
  bool type_ok = type == 'C' || type == 'N' || type == 'D' || type == 'L';
  if (Get16(head + 10) != kPage || !type_ok || info_.key_len < 1 || info_.key_len > 250 ||
      tl > kMaxKeyText || page_count_ < 2 || root_ == 0 || root_ >= page_count_ ||
      static_cast<int64_t>(page_count_) * kPage != st.st_size)
    return fail(std::string(table_msg::kIndexHeader));
  info_.key_text.assign(reinterpret_cast<const char*>(head + 32), tl);
  source_ = TableStamp{};
  source_dirty_ = false;
  if (Get16(head + 30) & kFlagSource) {
    source_.known = true;
    source_.records = Get32(head + kSourceAt);
    source_.size = Get64(head + kSourceAt + 4);
    source_.mtime_ns = Get64(head + kSourceAt + 12);
  }
  if (Get16(head + 30) & kFlagInUse) {
    // Left in use: either a writer has it open now (it holds the shared
    // lock) or one stopped without closing it, and then its pages cannot be
    // trusted. The key text is still good for a rebuild.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      if (left_in_use) *left_in_use = true;
      NtxInfo keep = info_;
      Status st = fail(std::string(table_msg::kIndexNotClosed));
      info_ = std::move(keep);
      return st;
    }
  }
  // Writers hold a shared lock for as long as the file is open, so that an
  // opener finding the in-use flag can tell a live writer from a crash.
  if (!read_only_) ::flock(fd_, LOCK_SH);
  in_use_ = false;
  cache_.clear();
  cache_.resize(page_count_);
  cached_ = 0;
  sketch_.clear();
  leaf_cap_ = LeafCap(entry_size());
  inner_cap_ = InnerCap(entry_size());
  // Where the first step of a search over a full page looks.
  leaf_mid_ = kNodeHeader + (leaf_cap_ / 2) * entry_size();
  inner_mid_ = 20 + (inner_cap_ / 2) * (entry_size() + 4);
  use_map_ = true;
  MapFile();
  ++epoch_;
  return Status::Ok();
}

void NtxIndex::MapFile() {
  map_.Unmap();
  map_pages_ = 0;
  if (!use_map_ || fd_ < 0) return;
  // Only what the file holds: a page past its end would not be there to read.
  struct stat st;
  if (::fstat(fd_, &st) != 0) return;
  uint32_t pages = static_cast<uint32_t>(
      std::min<int64_t>(st.st_size / kPage, static_cast<int64_t>(page_count_)));
  if (pages > 0 && map_.Map(fd_, static_cast<std::size_t>(pages) * kPage)) map_pages_ = pages;
  const std::size_t cache = LastLevelCacheBytes();
  stream_leaves_ = cache != 0 && static_cast<std::size_t>(map_pages_) * kPage > cache;
}

void NtxIndex::set_mapped_reads(bool on) {
  use_map_ = on;
  if (on) {
    MapFile();
  } else {
    map_.Unmap();
    map_pages_ = 0;
  }
}

void NtxIndex::DropMap() {
  map_.Unmap();
  map_pages_ = 0;
  use_map_ = false;
}

void NtxIndex::Close() {
  if (fd_ >= 0) {
    FlushClean();
    ::close(fd_);
  }
  map_.Unmap();
  map_pages_ = 0;
  fd_ = -1;
  in_use_ = false;
  cache_.clear();
  spare_.clear();
  cached_ = 0;
}

void NtxIndex::Abandon() {
  map_.Unmap();
  map_pages_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  in_use_ = false;
  cache_.clear();
  spare_.clear();
  cached_ = 0;
}

void NtxIndex::MaybeEvict() {
  if (cached_ < kMaxCachedPages) return;
  // Changes must reach the file before their pages go; when they cannot, the
  // pages stay (the fault comes back from the next flush) and nothing is lost.
  if (!Flush().ok()) return;
  // A quarter of the leaves go, taken round the file from where the last
  // eviction stopped; inner pages stay: every seek passes through them and
  // they are few. An index a little larger than the cache so keeps most of
  // its pages instead of reading them all again. The dropped pages are kept
  // for reuse, so reading on allocates nothing.
  const uint32_t target = kMaxCachedPages - kMaxCachedPages / 4;
  const std::size_t n = cache_.size();
  for (std::size_t seen = 0; seen < n && cached_ > target; ++seen) {
    if (evict_hand_ >= n) evict_hand_ = 0;
    std::unique_ptr<Page>& p = cache_[evict_hand_++];
    if (!p || p->kind() != kLeaf) continue;
    spare_.push_back(std::move(p));
    --cached_;
  }
}

std::unique_ptr<NtxIndex::Page> NtxIndex::TakePage() {
  if (spare_.empty()) return std::make_unique<Page>();
  std::unique_ptr<Page> p = std::move(spare_.back());
  spare_.pop_back();
  p->dirty = false;
  return p;
}

Status NtxIndex::GetPage(uint32_t no, Page** out) {
  if (no == 0 || no >= page_count_)
    return Corrupt(std::string(table_msg::kIndexPageNumber) + std::to_string(no));
  if (no < cache_.size() && cache_[no]) {
    *out = cache_[no].get();
    return Status::Ok();
  }
  std::unique_ptr<Page> p = TakePage();
  auto valid = [&] {
    int cap = p->kind() == kLeaf ? leaf_cap_ : inner_cap_;
    return (p->kind() == kLeaf || p->kind() == kInner) && p->count() <= cap;
  };
  bool copied = false;
  if (no < map_pages_) {
    std::memcpy(p->data, map_.data() + static_cast<std::size_t>(no) * kPage, kPage);
    copied = true;
    if (map_.lost()) {  // cut short under the mapping: what it showed was zeros
      DropMap();
      copied = false;
    }
  }
  if (!copied) {
    int64_t got = fs::PReadFull(fd_, p->data, kPage, static_cast<int64_t>(no) * kPage);
    if (got != kPage) {
      spare_.push_back(std::move(p));
      return Corrupt(std::string(table_msg::kIndexShortPage) + std::to_string(no));
    }
  }
  if (!valid()) {
    spare_.push_back(std::move(p));
    return Corrupt(std::string(table_msg::kIndexPage) + std::to_string(no));
  }
  if (cache_.size() <= no) cache_.resize(no + 1);
  *out = p.get();
  cache_[no] = std::move(p);
  ++cached_;
  return Status::Ok();
}

Status NtxIndex::NewPage(Page** out, uint32_t* no) {
  std::unique_ptr<Page> p = TakePage();
  std::memset(p->data, 0, kPage);
  p->dirty = true;
  *no = page_count_++;
  header_dirty_ = true;
  if (cache_.size() <= *no) cache_.resize(*no + 1);
  *out = p.get();
  cache_[*no] = std::move(p);
  ++cached_;
  return Status::Ok();
}

Status NtxIndex::WriteFail(int rc) const {
  return Status::Error(gen::kWrite, std::string(table_msg::kWrite) + ": " + SystemErrorText(rc), path_,
                       "index", DosErrorCode(rc));
}

Status NtxIndex::WriteHeader(uint16_t flags) {
  uint8_t head[kPage];
  HeaderBytes(info_, root_, page_count_, entries_, flags, source_, head);
  int rc = fs::PWriteAll(fd_, head, kPage, 0);
  return rc ? WriteFail(rc) : Status::Ok();
}

void NtxIndex::SetSource(const TableStamp& stamp) {
  if (source_ == stamp) return;
  source_ = stamp;
  source_dirty_ = true;
}

bool NtxIndex::HeldElsewhere() const {
  if (fd_ < 0) return false;
  // Writers hold a shared lock while the file is open: an exclusive one is
  // granted only when nobody else has it. A writer of this file description
  // goes back to its shared lock.
  // A refused conversion may drop the lock held: it is taken again.
  bool elsewhere = ::flock(fd_, LOCK_EX | LOCK_NB) != 0;
  ::flock(fd_, read_only_ ? LOCK_UN : LOCK_SH | LOCK_NB);
  return elsewhere;
}

Status NtxIndex::BeginChange() {
  if (in_use_) return Status::Ok();
  source_ = TableStamp{};
  source_dirty_ = false;
  // The flag reaches the disk before any page does.
  Status s = WriteHeader(kFlagInUse);
  if (s.ok()) {
    if (int e = fs::DataSync(fd_)) s = WriteFail(e);
  }
  if (s.ok()) in_use_ = true;
  return s;
}

Status NtxIndex::FlushClean() {
  if (fd_ < 0 || read_only_) return Status::Ok();
  Status s = Flush();
  if (!s.ok()) return s;
  if (!in_use_) {
    // Unchanged pages: only a new source to record.
    if (!source_dirty_) return s;
    s = WriteHeader(0);
    if (s.ok()) source_dirty_ = false;
    return s;
  }
  // Every page on disk first, then the header that says the file is whole.
  if (int e = fs::DataSync(fd_)) return WriteFail(e);
  s = WriteHeader(0);
  if (s.ok()) {
    in_use_ = false;
    header_dirty_ = false;
    source_dirty_ = false;
  }
  return s;
}

Status NtxIndex::Sync() {
  Status s = FlushClean();
  if (s.ok() && fd_ >= 0 && !read_only_)
    if (int e = fs::DataSync(fd_)) return WriteFail(e);
  return s;
}

Status NtxIndex::Flush() {
  if (fd_ < 0 || read_only_) return Status::Ok();
  for (uint32_t i = 0; i < cache_.size(); ++i) {
    Page* p = cache_[i].get();
    if (!p || !p->dirty) continue;
    int rc = fs::PWriteAll(fd_, p->data, kPage, static_cast<int64_t>(i) * kPage);
    if (rc) return WriteFail(rc);
    p->dirty = false;
  }
  // The header keeps the in-use flag while changes go on: only FlushClean,
  // with every page known to be on disk, clears it.
  if (header_dirty_) {
    Status s = WriteHeader(in_use_ ? kFlagInUse : 0);
    if (!s.ok()) return s;
    header_dirty_ = false;
  }
  // New pages are in the file now: lookups read them through the mapping too.
  if (use_map_ && page_count_ > map_pages_) MapFile();
  return Status::Ok();
}

Status NtxIndex::ViewPage(uint32_t no, View* v, bool fetched) {
  if (no == 0 || no >= page_count_)
    return Corrupt(std::string(table_msg::kIndexPageNumber) + std::to_string(no));
  if (cached_ != 0 && no < cache_.size()) {
    if (const Page* p = cache_[no].get()) {  // checked when read; changed only here
      v->data = p->data;
      v->kind = p->kind();
      v->count = p->count();
      return Status::Ok();
    }
  }
  if (no < map_pages_) {
    const uint8_t* d = map_.data() + static_cast<std::size_t>(no) * kPage;
    // The first step of the search looks at the middle entry of a full page
    // (of either kind): fetched while the header is read.
    if (!fetched) {
      __builtin_prefetch(d + leaf_mid_);
      __builtin_prefetch(d + leaf_mid_ + entry_size() - 1);
      __builtin_prefetch(d + inner_mid_);
      __builtin_prefetch(d + inner_mid_ + entry_size() - 1);
    }
    // Kind and count are read once: the search below stays inside the page
    // whatever another program writes into it meanwhile.
    const volatile uint8_t* h = d;
    uint8_t kind = h[0];
    int count = h[2] | (h[3] << 8);
    if (kind == kLeaf ? count <= leaf_cap_ : kind == kInner && count <= inner_cap_) {
      v->data = d;
      v->kind = kind;
      v->count = count;
      return Status::Ok();
    }
    if (!map_.lost()) return Corrupt(std::string(table_msg::kIndexPage) + std::to_string(no));
    DropMap();  // cut short under the mapping: the file as it is now
  }
  Page* p;
  Status s = GetPage(no, &p);
  if (!s.ok()) return s;
  v->data = p->data;
  v->kind = p->kind();
  v->count = p->count();
  return Status::Ok();
}

Status NtxIndex::Find(const uint8_t* target, View* leaf, uint32_t* leaf_no, Narrowed* narrowed) {
  const SearchKey key(target, entry_size());
  uint32_t no = root_;
  bool fetched = false;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    Status s = ViewPage(no, leaf, fetched);
    if (!s.ok()) return s;
    if (leaf->kind == kLeaf) {
      *leaf_no = no;
      return Status::Ok();
    }
    no = ChildFor(leaf->data, leaf->count, key);
    fetched = narrowed != nullptr && FetchSketched(no, target, narrowed);
  }
  return Corrupt(std::string(table_msg::kIndexTooDeep));
}

bool NtxIndex::FetchSketched(uint32_t no, const uint8_t* target, Narrowed* n) const {
  n->page = 0;
  if (no >= sketch_.size() || no >= map_pages_ || (cached_ != 0 && no < cache_.size() && cache_[no]))
    return false;
  const uint8_t* d = map_.data() + static_cast<std::size_t>(no) * kPage;
  __builtin_prefetch(d);  // the header, while the sketch is read
  const LeafSketch& sk = sketch_[no];
  if (sk.count == 0) return false;
  uint64_t head;
  std::memcpy(&head, target, 8);
  SketchRange(sk, __builtin_bswap64(head), &n->lo, &n->hi);
  n->page = no;
  n->count = static_cast<int>(sk.count);
  // The entries the search will read: the narrowed part and one on each side.
  const int esz = entry_size();
  const int from = n->lo > 0 ? n->lo - 1 : 0, to = std::min(n->hi + 1, n->count);
  // The leaves of an index larger than the processor's cache are not met
  // again before they would leave it: read once, so that the outer caches
  // keep the headers, sketches and upper pages.
  const uint8_t* at = d + kNodeHeader + from * esz;
  const std::size_t len = static_cast<std::size_t>(to - from) * esz;
  if (stream_leaves_)
    PrefetchLines<0>(at, len);
  else
    PrefetchLines<3>(at, len);
  return true;
}

Status NtxIndex::Descend(const uint8_t* target, std::vector<std::pair<uint32_t, int>>* path,
                         Page** leaf, uint32_t* leaf_no) {
  const int esz = entry_size();
  uint32_t no = root_;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    Page* p;
    Status s = GetPage(no, &p);
    if (!s.ok()) return s;
    if (p->kind() == kLeaf) {
      *leaf = p;
      *leaf_no = no;
      return Status::Ok();
    }
    // Child i holds entries >= separator i: take the last separator <= target.
    int lo = 0, hi = p->count();
    while (lo < hi) {
      int mid = (lo + hi + 1) / 2;
      if (Compare(p->sep(mid, esz), target, esz) <= 0)
        lo = mid;
      else
        hi = mid - 1;
    }
    if (path) path->push_back({no, lo});
    no = p->child(lo, esz);
  }
  return Corrupt(std::string(table_msg::kIndexTooDeep));
}

Status NtxIndex::SkipEmptyForward(Pos* pos) {
  for (int guard = 0; pos->valid(); ++guard) {
    View p;
    Status s = ViewPage(pos->page, &p);
    if (!s.ok()) return s;
    if (p.kind != kLeaf) return Corrupt(std::string(table_msg::kIndexLeafChain));
    if (pos->slot < p.count) return Status::Ok();
    if (static_cast<uint32_t>(guard) > page_count_) return Corrupt(std::string(table_msg::kIndexLeafLoop));
    pos->page = Get32(p.data + 4);
    pos->slot = 0;
  }
  return Status::Ok();
}

Status NtxIndex::SkipEmptyBackward(Pos* pos) {
  // pos->slot may be -1 meaning "before the first entry of this page".
  for (int guard = 0; pos->valid(); ++guard) {
    View p;
    Status s = ViewPage(pos->page, &p);
    if (!s.ok()) return s;
    if (p.kind != kLeaf) return Corrupt(std::string(table_msg::kIndexLeafChain));
    if (pos->slot >= 0 && pos->slot < p.count) return Status::Ok();
    if (static_cast<uint32_t>(guard) > page_count_) return Corrupt(std::string(table_msg::kIndexLeafLoop));
    pos->page = Get32(p.data + 8);
    if (pos->page) {
      View q;
      s = ViewPage(pos->page, &q);
      if (!s.ok()) return s;
      pos->slot = q.count - 1;
    }
  }
  return Status::Ok();
}

Status NtxIndex::First(Pos* pos) {
  MaybeEvict();
  uint8_t lowest[256] = {};  // entries are at most 254 bytes
  return LowerBound(lowest, pos);
}

Status NtxIndex::Last(Pos* pos) {
  MaybeEvict();
  uint8_t highest[256];
  std::memset(highest, 0xFF, sizeof highest);
  View leaf;
  uint32_t no;
  Status s = Find(highest, &leaf, &no);
  if (!s.ok()) return s;
  pos->page = no;
  pos->slot = leaf.count - 1;
  return SkipEmptyBackward(pos);
}

void NtxIndex::SketchRange(const LeafSketch& sk, uint64_t head, int* lo, int* hi) {
  const int n = static_cast<int>(sk.count);
  int l = 0, h = n;
  for (int k = 0; k < 7; ++k) {
    const int at = n * (k + 1) / 8;
    l = sk.head[k] < head ? at + 1 : l;
  }
  for (int k = 6; k >= 0; --k) {
    const int at = n * (k + 1) / 8;
    h = sk.head[k] > head ? at : h;
  }
  *lo = l;
  *hi = h < l ? l : h;
}

int NtxIndex::SketchedLowerBound(uint32_t no, const View& leaf, const uint8_t* target,
                                 const Narrowed& narrowed) {
  const int esz = entry_size();
  const uint8_t* items = leaf.data + kNodeHeader;
  const bool mapped = no < map_pages_ && (cached_ == 0 || !cache_[no]);
  if (esz < 8 || !mapped || leaf.count < 64) return LowerBoundIn(items, leaf.count, target, esz);
  // Grown with the file; a sketch of a page changed since only fails its check.
  if (sketch_.size() < page_count_) sketch_.resize(page_count_);
  const SearchKey key(target, esz);
  if (narrowed.page == no && narrowed.count == leaf.count) {
    const int lo = narrowed.lo, hi = narrowed.hi;
    // The page decides: everything before lo sorts before the key, and
    // nothing from hi on.
    if ((lo == 0 || key.Cmp(items + (lo - 1) * esz) < 0) &&
        (hi >= leaf.count || key.Cmp(items + hi * esz) >= 0)) {
      ++sketch_hits_;
      return lo + CountBelow<false>(items + lo * esz, hi - lo, esz, key);
    }
  }
  const int slot = LowerBoundIn(items, leaf.count, target, esz);
  LeafSketch& sk = sketch_[no];
  sk.count = static_cast<uint64_t>(leaf.count);
  for (int k = 0; k < 7; ++k) {
    uint64_t h;
    std::memcpy(&h, items + (leaf.count * (k + 1) / 8) * esz, 8);
    sk.head[k] = __builtin_bswap64(h);
  }
  return slot;
}

Status NtxIndex::LowerBound(const uint8_t* target, Pos* pos) {
  MaybeEvict();
  View leaf;
  uint32_t no;
  Narrowed narrowed;
  Status s = Find(target, &leaf, &no, entry_size() >= 8 ? &narrowed : nullptr);
  if (!s.ok()) return s;
  pos->page = no;
  pos->slot = SketchedLowerBound(no, leaf, target, narrowed);
  return SkipEmptyForward(pos);
}

Status NtxIndex::Next(Pos* pos) {
  MaybeEvict();
  if (!pos->valid()) return Status::Ok();
  ++pos->slot;
  return SkipEmptyForward(pos);
}

Status NtxIndex::Prev(Pos* pos) {
  MaybeEvict();
  if (!pos->valid()) return Status::Ok();
  --pos->slot;
  return SkipEmptyBackward(pos);
}

Status NtxIndex::EntryAt(Pos pos, uint8_t* out) {
  View p;
  Status s = ViewPage(pos.page, &p);
  if (!s.ok()) return s;
  if (p.kind != kLeaf || pos.slot < 0 || pos.slot >= p.count) return Corrupt("position");
  const std::size_t esz = static_cast<std::size_t>(entry_size());
  std::memcpy(out, p.data + kNodeHeader + static_cast<std::size_t>(pos.slot) * esz, esz);
  return Status::Ok();
}

Status NtxIndex::ForEachLeaf(const std::function<Status(const uint8_t*, int)>& fn) {
  Status s = Flush();
  if (!s.ok()) return s;
  Pos first;
  s = First(&first);
  if (!s.ok() || !first.valid()) return s;
  std::vector<uint8_t> page(kPage);
  uint32_t no = first.page;
  for (uint32_t guard = 0; no != 0; ++guard) {
    if (guard > page_count_ || no >= page_count_) return Corrupt(std::string(table_msg::kIndexLeafChain));
    if (fs::PReadFull(fd_, page.data(), kPage, static_cast<int64_t>(no) * kPage) != kPage)
      return Corrupt(std::string(table_msg::kIndexShortPage) + std::to_string(no));
    int count = Get16(&page[2]);
    if (page[0] != kLeaf || count > leaf_capacity()) return Corrupt(std::string(table_msg::kIndexPage) + std::to_string(no));
    s = fn(&page[kNodeHeader], count);
    if (!s.ok()) return s;
    no = Get32(&page[4]);
  }
  return Status::Ok();
}

Status NtxIndex::Insert(const uint8_t* entry) {
  if (read_only_) return Status::Error(gen::kReadOnly, std::string(table_msg::kIndexReadOnly), path_, "index");
  Status s = BeginChange();
  if (!s.ok()) return s;
  MaybeEvict();
  const int esz = entry_size();
  std::vector<std::pair<uint32_t, int>> path;
  Page* leaf;
  uint32_t no;
  s = Descend(entry, &path, &leaf, &no);
  if (!s.ok()) return s;
  int n = leaf->count();
  int lo = LeafLowerBound(leaf, entry, esz);
  ++epoch_;
  ++entries_;
  header_dirty_ = true;
  leaf->dirty = true;
  if (n < leaf_capacity()) {
    std::memmove(leaf->leaf_entry(lo + 1, esz), leaf->leaf_entry(lo, esz),
                 static_cast<std::size_t>((n - lo) * esz));
    std::memcpy(leaf->leaf_entry(lo, esz), entry, static_cast<std::size_t>(esz));
    leaf->set_count(n + 1);
    return Status::Ok();
  }
  // Split: gather n+1 entries, keep the lower half here, the upper half in a
  // new right sibling.
  std::vector<uint8_t> all(static_cast<std::size_t>((n + 1) * esz));
  std::memcpy(all.data(), leaf->leaf_entry(0, esz), static_cast<std::size_t>(lo * esz));
  std::memcpy(&all[static_cast<std::size_t>(lo * esz)], entry, static_cast<std::size_t>(esz));
  std::memcpy(&all[static_cast<std::size_t>((lo + 1) * esz)], leaf->leaf_entry(lo, esz),
              static_cast<std::size_t>((n - lo) * esz));
  // Appending at the end (the usual case: new records) keeps the left page full.
  int left = lo == n ? n : (n + 1) / 2;
  Page* right;
  uint32_t rno;
  s = NewPage(&right, &rno);
  if (!s.ok()) return s;
  leaf = cache_[no].get();
  right->data[0] = kLeaf;
  std::memcpy(leaf->leaf_entry(0, esz), all.data(), static_cast<std::size_t>(left * esz));
  leaf->set_count(left);
  std::memcpy(right->leaf_entry(0, esz), &all[static_cast<std::size_t>(left * esz)],
              static_cast<std::size_t>((n + 1 - left) * esz));
  right->set_count(n + 1 - left);
  right->set_next(leaf->next());
  right->set_prev(no);
  if (leaf->next()) {
    Page* after;
    s = GetPage(leaf->next(), &after);
    if (!s.ok()) return s;
    after->set_prev(rno);
    after->dirty = true;
  }
  leaf->set_next(rno);
  std::vector<uint8_t> sep(right->leaf_entry(0, esz), right->leaf_entry(0, esz) + esz);
  return InsertInParent(path, sep.data(), rno);
}

Status NtxIndex::InsertInParent(std::vector<std::pair<uint32_t, int>>& path, const uint8_t* sep,
                                uint32_t right) {
  const int esz = entry_size();
  const int item = esz + 4;
  std::vector<uint8_t> cur_sep(sep, sep + esz);
  uint32_t cur_right = right;
  uint32_t left_child = 0;
  while (true) {
    if (path.empty()) {
      // New root above the old one.
      Page* root;
      uint32_t rno;
      Status s = NewPage(&root, &rno);
      if (!s.ok()) return s;
      root->data[0] = kInner;
      root->set_count(1);
      Put32(root->data + 16, left_child ? left_child : root_);
      std::memcpy(root->sep(1, esz), cur_sep.data(), static_cast<std::size_t>(esz));
      Put32(root->sep(1, esz) + esz, cur_right);
      root_ = rno;
      return Status::Ok();
    }
    auto [pno, idx] = path.back();
    path.pop_back();
    Page* p;
    Status s = GetPage(pno, &p);
    if (!s.ok()) return s;
    p->dirty = true;
    int n = p->count();
    // The new separator goes right after child idx, i.e. becomes separator idx+1.
    int at = idx + 1;
    if (n < inner_capacity()) {
      std::memmove(p->sep(at + 1, esz), p->sep(at, esz),
                   static_cast<std::size_t>((n - at + 1) * item));
      std::memcpy(p->sep(at, esz), cur_sep.data(), static_cast<std::size_t>(esz));
      Put32(p->sep(at, esz) + esz, cur_right);
      p->set_count(n + 1);
      return Status::Ok();
    }
    // Split the inner page: items 1..n+1 (with the new one), the middle one
    // moves up, its child becomes child 0 of the right page.
    std::vector<uint8_t> items(static_cast<std::size_t>((n + 1) * item));
    std::memcpy(items.data(), p->sep(1, esz), static_cast<std::size_t>((at - 1) * item));
    uint8_t* ins = &items[static_cast<std::size_t>((at - 1) * item)];
    std::memcpy(ins, cur_sep.data(), static_cast<std::size_t>(esz));
    Put32(ins + esz, cur_right);
    std::memcpy(ins + item, p->sep(at, esz), static_cast<std::size_t>((n - at + 1) * item));
    int total = n + 1;
    int mid = total / 2;  // 0-based index of the item that moves up
    Page* r;
    uint32_t rno;
    s = NewPage(&r, &rno);
    if (!s.ok()) return s;
    p = cache_[pno].get();
    r->data[0] = kInner;
    uint8_t* up = &items[static_cast<std::size_t>(mid * item)];
    Put32(r->data + 16, Get32(up + esz));
    int rcount = total - mid - 1;
    std::memcpy(r->sep(1, esz), up + item, static_cast<std::size_t>(rcount * item));
    r->set_count(rcount);
    std::memcpy(p->sep(1, esz), items.data(), static_cast<std::size_t>(mid * item));
    p->set_count(mid);
    cur_sep.assign(up, up + esz);
    cur_right = rno;
    left_child = pno;
  }
}

Status NtxIndex::Erase(const uint8_t* entry) {
  if (read_only_) return Status::Error(gen::kReadOnly, std::string(table_msg::kIndexReadOnly), path_, "index");
  Status s = BeginChange();
  if (!s.ok()) return s;
  MaybeEvict();
  const int esz = entry_size();
  Page* leaf;
  uint32_t no;
  s = Descend(entry, nullptr, &leaf, &no);
  if (!s.ok()) return s;
  int n = leaf->count();
  int lo = LeafLowerBound(leaf, entry, esz);
  if (lo == n || std::memcmp(leaf->leaf_entry(lo, esz), entry, static_cast<std::size_t>(esz)) != 0)
    return Status::Ok();
  std::memmove(leaf->leaf_entry(lo, esz), leaf->leaf_entry(lo + 1, esz),
               static_cast<std::size_t>((n - lo - 1) * esz));
  leaf->set_count(n - 1);
  leaf->dirty = true;
  --entries_;
  header_dirty_ = true;
  ++epoch_;
  return Status::Ok();
}

}  // namespace velt
