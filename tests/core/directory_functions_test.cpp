// MKDIR and RMDIR of stored expressions act only inside the working tree and
// the drive directories, as the file utilities do: anywhere else they are
// refused with a file error and touch nothing (before,
// "iif(mkdir('/tmp/x'),NAME,NAME)" in a column made any directory).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core_fixture.h"
#include "runtime/platform/drives.h"

namespace velt {
namespace {

namespace stdfs = std::filesystem;

TEST_F(CoreTest, DirectoryFunctionsStayInsideTheWorkingTreeAndTheDrives) {
  const stdfs::path outside = dir.parent_path() / (dir.filename().string() + "_out");
  stdfs::remove_all(outside);
  stdfs::create_directories(outside / "empty");
  stdfs::create_directory_symlink(outside, dir / "link");
  Copy c;
  c.ctx->areas().set_working_dir(dir.string());
  std::vector<ErrorInfo> seen;
  c.ctx->set_error_handler([&](Context&, const ErrorInfo& e) {
    seen.push_back(e);
    return ErrorResult{};
  });
  auto call = [&](const std::string& fn, const stdfs::path& p) {
    return c.ctx->EvalText(fn + "('" + p.string() + "')");
  };
  struct Refused {
    const char* fn;
    stdfs::path path;
    stdfs::path must_stay;  // exists (RMDIR) or stays absent (MKDIR)
  };
  const Refused refused[] = {
      {"MKDIR", outside / "made", outside / "made"},
      {"MKDIR", dir / ".." / outside.filename() / "made", outside / "made"},
      {"MKDIR", dir / "link" / "made", outside / "made"},
      {"RMDIR", outside / "empty", outside / "empty"},
      {"RMDIR", dir / "link" / "empty", outside / "empty"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(std::string(r.fn) + " " + r.path.string());
    seen.clear();
    Value v = call(r.fn, r.path);
    ASSERT_TRUE(v.is_bool());
    EXPECT_FALSE(v.log());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].operation, r.fn);
    EXPECT_FALSE(seen[0].can_retry);
    EXPECT_EQ(stdfs::exists(r.must_stay), std::string(r.fn) == "RMDIR");
  }
  // Inside the tree and on a drive directory they act as before.
  seen.clear();
  const stdfs::path drive = DiskDriveRoot('A', dir.string()).dir;
  stdfs::create_directories(drive);
  for (const stdfs::path& p : {dir / "1996.05", drive / "1996.05"}) {
    SCOPED_TRACE(p.string());
    EXPECT_TRUE(call("MKDIR", p).log());
    EXPECT_TRUE(stdfs::is_directory(p));
    EXPECT_TRUE(call("RMDIR", p).log());
    EXPECT_FALSE(stdfs::exists(p));
  }
  EXPECT_TRUE(seen.empty());
  stdfs::remove_all(outside);
}

}  // namespace
}  // namespace velt
