#include "tools/import/program_session.h"

#include <unistd.h>

#include <stdexcept>

#include "app/register_all.h"
#include "core/config.h"
#include "core/memvars.h"
#include "core/period.h"
#include "core/start_up.h"
#include "ui/calculator/calculator.h"

namespace velt::tools {

ProgramSession::ProgramSession(const std::string& work_dir, bool open_tables) {
  if (::chdir(work_dir.c_str()) != 0) throw std::runtime_error(work_dir + ": cannot enter the directory");
  auto b = std::make_unique<HeadlessBackend>();
  screen_ = b.get();
  ctx_ = std::make_unique<Context>(std::move(b));
  engine_ = std::make_unique<FormulaEngine>(*ctx_);
  RegisterAll(*ctx_, *engine_);
  Context& ctx = *ctx_;
  ctx.vars().SetPublic("PARAM1", Value::Char(""));
  INITSETS(ctx);
  INITVARS(ctx);
  INITCOLOR(ctx, Value::Char(""));
  INITPMSG(ctx);
  FormulaEngineOf(ctx).INITFORMUL();
  INITCALC(ctx);
  INITMENU(ctx);
  INITCONFIG(ctx);
  ctx.vars().SetPublic("CUR_PATH", Value::Char(GETDIR()));
  SetUpPeriodDirectory(ctx, /*make_dir=*/false);
  if (open_tables) OpenTables();
}

void ProgramSession::OpenTables() {
  Context& ctx = *ctx_;
  CREATEDBF(ctx);
  OPENDBF(ctx);
  CREATENTX(ctx, false);
  OPENNTX(ctx);
}

ProgramSession::~ProgramSession() {
  ctx_->areas().CloseAll();
  engine_.reset();
  ctx_.reset();
}

std::string ProgramSession::period_dir() { return core::TextVar(*ctx_, "BAL_PATH"); }

}  // namespace velt::tools
