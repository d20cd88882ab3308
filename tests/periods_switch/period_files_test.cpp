// Removing a month's directory tree (a scratch month given up, the old copy
// on a drive, the import's staging) takes symbolic links away as links: a
// link inside the month to a directory or a file outside never makes the
// removal reach what it points at.
#include "periods/period_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace velt {
namespace {

namespace stdfs = std::filesystem;

class PeriodFilesTest : public ::testing::Test {
 protected:
  PeriodFilesTest() {
    char tmpl[] = "/tmp/velt_pfiles_XXXXXX";
    root = mkdtemp(tmpl);
    stdfs::create_directories(root / "outside" / "deep");
    std::ofstream(root / "outside" / "precious.txt") << "mine";
    std::ofstream(root / "outside" / "deep" / "also.txt") << "mine";
    stdfs::create_directories(root / "work");
  }
  ~PeriodFilesTest() override { stdfs::remove_all(root); }

  // A month directory holding ordinary files, a sub-directory and links to
  // the outside directory, to a file there and to nothing.
  void MakeMonth(const stdfs::path& month) {
    stdfs::create_directories(month / "sub");
    std::ofstream(month / "velt.dbf") << "x";
    std::ofstream(month / "sub" / "inner") << "x";
    stdfs::create_directory_symlink(root / "outside", month / "to_dir");
    stdfs::create_directory_symlink(root / "outside", month / "sub" / "to_dir");
    stdfs::create_symlink(root / "outside" / "precious.txt", month / "to_file");
    stdfs::create_symlink(root / "nowhere", month / "dangling");
  }
  void ExpectOutsideWhole() {
    EXPECT_TRUE(stdfs::exists(root / "outside" / "precious.txt"));
    EXPECT_TRUE(stdfs::exists(root / "outside" / "deep" / "also.txt"));
  }

  stdfs::path root;
};

TEST_F(PeriodFilesTest, LinksAreRemovedNeverFollowed) {
  struct Case {
    const char* what;
    std::function<stdfs::path()> run;  // returns what must be gone
  };
  const Case cases[] = {
      {"a month directory", [&] {
         const stdfs::path m = root / "work" / "2026.12";
         MakeMonth(m);
         EXPECT_TRUE(RemoveTree(m.string()).ok());
         return m;
       }},
      {"a link given as the tree", [&] {
         const stdfs::path l = root / "work" / "2027.01";
         stdfs::create_directory_symlink(root / "outside", l);
         EXPECT_TRUE(RemoveTree(l.string()).ok());
         return l;
       }},
      {"an unfinished scratch month at recovery", [&] {
         const stdfs::path s = ScratchDirFor((root / "work").string(), "2027.02");
         EXPECT_TRUE(StartScratch(s).ok());
         MakeMonth(s);
         RecoverScratchDirs((root / "work").string());
         return s;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const stdfs::path gone = c.run();
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(gone)));
    ExpectOutsideWhole();
  }
}

}  // namespace
}  // namespace velt
