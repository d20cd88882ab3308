// Asking the processor for every cache line of a byte range ahead of reading
// it. kLocality as for __builtin_prefetch: 3 keeps the lines in every cache
// level, 0 reads them once (kept out of the outer levels). A template
// argument, not a flag: the compiler drops a prefetch whose locality is not
// a constant, which it may make of a flag tested inside.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

template <int kLocality>
inline void PrefetchLines(const void* from, std::size_t n) {
  const uintptr_t end = reinterpret_cast<uintptr_t>(from) + n;
  for (uintptr_t a = reinterpret_cast<uintptr_t>(from) & ~uintptr_t{63}; a < end; a += 64)
    __builtin_prefetch(reinterpret_cast<const void*>(a), 0, kLocality);
}

}  // namespace velt
