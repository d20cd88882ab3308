/*
 * Finds the size of the CPU's highest-level cache from the kernel's sysfs text files, with 0
 * meaning unknown: a file that cannot be read gives an empty line, which parses to 0.
 */
#include "runtime/platform/cache_size.h"

#include <fstream>

namespace velt {

namespace {

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::size_t ParseCacheSize(const std::string& text) {
  std::size_t i = 0, n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (n > (static_cast<std::size_t>(1) << 40)) return 0;
    n = n * 10 + static_cast<std::size_t>(text[i++] - '0');
  }
  if (i == 0) return 0;
  std::size_t unit = 1;
  if (i < text.size() && (text[i] == 'K' || text[i] == 'M' || text[i] == 'G')) {
    unit = text[i] == 'K' ? 1024 : text[i] == 'M' ? 1024 * 1024 : 1024 * 1024 * 1024;
    ++i;
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r')) ++i;
  // "512K" gives 512 * 1024 = 524288, while leftover text, as in "512KB", gives 0.
  return i == text.size() ? n * unit : 0;
}

std::size_t LastLevelCacheBytesIn(const std::string& dir) {
  int best_level = 0;
  std::size_t best = 0;
  for (int k = 0; k < 16; ++k) {
    const std::string d = dir + "/index" + std::to_string(k);
    const std::string level = FirstLine(d + "/level");
    if (level.empty()) continue;
    const int lv = level[0] >= '0' && level[0] <= '9' ? level[0] - '0' : 0;
    const std::size_t size = ParseCacheSize(FirstLine(d + "/size"));
    // On equal levels the lower index wins; a level whose size does not parse leaves the best so
    // far standing.
    if (lv > best_level && size > 0) {
      best_level = lv;
      best = size;
    }
  }
  return best;
}

std::size_t LastLevelCacheBytes() {
  // Read on the first call only; later calls, from other threads too, reuse the result, even a 0.
  static const std::size_t bytes = LastLevelCacheBytesIn("/sys/devices/system/cpu/cpu0/cache");
  return bytes;
}

}  // namespace velt
