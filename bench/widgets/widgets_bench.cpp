// Browse speed over a large table: the table of 1,000,000 records is built
// once under /tmp (record order and an index on the number), then browses
// open on it and page with PgDn in the headless backend.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/console/key_codes.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "runtime/widgets/browse.h"

namespace velt {
namespace {

constexpr int kRecords = 1'000'000;
constexpr int kPagesPerBrowse = 1000;

// The directory with big.dbf and big.ntx, made on first use, removed at exit.
class BigTable {
 public:
  static const std::string& Dir() {
    static BigTable t;
    return t.dir_;
  }
  ~BigTable() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  BigTable() {
    std::string templ = "/tmp/velt_widgets_bench_XXXXXX";
    dir_ = mkdtemp(templ.data());
    Context ctx(std::make_unique<HeadlessBackend>());
    ctx.areas().set_working_dir(dir_);
    std::vector<FieldDesc> fields = {{"NUMBER", FieldType::kNumeric, 7, 0},
                                     {"NAME", FieldType::kChar, 20, 0},
                                     {"SUMMA", FieldType::kNumeric, 12, 2}};
    if (!ctx.areas().Create("big.dbf", fields).ok() || !ctx.area().Use("big.dbf").ok()) {
      std::fprintf(stderr, "cannot create the table in %s\n", dir_.c_str());
      std::exit(1);
    }
    WorkArea& a = ctx.area();
    for (int i = 1; i <= kRecords; ++i) {
      a.AppendBlank();
      // Numbers descending, so that the index order differs from record order.
      a.Put(0, Value::Num(kRecords + 1 - i, 7, 0));
      a.Put(1, Value::Char("asset " + std::to_string(i)));
      a.Put(2, Value::Num(i * 1.25, 12, 2));
    }
    ctx.areas().CommitAll();
    if (!a.CreateIndex("big.ntx", "NUMBER", ctx.eval().KeyOf("NUMBER")).ok()) {
      std::fprintf(stderr, "cannot build the index\n");
      std::exit(1);
    }
    a.Close();
  }
  std::string dir_;
};

struct Session {
  explicit Session(bool indexed) {
    auto b = std::make_unique<HeadlessBackend>();
    screen = b.get();
    ctx = std::make_unique<Context>(std::move(b));
    ctx->areas().set_working_dir(BigTable::Dir());
    if (!ctx->area().Use("big.dbf").ok() || (indexed && !ctx->area().OpenIndex("big.ntx").ok())) {
      std::fprintf(stderr, "cannot open the table\n");
      std::exit(1);
    }
    // A user function by name, as the journal has one; keys are pending, so
    // it is called only for Esc.
    ctx->functions().Register("BENCHFUNC", [](Context& c, Args a) {
      return Value::Int(a[0].num() == 4 && c.console().LastKey() == key::kEsc ? 0 : 1);
    });
    setup.top = 1, setup.left = 1, setup.bottom = 21, setup.right = 78;
    setup.columns = {"NUMBER", "NAME", "SUMMA", "upper(NAME)"};
    setup.headings = {std::string("Номер"_cp), std::string("Наименование"_cp),
                     std::string("Сумма"_cp), std::string("Имя"_cp)};
    setup.user_function = "BENCHFUNC";
  }
  HeadlessBackend* screen;
  std::unique_ptr<Context> ctx;
  BrowseSetup setup;
};

void BM_BrowseOpen(benchmark::State& state) {
  Session s(state.range(0) != 0);
  for (auto _ : state) {
    s.ctx->area().GoTop();
    s.screen->PushKey(key::kEsc);
    Browse(*s.ctx, s.setup);
  }
  state.SetLabel(state.range(0) ? "indexed" : "record order");
}
BENCHMARK(BM_BrowseOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BrowsePaging(benchmark::State& state) {
  Session s(state.range(0) != 0);
  std::vector<int> keys(kPagesPerBrowse, key::kPgDn);
  keys.push_back(key::kEsc);
  uint32_t last = 0;
  for (auto _ : state) {
    s.ctx->area().GoTop();
    s.screen->PushKeys(keys);
    Browse(*s.ctx, s.setup);
    last = s.ctx->area().RecNo();
  }
  benchmark::DoNotOptimize(last);
  state.SetItemsProcessed(state.iterations() * kPagesPerBrowse);
  state.SetLabel(state.range(0) ? "indexed, pages" : "record order, pages");
}
BENCHMARK(BM_BrowsePaging)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Opening at the far end: Ctrl-PgDn from the top, then paging upwards.
void BM_BrowseFromTheEnd(benchmark::State& state) {
  Session s(state.range(0) != 0);
  std::vector<int> keys = {key::kCtrlPgDn};
  keys.insert(keys.end(), 100, key::kPgUp);
  keys.push_back(key::kEsc);
  for (auto _ : state) {
    s.ctx->area().GoTop();
    s.screen->PushKeys(keys);
    Browse(*s.ctx, s.setup);
  }
  state.SetItemsProcessed(state.iterations() * 101);
  state.SetLabel(state.range(0) ? "indexed, pages" : "record order, pages");
}
BENCHMARK(BM_BrowseFromTheEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velt

BENCHMARK_MAIN();
