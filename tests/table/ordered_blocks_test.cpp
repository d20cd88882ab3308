// Blocks decided on helper threads and taken in order: every block is
// decided once and before it is taken, blocks are taken 0, 1, 2, ... on the
// calling thread, no more than `slots` wait to be taken, and a stop ends
// the run with every helper gone.
#include "runtime/table/ordered_blocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace velt {
namespace {

struct Outcome {
  uint32_t taken_count = 0;
  std::vector<uint32_t> taken;     // blocks in the order taken
  std::vector<int> decided_times;  // per block
  int most_waiting = 0;
  bool decided_before_taken = true;
  bool taken_on_caller = true;
};

Outcome RunBlocks(uint32_t blocks, unsigned threads, unsigned slots, uint32_t stop_at) {
  Outcome out;
  out.decided_times.assign(blocks, 0);
  std::vector<uint32_t> slot_block(slots, UINT32_MAX);
  std::vector<std::atomic<int>> decided(blocks);
  std::atomic<int> waiting{0}, most{0};
  const std::thread::id caller = std::this_thread::get_id();
  OrderedBlocksPlan plan{blocks, threads, slots};
  out.taken_count = RunOrderedBlocks(
      plan,
      [&](uint32_t b, unsigned slot) {
        std::mt19937 rng(b);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 200));
        decided[b].fetch_add(1);
        slot_block[slot] = b;
        int w = waiting.fetch_add(1) + 1;
        for (int m = most.load(); w > m && !most.compare_exchange_weak(m, w);) {
        }
      },
      [&](uint32_t b, unsigned slot) {
        if (std::this_thread::get_id() != caller) out.taken_on_caller = false;
        if (decided[b].load() != 1 || slot_block[slot] != b) out.decided_before_taken = false;
        waiting.fetch_sub(1);
        out.taken.push_back(b);
        return b != stop_at;
      });
  for (uint32_t b = 0; b < blocks; ++b) out.decided_times[b] = decided[b].load();
  out.most_waiting = most.load();
  return out;
}

TEST(OrderedBlocks, EveryBlockDecidedOnceAndTakenInOrder) {
  struct Case {
    uint32_t blocks;
    unsigned threads, slots;
  };
  for (const Case& c :
       {Case{1, 4, 8}, Case{100, 1, 2}, Case{100, 4, 8}, Case{257, 8, 3}, Case{50, 8, 1}}) {
    SCOPED_TRACE(std::to_string(c.blocks) + " blocks, " + std::to_string(c.threads) + " threads, " +
                 std::to_string(c.slots) + " slots");
    Outcome r = RunBlocks(c.blocks, c.threads, c.slots, UINT32_MAX);
    EXPECT_EQ(r.taken_count, c.blocks);
    ASSERT_EQ(r.taken.size(), c.blocks);
    for (uint32_t b = 0; b < c.blocks; ++b) {
      EXPECT_EQ(r.taken[b], b);
      EXPECT_EQ(r.decided_times[b], 1) << b;
    }
    EXPECT_TRUE(r.decided_before_taken);
    EXPECT_TRUE(r.taken_on_caller);
    EXPECT_LE(r.most_waiting, static_cast<int>(c.slots));
  }
}

TEST(OrderedBlocks, AStopTakesNothingAfterIt) {
  Outcome r = RunBlocks(1000, 6, 12, 40);
  EXPECT_EQ(r.taken_count, 41u);
  ASSERT_EQ(r.taken.size(), 41u);
  EXPECT_EQ(r.taken.back(), 40u);
  // Helpers finished what they had claimed and then left: nothing was
  // decided twice, and not much past the stop.
  int past = 0;
  for (uint32_t b = 0; b < 1000; ++b) {
    EXPECT_LE(r.decided_times[b], 1);
    if (b > 40) past += r.decided_times[b];
  }
  EXPECT_LE(past, 12 + 6);
  Outcome first = RunBlocks(10, 3, 4, 0);
  EXPECT_EQ(first.taken_count, 1u);
  EXPECT_EQ(RunBlocks(0, 3, 4, UINT32_MAX).taken_count, 0u);
}

}  // namespace
}  // namespace velt
