#include <gtest/gtest.h>

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "runtime/platform/terminal_backend.h"

namespace velt {
namespace {

// Under a locale whose character set cannot show Cyrillic and frames the
// screen's character type becomes a UTF-8 locale of the system; a UTF-8
// locale of the user is kept as it is.
TEST(ScreenLocaleTest, PlainCLocaleGetsUtf8ForTheScreen) {
  struct Case {
    const char* lang;
  } cases[] = {{"C"}, {"POSIX"}, {"C.UTF-8"}};
  const char* saved = std::getenv("LC_ALL");
  std::string saved_all = saved ? saved : "";
  for (const auto& c : cases) {
    ::setenv("LC_ALL", c.lang, 1);
    std::string why;
    EXPECT_TRUE(TerminalBackend::UseScreenLocale(&why)) << c.lang;
    EXPECT_EQ(why, "") << c.lang;
    EXPECT_EQ(std::string(nl_langinfo(CODESET)), "UTF-8") << c.lang;
  }
  if (saved)
    ::setenv("LC_ALL", saved_all.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace velt
