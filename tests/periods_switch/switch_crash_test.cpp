// The month switch of a 10,000-asset month killed (SIGKILL) at points spread
// over it, and failing as a full disk would at several steps: every next
// start must open the old month intact or the new one complete. Tables are
// compared whole through an independent reader (dbf_dump.py).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "month_fixture.h"
#include "periods/switch_probe.h"
#include "tests/support/faulty_files.h"

namespace velt::month_test {
namespace {

constexpr int kAssets = 10000;

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string Dump(const std::string& dir) {
  return Shell("/usr/bin/python3 '" VELT_DBF_DUMP "' '" + dir + "' 2>&1");
}
std::string StoredDate(const std::string& work) {
  std::string s = Shell("/usr/bin/python3 '" VELT_DBF_DUMP "' --date '" + work + "/config.vlt' 2>&1");
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// How one child run goes.
struct ChildPlan {
  int kill_at = 0;           // SIGKILL at the n-th probe point (0 = never)
  std::string fail_point;    // this probe point fails with ENOSPC ...
  int fail_nth = 1;          // ... the n-th time it is reached
  rlim_t file_limit = 0;     // RLIMIT_FSIZE (0 = none): a real write failure
  bool expect_warning = false;
  bool switch_month = true;  // false: only start and leave (the next start)
  // The date box's choice put on disk as soon as it is made, as another
  // writer of the configuration record (the settings) could do.
  bool flush_box_date = false;
  // The disk fills at this write after the date box closed (0 = never):
  // every write from there on fails, in place or not.
  int disk_full_at = 0;
};

// Runs the program in a child process in `work`; returns the wait status.
// The child writes the number of probe points it passed to work/points and
// the open month at the end to work/opened.
int RunChild(const std::string& work, const ChildPlan& plan, int parent_kill_ms = 0) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(work.c_str()) != 0) ::_exit(3);
    if (plan.file_limit) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit r{plan.file_limit, plan.file_limit};
      ::setrlimit(RLIMIT_FSIZE, &r);
    }
    int code = 0;
    try {
      Copy c;
      // A failed write is given up at once, as a user who chose the default.
      c.ctx->set_error_handler([](Context&, const ErrorInfo&) { return ErrorResult{}; });
      int points = 0, fails = 0;
      FaultyFiles disk;
      std::optional<fs::ScopedFileIo> full;
      c.ctx->State<SwitchProbe>().at = [&](std::string_view point) {
        // Whatever else writes the configuration record (the settings, say)
        // may put the date of the box on disk before the switch starts.
        if (point == "date-box") {
          if (plan.flush_box_date) c.ctx->areas().area(9).Commit();
          if (plan.disk_full_at) {
            disk.DiskFullAt(plan.disk_full_at, 0);
            full.emplace(disk);
          }
          return 0;
        }
        ++points;
        if (plan.kill_at == points) ::raise(SIGKILL);
        if (point == plan.fail_point && ++fails == plan.fail_nth) return ENOSPC;
        return 0;
      };
      if (plan.switch_month) {
        c.ThenKeys({key::kF8});
        c.ThenKeys(KeysToMonth(1, 2027));
        c.ThenKeys({key::kEnter});
        ThenPastTheCheck(c);
        if (plan.expect_warning)
          c.Then([&] {
            // The warning of a failed switch stands over the title of the
            // month that stays open.
            std::ofstream(work + "/warned") << Cp866ToUtf8(c.Text(0, 0, 80));
            return std::vector<int>{key::kEnter};
          });
      }
      c.Then([&] {
        full.reset();  // the disk has room again for what the test writes
        std::ofstream(work + "/opened") << c.ctx->vars().Find("BAL_PATH")->str();
        std::ofstream(work + "/title") << Cp866ToUtf8(c.Text(0, 0, 80));
        return kLeave;
      });
      VELT_B(*c.ctx, Value::Char(""));
      c.ctx->areas().CloseAll();
      std::ofstream(work + "/points") << points;
      if (!c.stages.empty()) code = 2;
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }
  if (parent_kill_ms > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(parent_kill_ms));
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

class SwitchCrashTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/velt_crash_XXXXXX";
    root_ = new std::string(mkdtemp(tmpl));
    const std::string pristine = *root_ + "/pristine";
    install::InstallOptions opt;
    opt.sources = VELT_INSTALL_SOURCES;
    opt.target = pristine;
    opt.samples = false;
    install::InstallResult res;
    ASSERT_TRUE(install::Install(opt, &res).ok());
    FillMonth(pristine + "/2026.12");
    // A first start builds the indexes, as the month stands before the switch.
    ChildPlan start;
    start.switch_month = false;
    ASSERT_EQ(RunChild(pristine, start), 0);
    old_dump_ = new std::string(Dump(pristine + "/2026.12"));

