#include "runtime/platform/memory_policy.h"

#include <malloc.h>

namespace velt {

void SetMemoryPolicy() {
  // Blocks from 256 KB on get their own mapping; free memory at the top of
  // the heap past 1 MB goes back at once.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

void ReturnFreeMemory() { malloc_trim(0); }

}  // namespace velt
