// Sharing between processes (fork): exclusive and shared opens, record and
// file locks, the append lock. Locks fail at once, never wait.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "table_test_util.h"

namespace velt::testing {
namespace {

using Locks = TableTest;

// Runs `child` in a forked process with its own work areas; returns its exit code.
template <typename F>
int InChild(const std::string& dir, F child) {
  pid_t pid = fork();
  if (pid == 0) {
    int code = 99;
    {
      WorkAreas areas;
      areas.set_working_dir(dir);
      code = child(areas);
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(Locks, SecondExclusiveOpenFailsCleanly) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  struct Case {
    OpenOptions opts;
  } cases[] = {{{}}, {{.shared = true}}};
  for (const auto& c : cases) {
    int code = InChild(dir_, [&](WorkAreas& other) {
      Status s = other.area(1).Use("people", c.opts);
      if (s.ok() || other.area(1).used()) return 1;
      if (s.info().gen_code != gen::kOpen || s.info().os_code != 32) return 2;
      if (!s.info().can_default || !other.net_err()) return 3;
      return 0;
    });
    EXPECT_EQ(code, 0) << c.opts.shared;
  }
  A().Close();
  EXPECT_EQ(
      InChild(dir_, [](WorkAreas& other) { return other.area(1).Use("people").ok() ? 0 : 1; }), 0);
}

TEST_F(Locks, AreasOfOneProgramExcludeEachOtherToo) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  Status s = areas_.area(2).Use("people", {.shared = true});
  EXPECT_EQ(s.info().os_code, 32);
  EXPECT_TRUE(areas_.net_err());
  // Closing the failed area must not drop the first area's lock.
  areas_.area(2).Close();
  EXPECT_EQ(InChild(dir_, [](WorkAreas& o) { return o.area(1).Use("people").ok() ? 1 : 0; }), 0);
}

TEST_F(Locks, SharedOpensWithRecordAndFileLocks) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  AddNumbers(A(), {1, 2});
  A().Close();
  ASSERT_TRUE(A().Use("people", {.shared = true}).ok());
  ASSERT_TRUE(A().Goto(1).ok());
  EXPECT_EQ(A().Put(0, Value::Int(5)).info().gen_code, gen::kUnlocked);
  ASSERT_TRUE(A().RLock());
  ASSERT_TRUE(A().Put(0, Value::Int(5)).ok());
  ASSERT_TRUE(A().Commit().ok());  // a changed record reaches the file when left or committed
  int code = InChild(dir_, [](WorkAreas& o) {
    WorkArea& b = o.area(1);
    if (!b.Use("people", {.shared = true}).ok()) return 1;
    if (b.Goto(1); b.RLock()) return 2;  // held by the parent
    if (b.GetNum(0) != 5) return 3;      // the parent's write is visible
    if (b.Goto(2); !b.RLock()) return 4;
    if (b.FLock()) return 5;  // a record is locked elsewhere
    if (!b.AppendBlank().ok() || b.RecCount() != 3) return 6;
    if (!b.Put(0, Value::Int(9)).ok()) return 7;  // the new record comes locked
    return 0;
  });
  EXPECT_EQ(code, 0);
  A().Unlock();
  EXPECT_TRUE(A().FLock());
  EXPECT_EQ(InChild(dir_,
                    [](WorkAreas& o) {
                      WorkArea& b = o.area(1);
                      if (!b.Use("people", {.shared = true}).ok()) return 1;
                      b.Goto(2);
                      return b.RLock() ? 2 : 0;
                    }),
            0);
  // The other station's append is seen.
  ASSERT_TRUE(A().Goto(3).ok());
  EXPECT_FALSE(A().Eof());
  EXPECT_EQ(A().GetNum(0), 9);
  EXPECT_TRUE(A().Commit().ok());
  EXPECT_TRUE(areas_.CommitAll().ok());
}

}  // namespace
}  // namespace velt::testing
