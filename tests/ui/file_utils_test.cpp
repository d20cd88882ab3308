/*
 * Runs COPYS, DELES, DISKAB and DiskDriveRoot against real directories, nearly all of them below
 * the fixture's `dir`. Keys queued before a call answer its menu, and an At callback copies the
 * cells shown at that moment, while the countdown is read afterwards from the recorded frames.
 * Error tests install a handler on the context that stores each ErrorInfo and decides whether the
 * operation is retried. File effects are then checked on disk, and the screen tests also compare
 * the cells with a copy taken before the call.
 */
#include "ui/files/file_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "runtime/console/key_codes.h"
#include "runtime/platform/drives.h"
#include "tests/ui/ui_fixture.h"

namespace velt {
namespace {

namespace stdfs = std::filesystem;

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next line runs. An existing file is truncated; the parent directory must exist, since a failed
// open is not reported.
void WriteFile(const stdfs::path& p, const std::string& text) { std::ofstream(p) << text; }
// A missing file gives an empty string instead of a failure, so comparing with non-empty text also
// proves that the file exists.
std::string ReadFile(const stdfs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FileUtilsTest : public UiTest {
 protected:
  // The texts of row 12 from `col` as the frames showed them, without repeats.
  std::vector<std::string> Messages(int col, int len) const {
    // Only texts with a '-' count, which drops frames of the bare background. Equal neighbours
    // collapse into one entry because the same count may be presented in several frames; a count
    // that came back later would be listed again.
    std::vector<std::string> out;
    for (const CellGrid& g : screen->frames) {
      std::string t = Text(g, 12, col, len);
      if (t.find('-') != std::string::npos && (out.empty() || out.back() != t)) out.push_back(t);
    }
    return out;
  }
};

TEST_F(FileUtilsTest, CopyShowsTheCountdownAndCopiesOrdinaryFilesOnly) {
  const stdfs::path src = dir / "1996.03", dst = dir / "1996.04";
  stdfs::create_directories(src / "sub");
  stdfs::create_directories(dst);
  // NOEXT has no dot and must still match "*.*".
  for (const char* name : {"velt.dbf", "velt.ntx", "oborot.dbf", "come.vlt", "NOEXT"})
    WriteFile(src / name, std::string("new ") + name);
  WriteFile(src / ".hidden", "x");
  WriteFile(src / "sub" / "inner", "x");
  WriteFile(dst / "VELT.DBF", "old");  // same name in another case: replaced
  WriteFile(dst / "keep.txt", "keep");

  FillScreen();
  COPYS(*ctx, "*.*", src.string(), dst.string());

  // "Копиpую -" and the count in 4 columns: 13 characters from column 32.
  std::vector<std::string> want;
  // The count includes the file being copied: five files run from 5 down to 1, and 0 is not shown.
  for (const char* n : {"   5", "   4", "   3", "   2", "   1"})
    want.push_back(std::string("Копиpую -"_cp) + n);
  EXPECT_EQ(Messages(32, 13), want);
  EXPECT_EQ(Text(12, 32, 13), want.back());  // the last box stays

  // The old file keeps its upper-case name and takes the new content, so no second file that
  // differs only in case appears.
  EXPECT_EQ(ReadFile(dst / "VELT.DBF"), "new velt.dbf");
  EXPECT_EQ(ReadFile(dst / "NOEXT"), "new NOEXT");
  EXPECT_EQ(ReadFile(dst / "oborot.dbf"), "new oborot.dbf");
  EXPECT_EQ(ReadFile(dst / "keep.txt"), "keep");
  EXPECT_FALSE(stdfs::exists(dst / "sub"));
  EXPECT_FALSE(stdfs::exists(dst / ".hidden"));
  // Five copies and keep.txt make six entries, because velt.dbf went into the existing VELT.DBF.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(dst), stdfs::directory_iterator()), 6);
}

TEST_F(FileUtilsTest, NothingMatchingShowsNothing) {
  stdfs::create_directories(dir / "empty" / "sub");
  FillScreen();
  // Output still pending is presented here and its frames are cleared below, so any frame recorded
  // later comes from the three calls.
  con().Refresh();
  const CellGrid before = con().cells();
  screen->frames.clear();
  // A directory that holds nothing but a subdirectory and one that does not exist both count as no
  // match, with neither a box nor a countdown.
  COPYS(*ctx, "*.*", (dir / "empty").string(), dir.string());
  DELES(*ctx, "*.*", (dir / "empty").string());
  DELES(*ctx, "*.*", (dir / "missing").string());
  EXPECT_TRUE(screen->frames.empty());
  EXPECT_TRUE(con().cells() == before);
  EXPECT_TRUE(stdfs::exists(dir / "empty" / "sub"));
}

TEST_F(FileUtilsTest, DeleteErasesMatchingFilesAndLeavesDirectories) {
  const stdfs::path d = dir / "1996.05";
  stdfs::create_directories(d / "sub");
  for (const char* name : {"VELT.DBF", "oborot.dbf", "come.vlt"}) WriteFile(d / name, "x");
  // The lower-case pattern must also take VELT.DBF, so two of the three files go and the countdown
  // starts at 2.
  DELES(*ctx, "*.dbf", d.string());
  EXPECT_EQ(Messages(33, 12), (std::vector<std::string>{std::string("Удаляю -   2"_cp),
                                                        std::string("Удаляю -   1"_cp)}));
  EXPECT_FALSE(stdfs::exists(d / "VELT.DBF"));
  EXPECT_FALSE(stdfs::exists(d / "oborot.dbf"));
  EXPECT_TRUE(stdfs::exists(d / "come.vlt"));
  DELES(*ctx, "*.*", d.string());
  EXPECT_FALSE(stdfs::exists(d / "come.vlt"));
  EXPECT_TRUE(stdfs::is_directory(d / "sub"));
}

TEST_F(FileUtilsTest, FailedCopyGoesToTheErrorHandler) {
  const stdfs::path src = dir / "src", dst = dir / "a_drive" / "1996.03";
  stdfs::create_directories(src);
  WriteFile(src / "velt.dbf", "data");
  std::vector<ErrorInfo> seen;
  // The first attempt fails because the target directory is missing. The handler creates it and
  // asks for a retry, which succeeds, so exactly one error is recorded.
  ctx->set_error_handler([&](Context&, const ErrorInfo& e) {
    seen.push_back(e);
    stdfs::create_directories(dst);  // the user puts the medium in and retries
    return ErrorResult{ErrorResult::Action::kRetry, {}};
  });
  COPYS(*ctx, "*.*", src.string(), dst.string());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].gen_code, gen::kCreate);
  EXPECT_NE(seen[0].os_code, 0);
  EXPECT_TRUE(seen[0].can_retry);
  // The error names the target file, not the source.
  EXPECT_EQ(seen[0].filename, (dst / "velt.dbf").string());
  EXPECT_EQ(ReadFile(dst / "velt.dbf"), "data");
}

// A stored expression names the directories of DELES and COPYS: outside the
// working directory tree and the drive directories they are refused with a
// file error and touch nothing (before, "deles('*','v')" emptied any v).
TEST_F(FileUtilsTest, OutsideTheWorkingTreeAndTheDrivesNothingIsTouched) {
  // A sibling of the working directory whose name begins with the working directory's own name:
  // for /tmp/x it is /tmp/x_outside. A check that only compared path prefixes as text would take
  // it for inside.
  const stdfs::path outside = dir.parent_path() / (dir.filename().string() + "_outside");
  stdfs::create_directories(outside);
  WriteFile(outside / "user.txt", "mine");
  stdfs::create_directories(dir / "2026.12");
  WriteFile(dir / "2026.12" / "velt.dbf", "period");
  stdfs::create_directory_symlink(outside, dir / "link");
  std::vector<ErrorInfo> seen;
  ctx->set_error_handler([&](Context&, const ErrorInfo& e) {
    seen.push_back(e);
    return ErrorResult{};
  });
  // Three ways lead DELES outside: the plain path, a path that starts inside and climbs out
  // through "..", and a symlink inside the tree. COPYS must refuse the outside directory both as
  // source and as target.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"DELES", outside.string()},
      {"DELES", (dir / "2026.12" / ".." / ".." / outside.filename()).string()},
      {"DELES", (dir / "link").string()},
      {"COPYS from", outside.string()},
      {"COPYS to", outside.string()},
  };
  for (const auto& [op, path] : refused) {
    SCOPED_TRACE(op + " " + path);
    seen.clear();
    if (op == "DELES") DELES(*ctx, "*", path);
    if (op == "COPYS from") COPYS(*ctx, "*.*", path, (dir / "2026.12").string());
    if (op == "COPYS to") COPYS(*ctx, "*.*", (dir / "2026.12").string(), path);
    ASSERT_EQ(seen.size(), 1u);
    // DOS "access denied"; unlike a missing medium, a refused path offers no retry.
    EXPECT_EQ(seen[0].os_code, 5);
    EXPECT_FALSE(seen[0].can_retry);
    EXPECT_EQ(ReadFile(outside / "user.txt"), "mine");
    // The single entry is user.txt, so the refused copy left no velt.dbf behind.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(outside), stdfs::directory_iterator()), 1);
    EXPECT_EQ(ReadFile(dir / "2026.12" / "velt.dbf"), "period");
  }
  // Inside the tree and onto a drive directory they act as before.
  seen.clear();
  const stdfs::path drive = DiskDriveRoot('A', dir.string()).dir;
  stdfs::create_directories(drive / "2026.12");
  COPYS(*ctx, "*.*", (dir / "2026.12").string(), (drive / "2026.12").string());
  EXPECT_EQ(ReadFile(drive / "2026.12" / "velt.dbf"), "period");
  // Must follow the copy, since it erases the file that the copy reads.
  DELES(*ctx, "*", (dir / "2026.12").string());
  EXPECT_FALSE(stdfs::exists(dir / "2026.12" / "velt.dbf"));
  EXPECT_TRUE(seen.empty());
  // This directory lies beside `dir`, not below it, so it is removed separately.
  stdfs::remove_all(outside);
}