    const std::string ref = Fresh("reference");
    ChildPlan whole;
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(RunChild(ref, whole), 0);
    switch_ms_ = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - t0).count());
    points_ = std::stoi(Slurp(ref + "/points"));
    new_dump_ = new std::string(Dump(ref + "/2027.01"));
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*root_);
  }

  static void FillMonth(const std::string& period) {
    WorkAreas areas;
    WorkArea& a = areas.area(1);
    ASSERT_TRUE(a.Use(period + "/velt.dbf").ok());
    auto put = [&](const char* f, const Value& v) {
      int i = a.FieldIndex(f);
      const FieldDesc& d = a.Field(i);
      ASSERT_TRUE(a.Put(i, v.is_num() ? Value::Num(v.num(), d.width, d.decimals) : v).ok()) << f;
    };
    for (int n = 1; n <= kAssets; ++n) {
      ASSERT_TRUE(a.AppendBlank().ok());
      put("NUMBER", Value::Int(n));
      put("NAME", Value::Char("Asset " + std::to_string(n)));
      put("SPECIES", Value::Int(1 + n % 8));
      put("NORMA", Value::Num(5 + n % 20, 2));
      put("DEBET", Value::Num(10000 + n * 7.5, 2));
      put("KREDIT", Value::Num(n * 1.25, 2));
      put("MONTHS", Value::Int(n % 3));
    }
    ASSERT_TRUE(a.Use(period + "/oborot.dbf").ok());
    for (int n = 1; n <= kAssets; ++n) {
      ASSERT_TRUE(a.AppendBlank().ok());
      put("NUMBER", Value::Int(n));
      put("DEBET", Value::Int(n % 2 ? 20 : 26));
      put("KREDIT", Value::Int(2));
      put("SUMMA", Value::Num(n * 0.5, 2));
    }
    a.Close();
  }

  static std::string Fresh(const std::string& name) {
    const std::string dir = *root_ + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::copy(*root_ + "/pristine", dir, std::filesystem::copy_options::recursive);
    return dir;
  }

  // The next start after a run: it must open the month of the stored date,
  // which is the old month as it was or the new one complete.
  void ExpectNextStartSound(const std::string& work, const std::string& what) {
    SCOPED_TRACE(what);
    ChildPlan start;
    start.switch_month = false;
    ASSERT_EQ(RunChild(work, start), 0);
    const std::string date = StoredDate(work);
    const std::string opened = Slurp(work + "/opened");
    if (date == "20261201") {
      EXPECT_EQ(opened, work + "/2026.12");
      EXPECT_TRUE(Dump(work + "/2026.12") == *old_dump_) << "old month changed";
      // A new month put in place before the date was written is complete.
      if (std::filesystem::exists(work + "/2027.01")) {
        EXPECT_TRUE(Dump(work + "/2027.01") == *new_dump_) << "half a new month";
      }
      ++old_seen_;
    } else {
      ASSERT_EQ(date, "20270101");
      EXPECT_EQ(opened, work + "/2027.01");
      EXPECT_TRUE(Dump(work + "/2027.01") == *new_dump_) << "new month incomplete";
      EXPECT_TRUE(Dump(work + "/2026.12") == *old_dump_) << "old month changed";
      ++new_seen_;
    }
    for (const auto& e : std::filesystem::directory_iterator(work)) {
      const std::string n = e.path().filename().string();
      EXPECT_TRUE(n.rfind("replaced.", 0) != 0) << "nothing was replaced here: " << n;
    }
  }

  // The title names the month open, not the one the switch did not make:
  // under the warning and after it.
  static void ExpectTitleOfTheOldMonth(const std::string& work, const std::string& what) {
    for (const char* file : {"/warned", "/title"}) {
      const std::string row = Slurp(work + file);
      EXPECT_NE(row.find("ДЕКАБРЬ 2026г."), std::string::npos) << what << file << ": " << row;
    }
  }

  static std::string* root_;
  static std::string* old_dump_;
  static std::string* new_dump_;
  static int points_;
  static int switch_ms_;
  static int old_seen_, new_seen_;
};

std::string* SwitchCrashTest::root_ = nullptr;
std::string* SwitchCrashTest::old_dump_ = nullptr;
std::string* SwitchCrashTest::new_dump_ = nullptr;
int SwitchCrashTest::points_ = 0;
int SwitchCrashTest::switch_ms_ = 0;
int SwitchCrashTest::old_seen_ = 0;
int SwitchCrashTest::new_seen_ = 0;

