// Sharing between processes (fork): exclusive and shared opens, record and
// file locks, the append lock. Locks fail at once, never wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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

// Another program that honours locks, in any of the usual ways, is refused
// while the table is held, and one that holds the table keeps us out.
TEST_F(Locks, OutsideProgramsThatLockAreRefused) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  const std::string path = P("people.dbf");
  struct Case {
    const char* how;
    int (*try_lock)(int fd);
  } cases[] = {
      {"flock", [](int fd) { return ::flock(fd, LOCK_EX | LOCK_NB); }},
      {"lockf", [](int fd) { return ::lockf(fd, F_TLOCK, 0); }},
      {"fcntl whole file",
       [](int fd) {
         struct flock fl {};
         fl.l_type = F_WRLCK;
         fl.l_whence = SEEK_SET;
         return ::fcntl(fd, F_SETLK, &fl);
       }},
      {"fcntl record region at 1000000000",
       [](int fd) {
         struct flock fl {};
         fl.l_type = F_WRLCK;
         fl.l_whence = SEEK_SET;
         fl.l_start = 1000000001;
         fl.l_len = 1;
         return ::fcntl(fd, F_SETLK, &fl);
       }},
  };
  for (const Case& c : cases) {
    pid_t pid = fork();
    if (pid == 0) {
      int fd = ::open(path.c_str(), O_RDWR);
      _exit(fd >= 0 && c.try_lock(fd) != 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.how << " was granted";
  }
  A().Close();
  // The other way round: a program holding the file with flock.
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(InChild(dir_,
                    [](WorkAreas& o) {
                      Status s = o.area(1).Use("people");
                      return !s.ok() && s.info().os_code == 32 ? 0 : 1;
                    }),
            0);
  ::close(fd);
  EXPECT_EQ(InChild(dir_, [](WorkAreas& o) { return o.area(1).Use("people").ok() ? 0 : 1; }), 0);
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
