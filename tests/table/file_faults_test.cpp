// Faults of the disk reached at a chosen operation through the file seam:
// a disk that fills while records, a pack or an index are written, a read
// error on open, a sync that fails. Each is told as the error it is, and
// what was on disk before stays readable.
#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/platform/dos_error.h"
#include "runtime/platform/file_io.h"
#include "runtime/platform/file_system.h"
#include "table_test_util.h"
#include "tests/support/faulty_files.h"

namespace velt::testing {
namespace {

using Op = fs::FileOp;
constexpr int kDosDiskFull = 39;  // ENOSPC as the error handler knows it

class FileFaults : public TableTest {
 protected:
  void SetUp() override {
    MakePeople();
    ASSERT_TRUE(A().Use("people").ok());
    AddNumbers(A(), {1, 2, 3, 4, 5});
    A().Close();
    ASSERT_TRUE(A().Use("people").ok());
  }
  // Names in the directory other than the table's own files: temporaries
  // left behind by a failed rewrite.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> out;
    for (const std::string& n : fs::FindFiles(dir_, "*"))
      if (n != "people.dbf") out.push_back(n);
    return out;
  }
  // The table as a fresh open reads it, with the real disk.
  std::vector<int> Reread() {
    A().Close();
    EXPECT_TRUE(A().Use("people").ok());
    return Walk(A());
  }
};

TEST_F(FileFaults, ADiskThatFillsWhileNewRecordsAreWrittenIsAWriteError) {
  // A short write, then nothing fits: the operation that flushes tells it,
  // with the system's reason; so does the close, which cannot write either.
  for (int bytes : {0, 7}) {
    SCOPED_TRACE(bytes);
    int told = 0;
    {
      FaultyFiles disk;
      disk.DiskFullAt(1, static_cast<std::size_t>(bytes));
      fs::ScopedFileIo use(disk);
      AddNumbers(A(), {6});
      Status s = A().Commit();
      EXPECT_EQ(s.info().gen_code, gen::kWrite);
      EXPECT_EQ(s.info().os_code, kDosDiskFull);
      EXPECT_GE(disk.injected(), 1);
      ExpressionHooks hooks;
      hooks.report_close_error = [&told](const ErrorInfo& e) { told += e.gen_code == gen::kWrite; };
      areas_.set_hooks(hooks);
      A().Close();
      areas_.set_hooks({});
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(Reread(), (std::vector<int>{1, 2, 3, 4, 5}));
  }
}

TEST_F(FileFaults, NewRecordsHeldOverAFullDiskAreWrittenWhenItHasRoomAgain) {
  // The batch that could not be written stays as it was: records added
  // after it, and the commit once the disk has room, give every record.
  {
    FaultyFiles disk;
    disk.DiskFullAt(1, 0);
    fs::ScopedFileIo use(disk);
    AddNumbers(A(), {6});
    EXPECT_EQ(A().Commit().info().gen_code, gen::kWrite);
  }
  AddNumbers(A(), {7, 8});
  EXPECT_TRUE(A().Commit().ok());
  EXPECT_EQ(Reread(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(FileFaults, APackOnAFullDiskKeepsTheOldTableAndLeavesNoTemporary) {
  for (uint32_t r : {2u, 4u}) {
    ASSERT_TRUE(A().Goto(r).ok());
    ASSERT_TRUE(A().Delete().ok());
  }
  ASSERT_TRUE(A().Commit().ok());
  {
    FaultyFiles disk;
    disk.DiskFullAt(1, 40);
    fs::ScopedFileIo use(disk);
    Status s = A().Pack();
    EXPECT_EQ(s.info().gen_code, gen::kWrite);
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  EXPECT_EQ(Reread(), (std::vector<int>{1, 2, 3, 4, 5}));
  // The same pack on a disk with room.
  ASSERT_TRUE(A().Pack().ok());
  EXPECT_EQ(Reread(), (std::vector<int>{1, 3, 5}));
}

TEST_F(FileFaults, AReadErrorOnOpenIsTheOpensError) {
  A().Close();
  {
    FaultyFiles disk;
    disk.OnlyFiles("people.dbf");
    disk.FailAt(Op::kRead, 1, EIO);
    fs::ScopedFileIo use(disk);
    Status s = A().Use("people");
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.info().os_code, DosErrorCode(EIO));
    EXPECT_FALSE(A().used());
  }
  EXPECT_EQ(Reread(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(FileFaults, ASyncThatFailsIsAWriteErrorOfTheCommit) {
  ASSERT_TRUE(A().Goto(1).ok());
  ASSERT_TRUE(A().Put(0, Value::Num(10, 6, 0)).ok());
  FaultyFiles disk;
  disk.FailAt(Op::kSync, 1, EIO);
  fs::ScopedFileIo use(disk);
  Status s = A().Commit();
  EXPECT_EQ(s.info().gen_code, gen::kWrite);
  EXPECT_EQ(s.info().os_code, DosErrorCode(EIO));
  EXPECT_EQ(disk.count(Op::kSync), 1);
}

TEST_F(FileFaults, AnIndexThatCannotBeWrittenIsAWriteError) {
  FaultyFiles disk;
  disk.FailAt(Op::kWrite, 1, ENOSPC);
  fs::ScopedFileIo use(disk);
  Status s = A().CreateIndex("num", "NUMBER", [this] { return A().Get(0); });
  EXPECT_EQ(s.info().gen_code, gen::kWrite);
  EXPECT_FALSE(fs::Exists(P("num.ntx")));
}

}  // namespace
}  // namespace velt::testing
