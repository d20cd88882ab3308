// Evaluations per second of formulas on a record of an asset table, each one
// parsed anew as the calculation does for every asset and formula.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "formula/formula_engine.h"
#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"

namespace velt {
namespace {

// Owns a context, a formula engine working on it and a table with one record in a temporary
// directory. Each benchmark call builds its own, outside the timed loop.
class AssetRecord {
 public:
  AssetRecord() {
    ctx_ = std::make_unique<Context>(std::make_unique<HeadlessBackend>());
    engine_ = std::make_unique<FormulaEngine>(*ctx_);
    engine_->INITFORMUL();
    engine_->set_error_sink(&sink_);
    std::string templ = (std::filesystem::temp_directory_path() / "velt_fbench_XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the writable buffer of templ, and creates a
    // directory no other run uses.
    dir_ = mkdtemp(templ.data());
    ctx_->areas().set_working_dir(dir_);
    // A field list of the size installations use, DEBET in the middle.
    ctx_->areas().Create("velt.dbf", {{"NUMBER", FieldType::kNumeric, 6, 0},
                                      {"NAME", FieldType::kChar, 60, 0},
                                      {"INVNUM", FieldType::kChar, 12, 0},
                                      {"DIVISION", FieldType::kNumeric, 4, 0},
                                      {"SPECIES", FieldType::kNumeric, 4, 0},
                                      {"DATEIN", FieldType::kDate, 8, 0},
                                      {"PLACE", FieldType::kChar, 30, 0},
                                      {"NOTES", FieldType::kMemo, 10, 0},
                                      {"DEBET", FieldType::kNumeric, 14, 2},
                                      {"KREDIT", FieldType::kNumeric, 14, 2},
                                      {"ASUMMA", FieldType::kNumeric, 14, 2},
                                      {"SALDO", FieldType::kNumeric, 14, 2},
                                      {"NORMA", FieldType::kNumeric, 6, 2},
                                      {"SHIFR", FieldType::kChar, 8, 0},
                                      {"DATEOUT", FieldType::kDate, 8, 0}});
    ctx_->areas().Select(1);
    ctx_->area().Use("velt.dbf");
    ctx_->area().AppendBlank();
    // Only DEBET gets a value. The formulas below compute 123456.78*15/1200 = 1543.20975 from it,
    // before INR is applied.
    ctx_->area().Put(ctx_->area().FieldIndex("DEBET"), Value::Num(123456.78, 14, 2));
  }
  ~AssetRecord() {
    // The engine was built on the context and given the address of sink_, so it is destroyed
    // first. sink_ outlives it, being a member that goes only after this body ends.
    engine_.reset();
    ctx_.reset();
    // With an error code remove_all reports a failure without throwing, which matters in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  FormulaEngine& engine() { return *engine_; }

 private:
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<FormulaEngine> engine_;
  RecordingFormulaErrorSink sink_;
  std::string dir_;
};

// Hands the engine the text itself in every iteration, so parsing is timed along with evaluation.
// The results are summed and passed to DoNotOptimize, so the compiler cannot drop the work. The
// error flag is read once after the loop, outside the timing.
void Run(benchmark::State& state, const std::string& text) {
  AssetRecord rec;
  double sum = 0;
  for (auto _ : state) {
    sum += rec.engine().FORMULA(text).num();
  }
  benchmark::DoNotOptimize(sum);
  if (rec.engine().TOKENERROR()) state.SkipWithError("formula error");
  state.SetItemsProcessed(state.iterations());
}

// Two statements parted by a semicolon: the first assigns A, the second reads it twice, so the
// variable's storing and look-up are measured too.
void BM_AssetFormula(benchmark::State& state) { Run(state, "A=INR(DEBET*15/1200);IIF(A,0,A)"); }
BENCHMARK(BM_AssetFormula);

// 50 levels, the deepest the save stack takes: 48 parentheses, INR( and a product.
void BM_Nested50(benchmark::State& state) {
  Run(state, std::string(48, '(') + "INR(DEBET*15/1200)" + std::string(48, ')'));
}
BENCHMARK(BM_Nested50);

// Nests in the second argument of IIF. Two levels would read IIF(0,IIF(0,DEBET,1),1); fifty make a
// text of 300 + 5 + 150 = 455 characters to parse each time.
void BM_Nested50Iif(benchmark::State& state) {
  std::string s;
  for (int i = 0; i < 50; ++i) s += "IIF(0,";
  s += "DEBET";
  for (int i = 0; i < 50; ++i) s += ",1)";
  Run(state, s);
}
BENCHMARK(BM_Nested50Iif);

}  // namespace
}  // namespace velt

BENCHMARK_MAIN();
