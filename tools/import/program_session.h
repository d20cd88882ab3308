// The program's own set-up run without a terminal and without the journal
// loop, over a working directory: configuration, period directory, tables
// and orders exactly as a start of velt leaves them. The tools work through
// it so that formulas, keys and indexes are those of the program itself.
#pragma once

#include <memory>
#include <string>

#include "formula/formula_engine.h"
#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"

namespace velt::tools {

class ProgramSession {
 public:
  // Runs the set-up steps of a start over `work_dir` (absolute), which the
  // session names as its working directory; the process's current directory
  // is neither read nor changed. `open_tables` false stops after the
  // configuration (period paths set, no table opened).
  ProgramSession(const std::string& work_dir, bool open_tables);
  ~ProgramSession();
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  // The set-up steps not yet run (tables created and opened, indexes).
  void OpenTables();

  Context& ctx() { return *ctx_; }
  std::string period_dir();  // BAL_PATH
  // Messages the program would have waited on (0 = a clean run); the last
  // screen shows the last of them.
  int waits() const { return screen_->exhausted_count(); }
  std::string ScreenText() const { return screen_->ScreenUtf8(); }

 private:
  HeadlessBackend* screen_ = nullptr;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<FormulaEngine> engine_;
};

}  // namespace velt::tools
