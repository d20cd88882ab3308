// F4 over every asset of a 3,000-asset month killed (SIGKILL) at writes and
// at the steps that put its postings in place, and stopped by a full disk:
// the next start must open without a word, find the postings table as it
// was before F4 or as F4 makes it (never in between), its index agreeing
// with it and no temporary left, and F4 must then work. Two months: one
// with no postings yet (the postings are appended in one run) and one whose
// postings F4 replaces and removes (posted one by one, then packed).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "month_fixture.h"
#include "periods/switch_probe.h"
#include "runtime/platform/file_io.h"
#include "tests/support/faulty_files.h"

namespace velt::month_test {
namespace {

constexpr int kAssets = 3000;

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The postings table of `period` read by the independent reader.
std::string Postings(const std::string& period) {
  std::string out;
  const std::string cmd = "/usr/bin/python3 '" VELT_DBF_DUMP "' '" + period + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  const std::size_t at = out.find("== oborot.dbf");
  if (at == std::string::npos) return "no oborot.dbf in: " + out.substr(0, 400);
  const std::size_t end = out.find("\n== ", at + 3);
  return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Kills the process at the n-th write (counted from when it is put in place).
class KillAtWrite : public fs::FileIo {
 public:
  explicit KillAtWrite(int n) : at_(n) {}
  int64_t PWrite(int fd, const void* d, std::size_t n, int64_t off) override {
    Count();
    return FileIo::PWrite(fd, d, n, off);
  }
  int64_t Write(int fd, const void* d, std::size_t n) override {
    Count();
    return FileIo::Write(fd, d, n);
  }
  int writes() const { return writes_; }

 private:
  void Count() {
    if (++writes_ == at_) ::raise(SIGKILL);
  }
  int at_;
  int writes_ = 0;
};

struct Plan {
  bool calculate = true;  // false: only start, look and leave
  int kill_at_write = 0;  // SIGKILL at that write of F4 (0 = never)
  std::string kill_at_point;  // SIGKILL at that step of F4
  int disk_full_at = 0;   // the disk fills at that write of F4
};

// Runs the program in a child in `work`. The child writes what it saw to
// files in `work`: "writes" (F4's writes), "errors" (faults handed to the
// handler), "warned" (the row of the warning after F4), "index" (whether the
// postings index agrees with the table at the start).
int RunChild(const std::string& work, const Plan& plan) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(work.c_str()) != 0) ::_exit(3);
    int code = 0;
    try {
      Copy c;
      std::string errors;
      c.ctx->set_error_handler([&](Context&, const ErrorInfo& e) {
        errors += Cp866ToUtf8(e.description) + " " + e.filename + "\n";
        return ErrorResult{};
      });
      c.ctx->State<SwitchProbe>().at = [&](std::string_view point) {
        if (point == plan.kill_at_point) ::raise(SIGKILL);
        return 0;
      };
      KillAtWrite killer(plan.kill_at_write);
      FaultyFiles disk;
      std::optional<fs::ScopedFileIo> io;
      c.Then([&] {
        // The index of the postings as the start left it, through the
        // program's own transient area: every record once, in key order.
        WorkArea& ob = c.ctx->areas().area(8);
        Status used = ob.Use(work + "/2026.12/oborot.dbf");
        Status indexed = used.ok() ? ob.OpenIndex(work + "/2026.12/oborot.ntx") : used;
        if (!indexed.ok()) errors += "index: " + Cp866ToUtf8(indexed.info().description) + "\n";
        bool ok = indexed.ok();
        uint32_t n = 0;
        std::string last;
        for (Status s = ob.GoTop(); ok && s.ok() && !ob.Eof(); s = ob.Skip(1), ++n) {
          std::string key = std::string(ob.GetRaw(0)) + std::string(ob.GetRaw(1)) + std::string(ob.GetRaw(2));
          ok = key >= last;
          last = key;
        }
        std::ofstream(work + "/index") << (ok && n == ob.RecCount() ? "agrees" : "differs");
        ob.Close();
        if (!plan.calculate) return kLeave;
        if (!plan.disk_full_at) io.emplace(killer);
        if (plan.disk_full_at) {
          disk.DiskFullAt(plan.disk_full_at, 0);
          io.emplace(disk);
        }
        return Keys{key::kF4, key::kEnter};
      });
      if (plan.calculate)
        c.Then([&] {
          io.reset();
          std::ofstream(work + "/writes") << killer.writes();
          std::string warned;
          for (int r = 0; r < 25; ++r)
            if (c.Text(r, 0, 80).find("Расчет не записан"_cp) != std::string::npos)
              warned = Cp866ToUtf8(c.Text(r, 0, 80));
          std::ofstream(work + "/warned") << warned;
          bool done = false;  // "Расчет выполнен", until a key
          for (int r = 0; r < 25; ++r)
            done = done || c.Text(r, 0, 80).find("Расчет выполнен"_cp) != std::string::npos;
          if (!warned.empty()) return Keys{key::kEnter, key::kEsc, key::kEnter};
          return done ? Keys{key::kSpace, key::kEsc, key::kEnter} : kLeave;
        });
      VELT_B(*c.ctx, Value::Char(""));
      c.ctx->areas().CloseAll();
      std::ofstream(work + "/errors") << errors;
      if (!c.stages.empty()) code = 2;
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

class CalculationCrashTest : public ::testing::Test {
 protected:
  struct Month {
    std::string pristine, before, after;
    int writes = 0;
  };

  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/velt_f4crash_XXXXXX";
    root_ = new std::string(mkdtemp(tmpl));
    months_ = new Month[2];
    for (int m = 0; m < 2; ++m) {
      Month& month = months_[m];
      month.pristine = *root_ + "/pristine" + std::to_string(m);
      install::InstallOptions opt;
      opt.sources = VELT_INSTALL_SOURCES;
      opt.target = month.pristine;
      opt.samples = false;
      install::InstallResult res;
      ASSERT_TRUE(install::Install(opt, &res).ok());
      FillMonth(month.pristine + "/2026.12", /*postings=*/m == 1);
      Plan start;
      start.calculate = false;
      ASSERT_EQ(RunChild(month.pristine, start), 0);
      month.before = Postings(month.pristine + "/2026.12");
      // The marks are taken off at the end of each run: put them back.
      MarkAll(month.pristine + "/2026.12");
      const std::string ref = Fresh(m, "reference");
      ASSERT_EQ(RunChild(ref, Plan{}), 0);
      month.writes = std::stoi(Slurp(ref + "/writes"));
      month.after = Postings(ref + "/2026.12");
      EXPECT_EQ(Slurp(ref + "/warned"), "");
    }
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*root_);
    delete[] months_;
  }

