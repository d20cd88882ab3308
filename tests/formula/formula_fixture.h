// A runtime context over the headless console with a small asset table open
// in work area 1, and a formula engine that records its error reports.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formula/formula_engine.h"
#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"
#include "tests/support/scripted_screen.h"

namespace velt {

// Fields of the test asset table; a numeric DEBET, a character NAME.
inline std::vector<FieldDesc> AssetFields() {
  return {
      {"NUMBER", FieldType::kNumeric, 6, 0},   {"NAME", FieldType::kChar, 40, 0},
      {"DIVISION", FieldType::kNumeric, 4, 0}, {"SPECIES", FieldType::kNumeric, 4, 0},
      {"DATEIN", FieldType::kDate, 8, 0},      {"USED", FieldType::kLogical, 1, 0},
      {"DEBET", FieldType::kNumeric, 14, 2},   {"KREDIT", FieldType::kNumeric, 14, 2},
      {"ASUMMA", FieldType::kNumeric, 14, 2},  {"SALDO", FieldType::kNumeric, 14, 2},
      {"NORMA", FieldType::kNumeric, 6, 2},
  };
}

// Used both as a base of test fixtures and as a plain local object. The context owns the backend
// and screen_ only borrows it, so screen() is valid no longer than ctx_.
class FormulaContext {
 public:
  FormulaContext() {
    auto backend = std::make_unique<HeadlessBackend>();
    screen_ = backend.get();
    ctx_ = std::make_unique<Context>(std::move(backend));
    engine_ = std::make_unique<FormulaEngine>(*ctx_);
    engine_->INITFORMUL();
    engine_->set_error_sink(&sink_);

    std::string templ = (std::filesystem::temp_directory_path() / "velt_formula_XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, hence the mutable buffer.
    dir_ = mkdtemp(templ.data());
    ctx_->areas().set_working_dir(dir_);
  }
  ~FormulaContext() {
    // Must run while ctx_ is alive, since screen_ points into the backend it owns.
    ExpectScriptUsedUp(*screen_, "FormulaContext");
    // The engine was built on *ctx_ and holds a pointer to sink_, so it goes before both; left to
    // member order, sink_ would be destroyed first.
    engine_.reset();
    ctx_.reset();
    std::error_code ec;
    // With the error code overload a failed removal does not throw out of the destructor.
    std::filesystem::remove_all(dir_, ec);
  }

  // Creates and opens the asset table in area 1 with one record.
  void OpenAssets(double debet = 1200) {
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(ctx_->areas().Create("velt.dbf", AssetFields()).ok());
    ctx_->areas().Select(1);
    ASSERT_TRUE(ctx_->area().Use("velt.dbf").ok());
    ASSERT_TRUE(ctx_->area().AppendBlank().ok());
    SetField("DEBET", debet);
    ASSERT_TRUE(ctx_->area().Put(ctx_->area().FieldIndex("NAME"), Value::Char("ASSET")).ok());
  }
  void SetField(const std::string& name, double v) {
    WorkArea& a = ctx_->area();
    const int i = a.FieldIndex(name);
    // Width and decimals come from the field itself: 12.5 for NORMA is put as width 6 with 2
    // decimals. Writes to the current record of the selected area.
    ASSERT_TRUE(a.Put(i, Value::Num(v, a.Field(i).width, a.Field(i).decimals)).ok());
  }

  Context& ctx() { return *ctx_; }
  FormulaEngine& engine() { return *engine_; }
  RecordingFormulaErrorSink& sink() { return sink_; }
  HeadlessBackend& screen() { return *screen_; }
  std::filesystem::path dir() const { return dir_; }
  // Reads the variable formulas see, not the engine's own flag; a missing or non-logical variable
  // gives false.
  bool TokenError() {
    const Value* v = ctx_->vars().Find("TOKENERROR");
    return v != nullptr && v->is_bool() && v->log();
  }

 private:
  HeadlessBackend* screen_ = nullptr;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<FormulaEngine> engine_;
  RecordingFormulaErrorSink sink_;
  std::string dir_;
};

}  // namespace velt
