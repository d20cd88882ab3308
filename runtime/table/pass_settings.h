// How a long forward pass over a table is shared out among threads
// (WorkArea::BlockVisitor): process-wide, set once at start (the tests make
// passes short to reach the shared path on small tables).
#pragma once

#include <cstdint>

namespace velt {

struct PassSettings {
  unsigned threads;      // helper threads; below 2 every pass runs on one thread
  uint32_t min_records;  // shorter passes run on one thread
  uint32_t block_records;
};

PassSettings& pass_settings();

// Blocks taken by passes shared out among threads since the start.
uint64_t PassBlocksTaken();

}  // namespace velt
