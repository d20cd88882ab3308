// Blocks of work decided on several threads and taken in order on the
// calling one. A pass over a large table splits its records into blocks;
// helper threads decide blocks as they come free, while the caller takes
// their results strictly in block order, so what the pass adds up or finds
// is the same as one thread walking the records.
#pragma once

#include <cstdint>
#include <functional>

namespace velt {

struct OrderedBlocksPlan {
  uint32_t blocks = 0;   // blocks 0 .. blocks-1
  unsigned threads = 1;  // helper threads deciding them
  unsigned slots = 2;    // results held at once: block b uses slot b % slots
};

// decide(block, slot) runs on a helper thread, for each block at most once;
// take(block, slot) runs on the calling thread for blocks 0, 1, ... in order,
// each after its decide has finished, and returns false to stop (no later
// block is taken; blocks being decided are finished and thrown away). A
// slot is not decided again until its last block has been taken. Neither
// may throw. Returns the number of blocks given to take.
uint32_t RunOrderedBlocks(const OrderedBlocksPlan& plan,
                          const std::function<void(uint32_t block, unsigned slot)>& decide,
                          const std::function<bool(uint32_t block, unsigned slot)>& take);

// Helper threads worth starting on this machine for a pass (the processors
// this process may run on, at most `cap`); 0 or 1 means decide on one thread.
unsigned PassThreads(unsigned cap);

}  // namespace velt