// --- DISKAB ---------------------------------------------------------------------

class DiskabTest : public FileUtilsTest {
 protected:
  // Environment variables belong to the process and would carry over into the next test. TearDown
  // also runs after a failed ASSERT has left the test body early.
  void TearDown() override {
    ::unsetenv("VELT_DRIVE_A");
    ::unsetenv("VELT_DRIVE_B");
  }
};

TEST_F(DiskabTest, AsksForTheDriveAndRestoresTheScreen) {
  FillScreen();
  const CellGrid before = con().cells();
  CellGrid shown{};
  At([&](const CellGrid& g) { shown = g; });
  Keys({key::kEsc});
  EXPECT_EQ(DISKAB(*ctx), "");
  // Box rows 9 to 15, columns 24 to 54.
  EXPECT_EQ(shown[9][24].ch, kBlock);
  EXPECT_EQ(shown[15][54].ch, kBlock);
  EXPECT_EQ(shown[9][23].ch, '.');
  EXPECT_EQ(Text(shown, 11, 31, 17), "Укажите дисковод:"_cp);
  EXPECT_EQ(Text(shown, 13, 35, 8), " A    B ");
  EXPECT_EQ(shown[13][35].attr, Enh(kCfr));
  // The letter B stands in column 41; the blank before it already has the unlit colour of the
  // second answer.
  EXPECT_EQ(shown[13][40].attr, Std(kCfr));
  EXPECT_TRUE(con().cells() == before);
  EXPECT_FALSE(con().HasSavedScreen());
  EXPECT_EQ(con().color().text, ParseColor(kCaller).text);
  // Esc returns before any drive directory is made.
  EXPECT_FALSE(stdfs::exists(dir / "drive_a"));
}