TEST_F(SwitchCrashTest, TheReferenceSwitchDidItsWork) {
  EXPECT_NE(old_dump_->find("== velt.dbf"), std::string::npos) << *old_dump_;
  EXPECT_NE(*old_dump_, *new_dump_);
  // The new month's turnover is empty; the old one's is not.
  auto entries = [](const std::string& dump) {
    const std::size_t at = dump.find("== oborot.dbf");
    const std::size_t end = dump.find("\n== ", at + 3);
    const std::string part = dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::size_t n = 0;
    for (std::size_t p = part.find("\nrec "); p != std::string::npos; p = part.find("\nrec ", p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(entries(*old_dump_), static_cast<std::size_t>(kAssets));
  EXPECT_EQ(entries(*new_dump_), 0u);
  std::printf("switch of %d assets in a child: %d ms, %d probe points\n", kAssets, switch_ms_, points_);
  EXPECT_GE(points_, 20) << "too few points to kill at";
}

TEST_F(SwitchCrashTest, KilledAtAnyPointTheNextStartIsSound) {
  old_seen_ = new_seen_ = 0;
  int runs = 0;
  for (int k = 1; k <= points_; ++k) {
    const std::string work = Fresh("kill_point_" + std::to_string(k));
    ChildPlan plan;
    plan.kill_at = k;
    plan.flush_box_date = true;
    int status = RunChild(work, plan);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "point " << k;
    ExpectNextStartSound(work, "killed at probe point " + std::to_string(k));
    std::filesystem::remove_all(work);
    ++runs;
  }
  // And at moments in between, inside the writes of the engine.
  for (int i = 1; i <= 8; ++i) {
    const std::string work = Fresh("kill_time_" + std::to_string(i));
    RunChild(work, ChildPlan{}, switch_ms_ * i / 9);
    ExpectNextStartSound(work, "killed after " + std::to_string(switch_ms_ * i / 9) + " ms");
    std::filesystem::remove_all(work);
    ++runs;
  }
  EXPECT_GE(runs, 20);
  EXPECT_GT(old_seen_, 0);
  EXPECT_GT(new_seen_, 0);
}

TEST_F(SwitchCrashTest, AFailedWriteLeavesTheOldMonthOpenAndIntact) {
  struct Case {
    const char* point;
    int nth;
  };
  const Case cases[] = {{"date-old", 1}, {"copy", 1}, {"copy", 4}, {"asset", 5},
                        {"zap", 1},      {"indexes", 1}, {"commit", 1}, {"date-new", 1}};
  for (const Case& k : cases) {
    const std::string name = std::string(k.point) + "_" + std::to_string(k.nth);
    const std::string work = Fresh("fail_" + name);
    ChildPlan plan;
    plan.fail_point = k.point;
    plan.fail_nth = k.nth;
    plan.expect_warning = true;
    ASSERT_EQ(RunChild(work, plan), 0) << name;
    EXPECT_EQ(Slurp(work + "/opened"), work + "/2026.12") << name;
    ExpectTitleOfTheOldMonth(work, name);
    EXPECT_EQ(StoredDate(work), "20261201") << name;
    ExpectNextStartSound(work, "failed at " + name);
    std::filesystem::remove_all(work);
  }
  // The disk full from a write on: every write after it fails too, the
  // restoring of the date among them.
  for (int at : {1, 3, 10}) {
    const std::string work = Fresh("full_at_" + std::to_string(at));
    ChildPlan plan;
    plan.disk_full_at = at;
    plan.flush_box_date = true;
    plan.expect_warning = true;
    ASSERT_EQ(RunChild(work, plan), 0) << at;
    EXPECT_EQ(Slurp(work + "/opened"), work + "/2026.12") << at;
    ExpectTitleOfTheOldMonth(work, "disk full at write " + std::to_string(at));
    ExpectNextStartSound(work, "disk full at write " + std::to_string(at));
    std::filesystem::remove_all(work);
  }
  // A real one: the file-size limit stops the copy of the asset table.
  const std::string work = Fresh("fail_fsize");
  ChildPlan plan;
  plan.file_limit = 512 * 1024;
  plan.expect_warning = true;
  ASSERT_EQ(RunChild(work, plan), 0);
  EXPECT_EQ(Slurp(work + "/opened"), work + "/2026.12");
  ExpectTitleOfTheOldMonth(work, "file size limit");
  ExpectNextStartSound(work, "file size limit");
}

}  // namespace
}  // namespace velt::month_test
