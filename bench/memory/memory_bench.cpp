// Memory of the program's own path over a register of N assets (100,000 by
// default), in one process: the start-up as the program does it (settings,
// configuration, period directory, tables, the indexes built because none
// exist yet), then in the journal with a headless screen: mark all ('+' on
// the number column over the whole range), F4 (the monthly calculation) and
// F3 (the totals window). After each stage it prints RssAnon (anonymous
// memory now), the highest RssAnon seen during the stage (sampled every
// millisecond) and VmHWM, and checks that the stage did its work.
// Prints "stage|rss_anon_kb|peak_anon_kb|hwm_kb" lines for run.sh.
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_program.h"
#include "periods/month_switch.h"
#include "reports/grouped_reports.h"
#include "reports/journal_orders.h"
#include "runtime/console/printer.h"
#include "core/memvars.h"
#include "core/start_up.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/headless_backend.h"
#include "runtime/platform/memory_policy.h"

using namespace velt;
namespace stdfs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "memory_bench: %s\n", what.c_str());
  std::exit(1);
}
void Must(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// A figure of /proc/self/status in kB.
long StatusKb(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t len = std::strlen(name);
  while (std::getline(in, line))
    if (line.compare(0, len, name) == 0 && line.size() > len && line[len] == ':')
      return std::atol(line.c_str() + len + 1);
  return -1;
}

// The highest RssAnon since the last Take(), sampled by a thread.
class AnonPeak {
 public:
  AnonPeak() : thread_([this] { Run(); }) {}
  ~AnonPeak() {
    stop_ = true;
    thread_.join();
  }
  long Take() {
    Sample();
    return peak_.exchange(StatusKb("RssAnon"));
  }

 private:
  void Sample() {
    long now = StatusKb("RssAnon");
    long old = peak_.load();
    while (now > old && !peak_.compare_exchange_weak(old, now)) {
    }
  }
  void Run() {
    while (!stop_) {
      Sample();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::atomic<long> peak_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The installation's sources with a seven-digit asset number in both tables
// (six digits cannot hold 1,000,000 assets), in a directory of their own.
struct WideSources {
  WideSources() {
    char tmpl[] = "/tmp/velt_memory_sources_XXXXXX";
    dir = mkdtemp(tmpl);
    stdfs::copy(VELT_INSTALL_SOURCES, dir, stdfs::copy_options::recursive);
    for (const char* f : {"/work/velt.str.csv", "/work/oborot.str.csv"}) {
      std::ifstream in(dir + f);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::size_t at = text.find("\nNUMBER,N,6,0");
      Must(at != std::string::npos, std::string("NUMBER in ") + f);
      text.replace(at, 13, "\nNUMBER,N,7,0");
      std::ofstream(dir + f, std::ios::trunc) << text;
    }
  }
  ~WideSources() {
    std::error_code ec;
    stdfs::remove_all(dir, ec);
  }
  std::string dir;
};

void Fill(const std::string& period, int n) {
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  Must(a.Use(period + "/velt.dbf").ok(), "open velt.dbf");
  auto put = [&](const char* f, double x) {
    int i = a.FieldIndex(f);
    const FieldDesc& d = a.Field(i);
    Must(a.Put(i, Value::Num(x, d.width, d.decimals)).ok(), f);
  };
  const int f_name = a.FieldIndex("NAME");
  for (int i = 1; i <= n; ++i) {
    Must(a.AppendBlank().ok(), "append");
    put("NUMBER", i);
    Must(a.Put(f_name, Value::Char("Asset " + std::to_string(i % 9973))).ok(), "NAME");
    put("DIVISION", 1 + i % 30);
    put("SPECIES", 1 + i % 8);
    put("NORMA", 5 + i % 20);
    put("DEBET", 10000 + (i % 977) * 37.25);
    put("KREDIT", (i % 311) * 3.5);
    put("MONTHS", 1 + i % 40);
  }
  a.Close();
}

// Two more posting formulas beside the standard one, on account pairs of
// their own, so that F4 posts three entries per asset (none of them 0 on
// the filled register).
void ThreePostings(const std::string& period) {
  WorkAreas areas;
  WorkArea& c = areas.area(1);
  Must(c.Use(period + "/come.vlt").ok(), "open come.vlt");
  const int f_deb = c.FieldIndex("DEBET"), f_kre = c.FieldIndex("KREDIT"),
            f_sum = c.FieldIndex("SUMMA");
  const struct {
    int debet, kredit;
    const char* text;
  } more[] = {{91, 1, "inr(debet*0.1)/100"}, {83, 1, "norma*2+species"}};
  for (const auto& m : more) {
    Must(c.AppendBlank().ok(), "append a formula");
    Must(c.Put(f_deb, Value::Num(m.debet, c.Field(f_deb).width, c.Field(f_deb).decimals)).ok(), "DEBET");
    Must(c.Put(f_kre, Value::Num(m.kredit, c.Field(f_kre).width, c.Field(f_kre).decimals)).ok(), "KREDIT");
    Must(c.Put(f_sum, Value::Char(m.text)).ok(), "SUMMA");
  }
  c.Close();
}

std::vector<int> Keys(const std::string& text) { return {text.begin(), text.end()}; }

struct Stage {
  std::string name;
  long anon, peak, hwm;
  double seconds;
  long heap_kb, heap_free_kb;  // malloc's blocks in use, and held free
};

long HeapKb(bool in_use) {
  struct mallinfo2 m = mallinfo2();
  return static_cast<long>((in_use ? m.uordblks + m.hblkhd : m.fordblks) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  SetMemoryPolicy();  // as the program's main does
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  WideSources sources;
  bench_support::Installation inst("velt_memory_bench", sources.dir);
  Fill(inst.period, n);
  ThreePostings(inst.period);

  std::vector<Stage> stages;
  {
    AnonPeak peak;
    peak.Take();
    auto t0 = std::chrono::steady_clock::now();
    auto stage = [&](const std::string& name) {
      const auto now = std::chrono::steady_clock::now();
      stages.push_back({name, StatusKb("RssAnon"), peak.Take(), StatusKb("VmHWM"),
                        std::chrono::duration<double>(now - t0).count(), HeapKb(true),
                        HeapKb(false)});
      t0 = std::chrono::steady_clock::now();
    };

    // The program's start: settings, configuration, period, tables, and
    // the journal's indexes, built now since the installation has none.
    bench_support::Program program(inst);
    Context& ctx = *program.ctx;
    HeadlessBackend& screen = *program.screen;
    stage("start");
    WorkArea& assets = ctx.areas().area(1);
    Must(assets.used() && assets.RecCount() == static_cast<uint32_t>(n), "start: the assets");
    Must(assets.IndexCount() == 4, "start: the four journal orders built");

    // A script that runs dry means a stage took other keys than planned.
    const std::function<int()> dry = [&]() -> int {
      for (int r = 0; r <= 24; ++r) std::fprintf(stderr, "%s\n", screen.RowUtf8(r).c_str());
      Fail("the key script ran dry after " + std::to_string(stages.size()) + " stages");
    };
    // Mark all: '+' on the number column (the first after the mark column),
    // from 1 to the highest number.
    bool marked = false, posted = false, totals = false, reported = false, switched = false;
    std::string totals_row;
    screen.PushKeys({key::kRight, '+'});
    screen.PushKeys(Keys("1"));
    screen.PushKeys({key::kEnter});
    // A number that fills the field ends the read by itself: no Enter then.
    const std::string upper = std::to_string(n);
    screen.PushKeys(Keys(upper));
    if (static_cast<int>(upper.size()) < assets.Field(assets.FieldIndex("NUMBER")).width)
      screen.PushKeys({key::kEnter});
    screen.PushCheckpoint([&] {
      marked = core::NumberVar(ctx, "MARK") == n;
      stage("mark all");
    });
    // F4 and its question.
    screen.PushKeys({key::kF4, key::kEnter});
    screen.PushCheckpoint([&] {
      WorkAreas check;
      posted = check.area(1).Use(inst.period + "/oborot.dbf").ok() &&
               check.area(1).RecCount() == static_cast<uint32_t>(3 * n);
      check.CloseAll();
      stage("F4");
    });
    // F3: the window waits for a key; its charged depreciation (row Y1+4,
    // third cell) must not be blank or zero.
    screen.PushKeys({key::kF3});
    screen.PushCheckpoint([&] {
      const int y1 = core::IntVar(ctx, "Y_SRM") - 5;
      totals_row = screen.RowUtf8(y1 + 4);
      totals = screen.RowUtf8(y1 + 2).find("ПРИХОД") != std::string::npos &&
               totals_row.find_first_of("123456789") != std::string::npos;
      if (!totals)
        for (int r = 0; r <= 24; ++r) std::fprintf(stderr, "%s\n", screen.RowUtf8(r).c_str());
    });
    screen.PushKeys({' '});
    screen.PushCheckpoint([&] { stage("F3"); });
    // Every report of the print menu, to a file, each question answered
    // with Enter (by division, Да): the reports read their keys while the
    // script is empty, so they and the switch run in the last checkpoint,
    // which then gives the keys that leave.
    auto reports = [&] {
      const std::string out = inst.root + "/printer.prn";
      ctx.console().printer().SetPort(std::make_unique<PrinterPort>(out));
      screen.set_on_exhausted([] { return key::kEnter; });
      const int area = ctx.areas().current_number();
      std::size_t orders = 0;
      for (void (*report)(Context&) : {VELTLPT1, OBORBLPT1, OBORALPT1, OPISJLPT1}) {
        ctx.areas().Select(area);
        report(ctx);
      }
      for (bool credit : {false, true}) {
        ctx.areas().Select(area);
        orders += BuildJournalOrder(ctx, credit).size();
      }
      ctx.areas().Select(area);
      screen.set_on_exhausted(dry);
      std::error_code ec;
      reported = stdfs::file_size(out, ec) > static_cast<std::uintmax_t>(n) && orders > 0;
      stage("reports");
    };
    // The month switch with the standard carry-over, into the next month.
    auto month_switch = [&] {
      const std::string p = inst.period.substr(inst.period.size() - 7);
      const int y = std::atoi(p.c_str()), m = std::atoi(p.c_str() + 5);
      const Date from = Date::FromYmd(y, m, 1);
      const Date to = m == 12 ? Date::FromYmd(y + 1, 1, 1) : Date::FromYmd(y, m + 1, 1);
      const SwitchOutcome o = SwitchMonth(ctx, from, to);
      if (!o.ok) std::fprintf(stderr, "switch %d -> %d failed\n", m, to.month());
      char next[16];
      std::snprintf(next, sizeof next, "/%04d.%02d", to.year(), to.month());
      WorkAreas check;
      switched = o.ok && check.area(1).Use(inst.work + next + "/velt.dbf").ok() &&
                 check.area(1).RecCount() == static_cast<uint32_t>(n);
      check.CloseAll();
      stage("switch");
    };
    screen.PushCheckpoint([&] {
      reports();
      month_switch();
      screen.PushKeys({key::kEsc, key::kEnter});
    });
    screen.set_on_exhausted(dry);
    MainLoop(ctx);
    Must(screen.ScriptEmpty(), "the key script was not used up");
    Must(marked, "mark all: MARK is not " + std::to_string(n));
    Must(posted, "F4: not three postings per asset");
    Must(totals, "F3: no turnover in the totals window: " + totals_row);
    Must(reported, "reports: nothing printed");
    Must(switched, "switch: the new month is not open with every asset");
    Must(stages.size() == 6, "not every stage ran");
  }

  std::printf("assets: %d\n", n);
  std::printf("%-10s %11s %13s %9s %8s %8s %7s\n", "stage", "RssAnon MB", "peak anon MB",
              "VmHWM MB", "heap MB", "free MB", "time s");
  for (const Stage& s : stages)
    std::printf("%-10s %11.1f %13.1f %9.1f %8.1f %8.1f %7.3f\n", s.name.c_str(), s.anon / 1024.0,
                s.peak / 1024.0, s.hwm / 1024.0, s.heap_kb / 1024.0, s.heap_free_kb / 1024.0,
                s.seconds);
  for (const Stage& s : stages)
    std::printf("stage|%s|%ld|%ld|%ld\n", s.name.c_str(), s.anon, s.peak, s.hwm);
  return 0;
}
