// The processor's last-level cache as the kernel lists it, which decides how
// index lookups read leaves of an index that does not fit in it.
#include "runtime/platform/cache_size.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "table_test_util.h"

namespace velt::testing {
namespace {

TEST(CacheSize, KernelTexts) {
  struct Case {
    const char* text;
    std::size_t bytes;
  } cases[] = {
      {"16384K", 16384u * 1024}, {"32M", 32u << 20}, {"524288", 524288}, {"48K\n", 48u * 1024},
      {"", 0},                   {"K", 0},           {"12Q", 0},         {"1 2K", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCacheSize(c.text), c.bytes) << c.text;
}

TEST(CacheSize, TheHighestLevelListedIsTaken) {
  const std::string dir = MakeTempDir();
  auto level = [&](int index, const char* lv, const char* size) {
    const std::string d = dir + "/index" + std::to_string(index);
    ::mkdir(d.c_str(), 0755);
    WriteFile(d + "/level", lv);
    WriteFile(d + "/size", size);
  };
  EXPECT_EQ(LastLevelCacheBytesIn(dir), 0u);  // nothing listed: unknown
  level(0, "1\n", "32K\n");
  level(1, "1\n", "32K\n");
  level(2, "2\n", "512K\n");
  EXPECT_EQ(LastLevelCacheBytesIn(dir), 512u * 1024);
  level(4, "3\n", "16384K\n");  // a gap in the numbering is passed over
  EXPECT_EQ(LastLevelCacheBytesIn(dir), 16384u * 1024);
  level(5, "4\n", "bad\n");  // a size that does not read is not taken
  EXPECT_EQ(LastLevelCacheBytesIn(dir), 16384u * 1024);
}

}  // namespace
}  // namespace velt::testing
