/*
 * Builds the program's context and formula engine over a headless screen, runs its start-up on a
 * named directory, and takes them down in reverse.
 */
#include "tools/import/program_session.h"

#include <stdexcept>

#include "app/register_all.h"
#include "core/memvars.h"
#include "core/start_up.h"
#include "runtime/platform/file_system.h"

namespace velt::tools {

ProgramSession::ProgramSession(const std::string& work_dir, bool open_tables) {
  if (!fs::IsDirectory(work_dir)) throw std::runtime_error(work_dir + ": нет такого каталога");
  auto b = std::make_unique<HeadlessBackend>();
  // Kept before ownership moves to the context; valid only while ctx_ lives.
  screen_ = b.get();
  ctx_ = std::make_unique<Context>(std::move(b));
  // The session's directory is named, never entered: the process stays where it is.
  ctx_->areas().set_working_dir(work_dir);
  engine_ = std::make_unique<FormulaEngine>(*ctx_);
  // Registration needs both objects and comes before StartUp runs.
  RegisterAll(*ctx_, *engine_);
  StartUpOptions o;
  o.cur_path = work_dir;
  o.make_dir = false;
  o.open_tables = open_tables;
  StartUp(*ctx_, o);
}

void ProgramSession::OpenTables() { velt::OpenTables(*ctx_, false); }

ProgramSession::~ProgramSession() {
  // Tables close first, then the engine goes, since it was built on the context.
  ctx_->areas().CloseAll();
  engine_.reset();
  ctx_.reset();
}

std::string ProgramSession::period_dir() { return core::TextVar(*ctx_, "BAL_PATH"); }

}  // namespace velt::tools
