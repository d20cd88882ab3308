// What a killed run leaves in the working directory and the open month is
// cleared by the next start: a month being built (".new.YYYY.MM") goes, one
// complete but never put in place is kept as "replaced.YYYY.MM", and the
// temporaries of interrupted writes (".NAME.XXXXXX") go. Nothing of another
// form is touched, nor a temporary someone is still writing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "core/start_up.h"
#include "core_fixture.h"
#include "runtime/console/key_codes.h"

namespace velt {
namespace {

namespace stdfs = std::filesystem;

TEST_F(CoreTest, TheNextStartClearsWhatAKilledRunLeft) {
  Install();
  auto file = [](const stdfs::path& p) {
    stdfs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  };
  const stdfs::path building = dir / ".new.2027.01";
  file(building / ".building");
  file(building / "velt.dbf");
  const stdfs::path complete = dir / ".new.2027.02";
  file(complete / "velt.dbf");
  const std::vector<stdfs::path> gone = {
      dir / ".config.vlt.Ab12Cd",   period / ".oborot.ntx.Xy34Zw", period / ".oborot.dbf.q1W2e3",
      period / ".ntxrun.Qq11Rr",    period / ".velt.ntx.zzzzzz",   dir / ".newtable.dbf.AAAAAA",
  };
  const std::vector<stdfs::path> stay = {
      dir / ".new.2027.1" / "f", dir / ".new.x" / "f",  dir / ".my.secret",
      dir / "notes.txt",         period / ".hidden",    period / ".oborot.dbf.Ab12Cd.old",
      period / ".oborot.dbf.being1",  // still written: locked by its writer
  };
  for (const auto& p : gone) file(p);
  for (const auto& p : stay) file(p);
  const int writer = ::open((period / ".oborot.dbf.being1").c_str(), O_RDONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  {
    Copy c;
    c.ThenKeys({key::kEsc, key::kEnter});
    VELT_B(*c.ctx, Value::Char(""));
  }
  ::close(writer);
  EXPECT_FALSE(stdfs::exists(building));
  EXPECT_FALSE(stdfs::exists(complete));
  EXPECT_TRUE(stdfs::exists(dir / "replaced.2027.02" / "velt.dbf"));
  for (const auto& p : gone) EXPECT_FALSE(stdfs::exists(p)) << p;
  for (const auto& p : stay) EXPECT_TRUE(stdfs::exists(p)) << p;
}

}  // namespace
}  // namespace velt