  // Assets charged (MONTHS 1 and 2) and not (MONTHS 0); with `postings`, an
  // entry for every asset on its account pair, which F4 replaces or removes.
  static void FillMonth(const std::string& period, bool postings) {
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
      put("SPECIES", Value::Int(1 + n % 5));
      put("NORMA", Value::Num(5 + n % 20, 2));
      put("DEBET", Value::Num(10000 + n * 7.5, 2));
      put("KREDIT", Value::Num(n * 1.25, 2));
      put("MONTHS", Value::Int(n % 3));
      put("IN_SERVICE", Value::Bool(true));
    }
    if (postings) {
      ASSERT_TRUE(a.Use(period + "/oborot.dbf").ok());
      for (int n = 1; n <= kAssets; ++n) {
        ASSERT_TRUE(a.AppendBlank().ok());
        put("NUMBER", Value::Int(n));
        put("DEBET", Value::Int(20));
        put("KREDIT", Value::Int(2));
        put("SUMMA", Value::Num(n * 0.5, 2));
      }
    }
    a.Close();
  }
  static void MarkAll(const std::string& period) {
    WorkAreas areas;
    WorkArea& a = areas.area(1);
    ASSERT_TRUE(a.Use(period + "/velt.dbf").ok());
    for (uint32_t r = 1; r <= a.RecCount(); ++r) {
      ASSERT_TRUE(a.Goto(r).ok());
      ASSERT_TRUE(a.Delete().ok());
    }
    a.Close();
  }

