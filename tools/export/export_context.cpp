/*
 * Runs the program's runtime without a screen over the copied tables. The constructor sets up
 * functions, error handling and the working directory; UsePeriod may follow only once the snapshot
 * holds a period. Open then hands out tables, or throws ExportFault with paths put back to the
 * user's own.
 */
#include "tools/export/export_context.h"

#include "app/register_all.h"
#include "formula/formula_engine.h"
#include "runtime/platform/file_system.h"
#include "runtime/platform/headless_backend.h"

namespace velt::exporter {

ExportContext::ExportContext(const Snapshot& snap, const std::string& real_work, ExportResult* result)
    : snap_(snap), real_work_(real_work) {
  ctx_ = std::make_unique<Context>(std::make_unique<HeadlessBackend>());
  engine_ = std::make_unique<FormulaEngine>(*ctx_);
  RegisterAll(*ctx_, *engine_, &report_);
  ctx_->set_error_handler([this, result](Context&, const ErrorInfo& e) {
    // Mild errors that have a default become warnings and the work goes on. `result` is kept as a
    // pointer, so it must outlive this context.
    if (e.severity <= 1 && e.can_default) {
      result->warnings.push_back(Describe(e));
      return ErrorResult{};
    }
    throw ExportFault(Describe(e));
  });
  // Copied, changed and set back, so the other hooks stay in force.
  ExpressionHooks hooks = ctx_->areas().hooks();
  hooks.index_rebuild = {};
  ctx_->areas().set_hooks(std::move(hooks));
  ctx_->areas().set_working_dir(snap.work());
  ctx_->vars().SetPublic("OBORDBF", Value::Char("oborot.dbf"));
}

ExportContext::~ExportContext() {
  // The engine was built on *ctx_, so it goes while the context still exists.
  ctx_->areas().CloseAll();
  engine_.reset();
}

void ExportContext::UsePeriod() { ctx_->areas().set_search_path({snap_.period()}); }

bool ExportContext::PeriodHas(const std::string& name) const {
  return fs::ResolveCaseInsensitive(fs::JoinPath(snap_.period(), name)).has_value();
}

WorkArea& ExportContext::Open(int area, const std::string& name) {
  ctx_->areas().Select(area);
  WorkArea& a = ctx_->areas().current();
  if (!ctx_->Check([&] { return a.Use(name); }) || !a.used())
    throw ExportFault(RealPath(name) + ": таблица не открывается; проверьте, что файл есть и доступен для чтения");
  return a;
}

std::string ExportContext::Describe(const ErrorInfo& e) const {
  std::string text = Utf8(e.description);
  if (!e.filename.empty()) text = RealPath(e.filename) + ": " + text;
  return text;
}

std::string ExportContext::RealPath(const std::string& path) const {
  // With the copy in /tmp/s and the real directory /data, /tmp/s/velt.dbf reads /data/velt.dbf; a
  // bare name stays as it is.
  if (path.starts_with(snap_.work())) return real_work_ + path.substr(snap_.work().size());
  return path;
}

}  // namespace velt::exporter
