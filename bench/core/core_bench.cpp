// Start-up of the program on the sample installation (indexes present) and
// the "/A" rebuild of every index over 100,000 assets, both through the
// headless console.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/register_all.h"
#include "core/period.h"
#include "core/start_up.h"
#include "formula/formula_engine.h"
#include "runtime/console/key_codes.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "tools/install/installer.h"

namespace velt {
namespace {

namespace fsys = std::filesystem;

struct Program {
  Program() {
    auto b = std::make_unique<HeadlessBackend>();
    screen = b.get();
    ctx = std::make_unique<Context>(std::move(b));
    engine = std::make_unique<FormulaEngine>(*ctx);
    RegisterAll(*ctx, *engine);
  }
  ~Program() {
    engine.reset();
    ctx.reset();
  }
  HeadlessBackend* screen;
  std::unique_ptr<Context> ctx;
  std::unique_ptr<FormulaEngine> engine;
};

// A fresh standard installation; its first period directory.
fsys::path Installed(const fsys::path& dir) {
  fsys::remove_all(dir);
  install::InstallOptions opt;
  opt.sources = VELT_INSTALL_SOURCES;
  opt.target = dir.string();
  install::InstallResult r;
  if (!install::Install(opt, &r).ok()) std::abort();
  return dir / r.period;
}

void RunOnce(const char* word) {
  Program p;
  p.screen->PushKeys({key::kEsc, key::kEnter});
  VELT_B(*p.ctx, Value::Char(word));
}

// From the command line to the journal on the screen and out again.
void BM_StartUpSampleInstallation(benchmark::State& state) {
  fsys::path dir = fsys::temp_directory_path() / ("velt_bench_start_" + std::to_string(getpid()));
  Installed(dir);
  fsys::current_path(dir);
  RunOnce("");  // builds the missing indexes once
  for (auto _ : state) RunOnce("");
  fsys::current_path("/");
  fsys::remove_all(dir);
}
BENCHMARK(BM_StartUpSampleInstallation)->Unit(benchmark::kMillisecond);

// Appends `n` assets with varied numbers, names, divisions and species.
void FillAssets(const fsys::path& table, int n) {
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  if (!a.Use(table.string()).ok()) std::abort();
  const int number = a.FieldIndex("NUMBER"), name = a.FieldIndex("NAME");
  const int division = a.FieldIndex("DIVISION"), species = a.FieldIndex("SPECIES");
  const int debet = a.FieldIndex("DEBET");
  const std::string base = std::string("Станок токарный №"_cp);
  for (int i = 0; i < n; ++i) {
    a.AppendBlank();
    a.Put(number, Value::Num(100000 + i, 6, 0));
    // Names in a scrambled order, so the sort has real work to do.
    a.Put(name, Value::Char(base + std::to_string((i * 7919) % n)));
    a.Put(division, Value::Num(1 + i % 6, 3, 0));
    a.Put(species, Value::Num(1 + (i * 13) % 8, 3, 0));
    a.Put(debet, Value::Num(1000 + i, 14, 2));
  }
  a.Close();
}

// "/A" with 100,000 assets: every order of the asset table, the postings
// index and the dictionary indexes built again, each with its notice.
void BM_RebuildIndexes100kAssets(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fsys::path dir = fsys::temp_directory_path() / ("velt_bench_ntx_" + std::to_string(getpid()));
  fsys::path period = Installed(dir);
  FillAssets(period / "velt.dbf", n);
  fsys::current_path(dir);
  Program p;
  // Start-up as far as the journal (indexes built once), then rebuild.
  p.screen->PushCheckpoint([&] {
    for (auto _ : state) CREATENTX(*p.ctx, true);
  });
  p.screen->PushKeys({key::kEsc, key::kEnter});
  VELT_B(*p.ctx, Value::Char(""));
  state.counters["assets"] = n + 32;
  state.counters["name_ntx_kb"] =
      static_cast<double>(fsys::file_size(period / "veltname.ntx")) / 1024;
  fsys::current_path("/");
  fsys::remove_all(dir);
}
BENCHMARK(BM_RebuildIndexes100kAssets)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole start with "/A" on 100,000 assets, to the journal and out again.
void BM_StartUpRebuild100kAssets(benchmark::State& state) {
  fsys::path dir = fsys::temp_directory_path() / ("velt_bench_a_" + std::to_string(getpid()));
  FillAssets(Installed(dir) / "velt.dbf", 100000);
  fsys::current_path(dir);
  for (auto _ : state) RunOnce("/A");
  fsys::current_path("/");
  fsys::remove_all(dir);
}
BENCHMARK(BM_StartUpRebuild100kAssets)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velt

BENCHMARK_MAIN();