TEST_F(DiskabTest, UnmappedDrivesAreDirectoriesOfTheWorkingDirectory) {
  ::unsetenv("VELT_DRIVE_A");
  ::unsetenv("VELT_DRIVE_B");
  // Enter takes the highlighted A, while the letter b further down answers at once, in lower case
  // and without Enter. Each unmapped directory is created when its drive is chosen.
  Keys({key::kEnter});
  EXPECT_EQ(DISKAB(*ctx), (dir / "drive_a").string());
  EXPECT_TRUE(stdfs::is_directory(dir / "drive_a"));
  Keys({'b'});
  EXPECT_EQ(DISKAB(*ctx), (dir / "drive_b").string());
  EXPECT_TRUE(stdfs::is_directory(dir / "drive_b"));
}

TEST_F(DiskabTest, MappedDriveIsUsedAsItIs) {
  const stdfs::path stick = dir / "stick";
  stdfs::create_directories(stick);
  ::setenv("VELT_DRIVE_B", (stick.string() + "/").c_str(), 1);
  Keys({key::kRight, key::kEnter});
  // The variable was set with a trailing slash, and the result comes back without it.
  EXPECT_EQ(DISKAB(*ctx), stick.string());
  EXPECT_FALSE(stdfs::exists(dir / "drive_b"));
}

