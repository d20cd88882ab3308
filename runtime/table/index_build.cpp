#include "runtime/table/index_build.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace velt {
namespace {

constexpr uint32_t kChunkRecords = 4096;

struct Item {
  uint64_t prefix;  // first 8 entry bytes, big-endian: most comparisons stop here
  uint32_t idx;
};

}  // namespace

std::vector<uint32_t> SortEntries(const std::vector<uint8_t>& arena, int esz) {
  const std::size_t n = arena.size() / static_cast<std::size_t>(esz);
  std::vector<Item> items(n);
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t* e = &arena[i * static_cast<std::size_t>(esz)];
    uint64_t p = 0;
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
  for (unsigned t = 0; t <= threads; ++t) bounds.push_back(n * t / threads);
  {
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
      pool.emplace_back(
          [&, t] { std::sort(items.begin() + bounds[t], items.begin() + bounds[t + 1], less); });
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
    if (bounds.size() % 2 == 0) next.push_back(bounds[bounds.size() - 2]);
    next.push_back(bounds.back());
    for (auto& th : pool) th.join();
    bounds.swap(next);
  }
  std::vector<uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = items[i].idx;
  return order;
}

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
    std::fill(in.rec.begin(), in.rec.end(), ' ');
  }
  in.recno = count > 0 ? 1 : count + 1;
  in.eof = count == 0;
  Value first = in.key();
  NtxInfo info;
  info.key_text = in.key_text;
  if (!KeyTypeOf(first, &info.type))
    return Status::Error(gen::kDataType,
                         "Index key is not character, numeric, date or logical: " + in.key_text,
                         in.path, "index");
  info.key_len = NaturalKeyLength(first);
  const int esz = info.entry_size();

  std::vector<uint8_t> arena(static_cast<std::size_t>(count) * static_cast<std::size_t>(esz));
  for (uint32_t base = 1; base <= count; base += kChunkRecords) {
    uint32_t n = std::min(kChunkRecords, count - base + 1);
    s = dbf.ReadRange(base, n, chunk.data());
    if (!s.ok()) return s;
    for (uint32_t k = 0; k < n; ++k) {
      std::memcpy(in.rec.data(), &chunk[k * rl], rl);
      in.recno = base + k;
      in.eof = false;
      Value v = in.key();
      KeyType t;
      if (!KeyTypeOf(v, &t) || t != info.type)
        return Status::Error(
            gen::kDataType,
            "Index key type differs in record " + std::to_string(base + k) + ": " + in.key_text,
            in.path, "index");
      uint8_t* e = &arena[static_cast<std::size_t>(base + k - 1) * static_cast<std::size_t>(esz)];
      EncodeKey(v, t, info.key_len, e);
      EncodeRecno(base + k, e + info.key_len);
    }
  }
  std::vector<uint32_t> order = SortEntries(arena, esz);
  NtxBuilder b(in.path, info);
  b.set_source(in.source);
  s = b.Start();
  for (std::size_t i = 0; s.ok() && i < order.size(); ++i)
    s = b.Add(&arena[static_cast<std::size_t>(order[i]) * static_cast<std::size_t>(esz)]);
  if (s.ok()) s = b.Finish();
  return s;
}

Status RewriteIndex(NtxIndex& old, const Renumbering& numbers, std::unique_ptr<NtxBuilder>* out) {
  auto b = std::make_unique<NtxBuilder>(old.path(), old.info());
  Status s = b->Start();
  if (!s.ok()) return s;
  const int kl = old.info().key_len;
  const std::size_t esz = static_cast<std::size_t>(old.entry_size());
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

Status EmptyIndexLike(const NtxIndex& old, std::unique_ptr<NtxBuilder>* out) {
  auto b = std::make_unique<NtxBuilder>(old.path(), old.info());
  Status s = b->Start();
  if (s.ok()) s = b->Finish(false);
  if (s.ok()) *out = std::move(b);
  return s;
}

}  // namespace velt
