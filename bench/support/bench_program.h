// The standard installation (without its sample assets) in a temporary
// directory, filled by the benchmark, then started as velt starts it
// (StartUp) on a headless screen with every library's functions registered.
// A benchmark that cannot set up stops with the reason.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/register_all.h"
#include "core/start_up.h"
#include "formula/formula_engine.h"
#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"
#include "tools/install/installer.h"

namespace velt::bench_support {

inline void Must(const Status& s) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s %s\n", s.info().description.c_str(), s.info().filename.c_str());
    std::exit(1);
  }
}

// An installation of its own under /tmp, removed when the object goes
// (unless `keep`, for looking at it afterwards).
struct Installation {
  // `sources`: the installation's sources (another copy, changed by the benchmark).
  explicit Installation(const char* prefix, const std::string& sources = VELT_INSTALL_SOURCES) {
    std::string tmpl = std::string("/tmp/") + prefix + "_XXXXXX";
    root = mkdtemp(tmpl.data());
    work = root + "/inst";
    install::InstallOptions opt;
    opt.sources = sources;
    opt.target = work;
    opt.samples = false;
    install::InstallResult res;
    Must(install::Install(opt, &res));
    period = work + "/" + res.period;
  }
  ~Installation() {
    if (keep) return;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;
  std::string root, work, period;
  bool keep = false;
};

// The program over an installation: `before_start` runs once the context is
// set up (a printer port, a key script), then the start itself.
struct Program {
  explicit Program(const Installation& inst,
                   const std::function<void(Program&)>& before_start = {}) {
    auto b = std::make_unique<HeadlessBackend>();
    screen = b.get();
    ctx = std::make_unique<Context>(std::move(b));
    ctx->areas().set_working_dir(inst.work);
    engine = std::make_unique<FormulaEngine>(*ctx);
    RegisterAll(*ctx, *engine, nullptr);
    ctx->set_error_handler([](Context&, const ErrorInfo& e) {
      std::fprintf(stderr, "fault: %s %s\n", e.description.c_str(), e.filename.c_str());
      return ErrorResult{};
    });
    if (before_start) before_start(*this);
    StartUpOptions o;
    o.param1 = "/C";
    o.cur_path = inst.work;
    StartUp(*ctx, o);
  }
  ~Program() {
    ctx->areas().CloseAll();
    engine.reset();
    ctx.reset();
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  HeadlessBackend* screen = nullptr;
  std::unique_ptr<Context> ctx;
  std::unique_ptr<FormulaEngine> engine;
};

// The one installation of a benchmark process, filled by `fill` and started
// on the first call, kept for the whole run (a benchmark body runs many
// times over it). The program is never torn down (the benchmark library
// may still hold work of it at exit), but the installation's directory is
// removed when the process exits.
inline Program& SharedProgram(const char* prefix,
                              void (*fill)(const std::string& work, const std::string& period)) {
  struct Held {
    Held(const char* prefix, void (*fill)(const std::string&, const std::string&)) : inst(prefix) {
      inst.keep = true;  // removed at exit, below
      fill(inst.work, inst.period);
      program = std::make_unique<Program>(inst);
    }
    Installation inst;
    std::unique_ptr<Program> program;
  };
  static Held* held = new Held(prefix, fill);
  static const bool cleaned_at_exit = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(held->inst.root, ec);
    });
    return true;
  }();
  (void)cleaned_at_exit;
  return *held->program;
}

}  // namespace velt::bench_support