TEST_F(DiskabTest, MissingMappedDriveIsAFileErrorThatCanBeRetried) {
  const stdfs::path stick = dir / "stick";
  ::setenv("VELT_DRIVE_A", stick.string().c_str(), 1);
  std::vector<ErrorInfo> seen;
  // The handler captures this by reference, so the assignment further down changes its answer
  // without installing a new handler.
  ErrorResult::Action answer = ErrorResult::Action::kRetry;
  ctx->set_error_handler([&](Context&, const ErrorInfo& e) {
    seen.push_back(e);
    // The first retry still finds nothing and raises the second error; only then is the directory
    // made, and the second retry succeeds. That gives two recorded errors.
    if (seen.size() == 2) stdfs::create_directories(stick);  // inserted at the second try
    return ErrorResult{answer, {}};
  });
  Keys({'A'});
  EXPECT_EQ(DISKAB(*ctx), stick.string());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].gen_code, gen::kOpen);
  EXPECT_EQ(seen[0].os_code, 2);  // DOS "file not found"
  EXPECT_TRUE(seen[0].can_retry);
  EXPECT_EQ(seen[0].filename, stick.string());
  EXPECT_NE(seen[0].description.find("A:"), std::string::npos);
  EXPECT_FALSE(con().HasSavedScreen());

  // Not retried: no drive, as after Esc. A file in place of the directory is no drive either.
  stdfs::remove_all(stick);
  WriteFile(stick, "not a directory");
  seen.clear();
  answer = ErrorResult::Action::kDefault;
  Keys({key::kEnter});
  EXPECT_EQ(DISKAB(*ctx), "");
  // Only one error this time, because the default action ends the attempt instead of repeating it.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].os_code, 3);  // DOS "path not found", as every layer reports ENOTDIR
}

// A null and an empty mapping both mean unmapped, which gives a lower-case drive directory below
// the working directory. A mapped path loses its trailing slash, except that "/" itself stays
// whole.
TEST(DriveRootTest, Mapping) {
  struct Case {
    char letter;
    const char* mapped;
    std::string dir;
    bool is_mapped;
  } cases[] = {
      {'A', nullptr, "/w/drive_a", false},
      {'b', "", "/w/drive_b", false},
      {'A', "/mnt/usb/", "/mnt/usb", true},
      {'B', "/", "/", true},
  };
  for (const Case& c : cases) {
    DriveRoot d = DiskDriveRoot(c.letter, "/w", c.mapped);
    EXPECT_EQ(d.dir, c.dir) << c.letter;
    EXPECT_EQ(d.mapped, c.is_mapped) << c.letter;
  }
}

}  // namespace
}  // namespace velt
