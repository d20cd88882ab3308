// The standard installation written into a temporary directory and started
// as the program starts it (StartUp: settings, public variables,
// configuration, period directory, tables and indexes) on a headless screen,
// without the journal loop, with every library's functions registered as the
// program registers them. Faults go to `errors` instead of the error
// dialogue. A key never read or a checkpoint never reached fails the test at
// the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/register_all.h"
#include "core/start_up.h"
#include "formula/formula_engine.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "tests/support/scripted_screen.h"
#include "tools/install/installer.h"

namespace velt::test_support {

// A posting written into a period's oborot.dbf before the start.
struct Posting {
  int number;
  double debet, kredit, summa;
};

inline void AppendPostings(const std::string& period, const std::vector<Posting>& postings) {
  if (postings.empty()) return;
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  ASSERT_TRUE(a.Use(period + "/oborot.dbf").ok());
  for (const Posting& e : postings) {
    ASSERT_TRUE(a.AppendBlank().ok());
    a.Put(0, Value::Num(e.number, 6, 0));
    a.Put(1, Value::Num(e.debet, 6, 2));
    a.Put(2, Value::Num(e.kredit, 6, 2));
    a.Put(3, Value::Num(e.summa, 14, 2));
  }
  a.Close();
}

class InstalledProgram {
 public:
  using Prepare = std::function<void(const std::string& work, const std::string& period)>;

  // Writes the installation (with its sample assets when `samples`), runs
  // `prepare` on it and sets up the context; Start() then starts it.
  InstalledProgram(const char* tmp_prefix, bool samples, const Prepare& prepare) {
    std::string tmpl = std::string("/tmp/") + tmp_prefix + "_XXXXXX";
    root_ = mkdtemp(tmpl.data());
    work_ = root_ + "/inst";
    install::InstallOptions opt;
    opt.sources = VELT_INSTALL_SOURCES;
    opt.target = work_;
    opt.samples = samples;
    install::InstallResult res;
    Status s = install::Install(opt, &res);
    EXPECT_TRUE(s.ok()) << s.info().description << " " << s.info().filename;
    period_ = work_ + "/" + res.period;
    if (prepare) prepare(work_, period_);

    auto backend = std::make_unique<HeadlessBackend>();
    screen_ = backend.get();
    ctx_ = std::make_unique<Context>(std::move(backend));
    ctx_->areas().set_working_dir(work_);
    engine_ = std::make_unique<FormulaEngine>(*ctx_);
    RegisterAll(*ctx_, *engine_, &report_);
    ctx_->set_error_handler([this](Context&, const ErrorInfo& e) {
      errors.push_back(e);
      return ErrorResult{};
    });
  }
  ~InstalledProgram() {
    ExpectScriptUsedUp(*screen_, "InstalledProgram");
    engine_.reset();
    ctx_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  InstalledProgram(const InstalledProgram&) = delete;
  InstalledProgram& operator=(const InstalledProgram&) = delete;

  // The start of velt with "/C" on the command line (the colour scheme).
  void Start() {
    StartUpOptions o;
    o.param1 = "/C";
    o.cur_path = work_;
    StartUp(*ctx_, o);
  }

  Context& ctx() { return *ctx_; }
  HeadlessBackend& screen() { return *screen_; }
  const std::string& root() const { return root_; }
  const std::string& work() const { return work_; }
  const std::string& period() const { return period_; }

  // Positions area 1 on the asset with that NUMBER (record order search).
  void GoToAsset(double number) {
    WorkArea& a = ctx_->areas().area(1);
    int f = a.FieldIndex("NUMBER");
    for (a.GoTop(); !a.Eof(); a.Skip(1))
      if (a.GetNum(f) == number) return;
    ADD_FAILURE() << "no asset " << number;
  }

  std::vector<ErrorInfo> errors;

 private:
  std::string root_, work_, period_;
  HeadlessBackend* screen_ = nullptr;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<FormulaEngine> engine_;
  std::ostringstream report_;
};

}  // namespace velt::test_support