  static std::string Fresh(int m, const std::string& name) {
    const std::string dir = *root_ + "/" + std::to_string(m) + "_" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::copy(months_[m].pristine, dir, std::filesystem::copy_options::recursive);
    return dir;
  }

  // The next start after a run: no word, the postings whole (as before F4
  // or as after it), the index agreeing, no temporary; then F4 works.
  void ExpectNextStartSound(int m, const std::string& work, const std::string& what) {
    SCOPED_TRACE(what);
    const Month& month = months_[m];
    Plan look;
    look.calculate = false;
    ASSERT_EQ(RunChild(work, look), 0);
    EXPECT_EQ(Slurp(work + "/errors"), "");
    EXPECT_EQ(Slurp(work + "/index"), "agrees");
    const std::string now = Postings(work + "/2026.12");
    EXPECT_TRUE(now == month.before || now == month.after) << "postings half written";
    for (const auto& e : std::filesystem::directory_iterator(work + "/2026.12")) {
      const std::string n = e.path().filename().string();
      EXPECT_NE(n[0], '.') << "left behind: " << n;
    }
    MarkAll(work + "/2026.12");
    ASSERT_EQ(RunChild(work, Plan{}), 0);
    EXPECT_EQ(Slurp(work + "/warned"), "");
    EXPECT_TRUE(Postings(work + "/2026.12") == month.after) << "F4 after the crash";
  }

  static std::string* root_;
  static Month* months_;
};

std::string* CalculationCrashTest::root_ = nullptr;
CalculationCrashTest::Month* CalculationCrashTest::months_ = nullptr;

TEST_F(CalculationCrashTest, TheReferenceRunsDidTheirWork) {
  for (int m = 0; m < 2; ++m) {
    SCOPED_TRACE(m);
    EXPECT_NE(months_[m].before, months_[m].after);
    EXPECT_NE(months_[m].after.find("\nrec "), std::string::npos);
    EXPECT_GE(months_[m].writes, 4) << "too few writes to kill at";
    std::printf("F4 over %d assets (month %d): %d writes\n", kAssets, m, months_[m].writes);
  }
  EXPECT_EQ(months_[0].before.find("\nrec "), std::string::npos);
}

TEST_F(CalculationCrashTest, KilledAtAnyStepTheNextStartIsSound) {
  for (int m = 0; m < 2; ++m) {
    const int w = months_[m].writes;
    std::vector<Plan> plans;
    for (int at : {1, w / 4, w / 2, 3 * w / 4, w}) {
      Plan p;
      p.kill_at_write = std::max(1, at);
      plans.push_back(p);
    }
    for (const char* point : {"calc-staged", "calc-written", "calc-table"}) {
      Plan p;
      p.kill_at_point = point;
      plans.push_back(p);
    }
    for (const Plan& p : plans) {
      const std::string what = std::to_string(m) + (p.kill_at_write
                                                         ? " write " + std::to_string(p.kill_at_write)
                                                         : " " + p.kill_at_point);
      const std::string work = Fresh(m, "kill");
      const int status = RunChild(work, p);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << what;
      ExpectNextStartSound(m, work, "killed at " + what);
    }
  }
}

TEST_F(CalculationCrashTest, AFullDiskLeavesThePostingsAsTheyWereAndSaysSo) {
  for (int m = 0; m < 2; ++m) {
    const int w = months_[m].writes;
    for (int at : {1, w / 2, w}) {
      const std::string what = std::to_string(m) + " write " + std::to_string(at);
      const std::string work = Fresh(m, "full");
      Plan p;
      p.disk_full_at = std::max(1, at);
      ASSERT_EQ(RunChild(work, p), 0) << what;
      EXPECT_NE(Slurp(work + "/warned"), "") << what;
      EXPECT_TRUE(Postings(work + "/2026.12") == months_[m].before) << what;
      ExpectNextStartSound(m, work, "disk full at " + what);
    }
  }
}

}  // namespace
}  // namespace velt::month_test
