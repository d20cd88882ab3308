// How large the processor's last-level cache is, for structures that choose
// how to read memory that will not fit in it.
#pragma once

#include <cstddef>
#include <string>

namespace velt {

// Bytes of the largest cache level the kernel lists for the first processor
// (read once from /sys/devices/system/cpu/cpu0/cache); 0 when unknown.
std::size_t LastLevelCacheBytes();

// The same read from a directory laid out as that one (index0, index1, ...,
// each with "level" and "size" files).
std::size_t LastLevelCacheBytesIn(const std::string& dir);

// A cache size as the kernel writes it: "16384K", "32M", "524288".
// 0 for anything else.
std::size_t ParseCacheSize(const std::string& text);

}  // namespace velt
