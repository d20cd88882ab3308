// SIGHUP (the terminal closed) and SIGTERM end a run as "Завершить" does:
// the marks go, those set in the run and those an earlier run left, so the
// next start shows none and Del or F4 cannot take them for the user's.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "core/start_up.h"
#include "core_fixture.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/termination.h"

namespace velt {
namespace {

TEST_F(CoreTest, ASignalEndsTheRunWithTheMarksCleared) {
  for (int signo : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signo);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    Install();
    const std::string table = (period / "velt.dbf").string();
    WithTable(table, [](WorkArea& a) {
      ASSERT_TRUE(a.Goto(a.RecCount()).ok());
      ASSERT_TRUE(a.Delete().ok());  // left by an interrupted run
    });
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      InstallTerminationHandlers();
      int code = 3;
      {
        Copy c;
        c.ThenKeys({' '});  // marks the first asset
        c.Then([&] {
          ::kill(::getpid(), signo);
          return std::vector<int>{key::kDown};
        });
        try {
          VELT_B(*c.ctx, Value::Char(""));
          code = 4;
        } catch (const TerminationSignal& t) {
          code = t.signo == signo ? 0 : 5;
        }
        c.stages.clear();
        c.ctx->areas().CloseAll();
      }
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    WithTable(table, [](WorkArea& a) {
      for (uint32_t r = 1; r <= a.RecCount(); ++r) {
        ASSERT_TRUE(a.Goto(r).ok());
        EXPECT_FALSE(a.Deleted()) << "record " << r;
      }
    });
  }
}

}  // namespace
}  // namespace velt
