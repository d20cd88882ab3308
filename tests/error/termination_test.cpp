// SIGHUP and SIGTERM end the program the way "Завершить" does: what the
// tables hold (appended records kept back for one write) reaches the files.
// Before, either signal killed the program where it stood and the held
// records were lost.
#include "runtime/platform/termination.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"

namespace velt {
namespace {

namespace stdfs = std::filesystem;

TEST(Termination, HeldRecordsAreWrittenOnHangupAndTerm) {
  for (int signo : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signo);
    const stdfs::path dir =
        stdfs::temp_directory_path() / ("velt_term_" + std::to_string(::getpid()));
    stdfs::remove_all(dir);
    stdfs::create_directories(dir);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      InstallTerminationHandlers();
      int code = 3;
      {
        Context ctx(std::make_unique<HeadlessBackend>());
        ctx.areas().set_working_dir(dir.string());
        if (!ctx.areas().Create("t.dbf", {{"N", FieldType::kNumeric, 4, 0}}).ok()) _exit(4);
        WorkArea& a = ctx.areas().area(1);
        if (!a.Use("t.dbf").ok()) _exit(5);
        for (int n = 1; n <= 3; ++n)
          if (!a.AppendBlank().ok() || !a.Put(0, Value::Num(n, 4, 0)).ok()) _exit(6);
        if (!a.Skip(0).ok()) _exit(7);
        // The signal arrives while the program waits for a key.
        kill(getpid(), signo);
        try {
          ctx.console().WaitKey();
          code = 8;
        } catch (const TerminationSignal& t) {
          code = t.signo == signo ? 0 : 9;
        }
        ctx.areas().CloseAll();
      }
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    WorkAreas areas;
    areas.set_working_dir(dir.string());
    ASSERT_TRUE(areas.area(1).Use("t.dbf").ok());
    EXPECT_EQ(areas.area(1).RecCount(), 3u);
    areas.CloseAll();
    stdfs::remove_all(dir);
  }
}

}  // namespace
}  // namespace velt
