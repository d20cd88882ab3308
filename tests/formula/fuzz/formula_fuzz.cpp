// libFuzzer target: FORMULA over arbitrary bytes, with an asset table open.
// Any broken invariant, or a difference between the scanner's remembered
// tokens and a scan of each, aborts with the reason.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/platform/headless_backend.h"
#include "tests/formula/formula_check.h"

namespace {

// Builds the context, table and engine once, with one record whose DEBET is 1200 and a public Y of
// 0.5 for formulas to use.
struct Harness {
  Harness() {
    ctx = std::make_unique<velt::Context>(std::make_unique<velt::HeadlessBackend>());
    engine = std::make_unique<velt::FormulaEngine>(*ctx);
    engine->INITFORMUL();
    engine->set_error_sink(&sink);
    std::string templ =
        (std::filesystem::temp_directory_path() / "velt_formula_fuzz_XXXXXX").string();
    dir = mkdtemp(templ.data());
    ctx->areas().set_working_dir(dir);
    using velt::FieldType;
    ctx->areas().Create("velt.dbf", {{"NUMBER", FieldType::kNumeric, 6, 0},
                                     {"NAME", FieldType::kChar, 20, 0},
                                     {"DEBET", FieldType::kNumeric, 14, 2}});
    ctx->areas().Select(1);
    ctx->area().Use("velt.dbf");
    ctx->area().AppendBlank();
    // Fields count from 0, so 2 is DEBET; its width and decimals repeat the description above.
    ctx->area().Put(2, velt::Value::Num(1200, 14, 2));
    ctx->vars().SetPublic("Y", velt::Value::Num(0.5, 1));
  }
  ~Harness() {
    // The tables are closed before their directory is removed.
    ctx->areas().CloseAll();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::unique_ptr<velt::Context> ctx;
  std::unique_ptr<velt::FormulaEngine> engine;
  velt::RecordingFormulaErrorSink sink;
  std::string dir;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Being static, the harness is built on the first input and shared by later ones, which saves
  // creating a table per input but lets variables carry over.
  static Harness h;
  // The explicit size keeps NUL bytes inside the formula.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string broken = velt::CheckFormula(*h.ctx, *h.engine, h.sink, text);
  // Runs only when the first check passed, so the earliest reason is the one printed.
  if (broken.empty()) broken = velt::CompareTokenMemo(*h.ctx, *h.engine, h.sink, text);
  if (!broken.empty()) {
    std::fprintf(stderr, "broken: %s\n", broken.c_str());
    // libFuzzer treats the abort as a crash and saves the input that caused it.
    abort();
  }
  return 0;
}
