// The forward pass of the commands that total or search (WorkArea::ScanForward).
#include <algorithm>
#include <atomic>
#include <vector>

#include "runtime/table/ordered_blocks.h"
#include "runtime/table/pass_settings.h"
#include "runtime/table/table.h"

namespace velt {

namespace {
std::atomic<uint64_t> g_blocks_taken{0};
}  // namespace

PassSettings& pass_settings() {
  static PassSettings settings{PassThreads(8), 32768, 8192};
  return settings;
}

uint64_t PassBlocksTaken() { return g_blocks_taken.load(std::memory_order_relaxed); }

// Records *r.. of the file decided in blocks on helper threads, for a
// visitor that can (see WorkArea::BlockVisitor). *r moves past the records
// taken; *stop is the record the visitor stopped at (0: none). Nothing
// happens for a short pass, a shared table or one that cannot be mapped.
void Table::PassInBlocks(WorkArea::BlockVisitor& bv, uint32_t* r, uint32_t* stop) {
  const PassSettings& ps = pass_settings();
  uint32_t last = dbf_.records_in_file();
  const uint32_t first = *r;
  if (ps.threads < 2 || ps.block_records == 0 || first > last || last - first + 1 < ps.min_records)
    return;
  const char* base = dbf_.MapForPass(&last);
  if (base == nullptr || first > last) return;
  const std::size_t rl = dbf_.record_length();
  const uint32_t per = ps.block_records;
  OrderedBlocksPlan plan;
  plan.blocks = (last - first) / per + 1;
  plan.threads = std::min<uint32_t>(ps.threads, plan.blocks);
  plan.slots = 2 * plan.threads;
  bv.PrepareSlots(plan.slots);
  std::vector<uint32_t> stops(plan.slots);
  auto size_of = [&](uint32_t b) { return std::min(per, last - (first + b * per) + 1); };
  bool lost = false;
  const uint32_t taken = RunOrderedBlocks(
      plan,
      [&](uint32_t b, unsigned slot) {
        const uint32_t f = first + b * per;
        stops[slot] = bv.Decide(slot, base + (f - 1) * rl, size_of(b), static_cast<uint32_t>(rl));
      },
      [&](uint32_t b, unsigned slot) {
        // Cut short under the mapping: this block may have read zeros.
        if (dbf_.pass_map_lost()) {
          lost = true;
          return false;
        }
        bv.Take(slot);
        g_blocks_taken.fetch_add(1, std::memory_order_relaxed);
        if (stops[slot] < size_of(b)) {
          *stop = first + b * per + stops[slot];
          return false;
        }
        return true;
      });
  if (lost) {
    dbf_.DropPassMap();
    *r = first + (taken - 1) * per;  // the block not taken is read again, one by one
    return;
  }
  if (*stop == 0) *r = last + 1;
}

// Skip's record-order loop without a Status, a move or a filter call per
// record: the same reads (the read-ahead window, else one read each), and
// the pointer moved once, to where the visitor stopped or to EOF.
Status Table::ScanForward(WorkArea::RecordVisitor& visitor, bool* stopped) {
  *stopped = false;
  found_ = false;
  bof_ = false;
  const uint32_t count = dbf_.count();
  uint32_t r = recno_ + 1;
  WorkArea::BlockVisitor* bv = visitor.blocks();
  if (bv != nullptr) {
    uint32_t stop = 0;
    PassInBlocks(*bv, &r, &stop);
    if (stop != 0) {
      *stopped = true;
      return Load(stop);
    }
    bv->PrepareSlots(1);
  }
  for (; r <= count; ++r) {
    if (bv != nullptr) {
      // The rest of the read-ahead window as one block, on this thread.
      uint32_t n = 0;
      if (const char* p = dbf_.PeekRun(r, &n)) {
        const uint32_t stop = bv->Decide(0, p, n, static_cast<uint32_t>(dbf_.record_length()));
        bv->Take(0);
        if (stop < n) {
          *stopped = true;
          return Load(r + stop);
        }
        r += n - 1;
        continue;
      }
    }
    const char* p = dbf_.Peek(r);
    if (p == nullptr) {
      Status s = dbf_.Read(r, rec_.data());
      if (!s.ok()) {
        Status back = Load(r - 1);  // the last record visited
        return back.ok() ? s : back;
      }
      p = rec_.data();
    }
    if (visitor.Visit(p)) {
      *stopped = true;
      if (p == rec_.data()) {  // read once, as Skip reads it
        UseOwn();
        recno_ = r;
        eof_ = false;
        cur_.synced = false;
        return Status::Ok();
      }
      return Load(r);
    }
  }
  SetEof();
  return Status::Ok();
}

}  // namespace velt
