// Evaluations of cached stored expressions and filtered scans.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"
#include "ui/format/value_format.h"

namespace velt {
namespace {

namespace fs = std::filesystem;

// A context with the asset-like table of `records` records open in area 1.
class Fixture {
 public:
  // The directory name carries the process id and the record count, so parallel runs and tables of
  // different sizes stay apart. Two live fixtures of equal size in one process would share a
  // directory, and the first one destroyed would remove it for both.
  explicit Fixture(uint32_t records) {
    dir_ = fs::temp_directory_path() /
           ("velt_expr_bench_" + std::to_string(::getpid()) + "_" + std::to_string(records));
    fs::create_directories(dir_);
    ctx_ = std::make_unique<Context>(std::make_unique<HeadlessBackend>());
    RegisterFormatFunctions(ctx_->functions());
    WorkAreas& areas = ctx_->areas();
    areas.set_working_dir(dir_.string());
    std::vector<FieldDesc> fields = {{"NUMBER", FieldType::kNumeric, 6, 0},
                                     {"DIVISION", FieldType::kChar, 10, 0},
                                     {"DEBET", FieldType::kNumeric, 12, 2},
                                     {"ISNEW", FieldType::kLogical, 1, 0},
                                     {"NAME", FieldType::kChar, 40, 0}};
    if (!fs::exists(dir_ / "velt.dbf")) {
      areas.Create("velt.dbf", fields);
      WorkArea& a = areas.area(1);
      a.Use("velt.dbf");
      const char* divisions[] = {"SHOP", "OFFICE", "STORE", "SHOPPING"};
      for (uint32_t i = 0; i < records; ++i) {
        a.AppendBlank();
        // The fields repeat with different periods (1000 numbers, 4 divisions, 3 for ISNEW, 5 for
        // the deletion mark), so their values combine in many ways across the table.
        a.Put(0, Value::Int(i % 1000));
        a.Put(1, Value::Char(divisions[i % 4]));
        a.Put(2, Value::Num((i % 977) * 1.25, 2));
        a.Put(3, Value::Bool(i % 3 != 0));
        a.Put(4, Value::Char("Asset number " + std::to_string(i)));
        if (i % 5 == 0) a.Delete();
      }
      a.Close();
    }
    // Opened again after the fill, with area 1 selected and the first record current: the
    // benchmarks' expressions name fields without an area and are evaluated on that record.
    areas.area(1).Use("velt.dbf");
    areas.Select(1);
    areas.area(1).GoTop();
  }
  ~Fixture() {
    // The context goes first, so its work areas are gone before the directory under them is
    // removed.
    ctx_.reset();
    fs::remove_all(dir_);
  }
  Context& ctx() { return *ctx_; }

 private:
  fs::path dir_;
  std::unique_ptr<Context> ctx_;
};

// Compiles the text once, outside the loop; only Run is timed. BM_ColumnByText passes the text
// each time instead, and the difference between the two shows the price of the look-up.
void RunColumn(benchmark::State& state, const char* text) {
  Fixture f(100);
  Context& ctx = f.ctx();
  auto code = ctx.eval().Compile(text);
  for (auto _ : state) benchmark::DoNotOptimize(ctx.eval().Run(*code));
  state.SetItemsProcessed(state.iterations());
}

void BM_ColumnMark(benchmark::State& state) { RunColumn(state, "iif(delete(),chr(16),' ')"); }
void BM_ColumnStrroun(benchmark::State& state) { RunColumn(state, "strroun(DEBET)"); }
void BM_ColumnField(benchmark::State& state) { RunColumn(state, "NAME"); }
void BM_ColumnKey(benchmark::State& state) { RunColumn(state, "str(NUMBER)+DIVISION"); }

// The browse evaluates by text: the cache look-up is part of the cost.
void BM_ColumnByText(benchmark::State& state) {
  Fixture f(100);
  Context& ctx = f.ctx();
  for (auto _ : state) benchmark::DoNotOptimize(ctx.eval().Eval("iif(delete(),chr(16),' ')"));
  state.SetItemsProcessed(state.iterations());
}

constexpr uint32_t kScanRecords = 1000000;

void Scan(benchmark::State& state, bool filtered) {
  // The fill of the table happens before the timed loop and does not count in either scan.
  static Fixture* fixture = new Fixture(kScanRecords);  // built once for both scans
  Context& ctx = fixture->ctx();
  WorkArea& a = ctx.area();
  const std::string text = "DIVISION=\"SHOP\".and.NUMBER>100.and.(ISNEW)";
  if (filtered)
    a.SetFilter(ctx.eval().ConditionOf(text), text);
  else
    a.ClearFilter();
  int64_t seen = 0;
  for (auto _ : state) {
    // GoTop and Skip pass over records the filter rejects, so seen counts the visible ones. It
    // adds up over all iterations and is divided by their number below.
    a.GoTop();
    while (!a.Eof()) {
      ++seen;
      a.Skip(1);
    }
  }
  // Counts all records of the table, also with the filter on: the rate is per record examined, not
  // per record shown, which keeps the two scans comparable.
  state.SetItemsProcessed(state.iterations() * kScanRecords);
  state.counters["visible"] = static_cast<double>(seen) / static_cast<double>(state.iterations());
  // The table is shared, so it is left without a filter for the next scan.
  a.ClearFilter();
}

void BM_FilterScan(benchmark::State& state) { Scan(state, true); }
void BM_PlainScan(benchmark::State& state) { Scan(state, false); }

BENCHMARK(BM_ColumnMark);
BENCHMARK(BM_ColumnStrroun);
BENCHMARK(BM_ColumnField);
BENCHMARK(BM_ColumnKey);
BENCHMARK(BM_ColumnByText);
BENCHMARK(BM_FilterScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velt

BENCHMARK_MAIN();
