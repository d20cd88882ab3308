// The standard installation with its sample assets, started as the program
// starts (public variables, configuration, period directory, tables and
// indexes, every library's functions) on a headless screen. The printer is a
// file (as VELT_LPT1 set to a path makes it); faults go to a recorder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/register_all.h"
#include "core/config.h"
#include "core/period.h"
#include "core/start_up.h"
#include "runtime/console/printer.h"
#include "tests/reports/print_fixture.h"
#include "tools/install/installer.h"

namespace velt::reports_test {

namespace stdfs = std::filesystem;

// A turnover entry written before the program starts.
struct Entry {
  int number;
  double debet, kredit, summa;
};

class InstalledReports {
 public:
  explicit InstalledReports(std::vector<Entry> entries = {},
                            std::function<void(const std::string& work)> prepare = {}) {
    char tmpl[] = "/tmp/velt_reports_XXXXXX";
    root_ = mkdtemp(tmpl);
    work_ = root_ + "/inst";
    install::InstallOptions opt;
    opt.sources = VELT_INSTALL_SOURCES;
    opt.target = work_;
    opt.samples = true;
    install::InstallResult res;
    Status s = install::Install(opt, &res);
    EXPECT_TRUE(s.ok()) << s.info().description;
    period_ = work_ + "/" + res.period;
    WriteEntries(entries);
    if (prepare) prepare(work_);

    auto backend = std::make_unique<HeadlessBackend>();
    screen_ = backend.get();
    ctx_ = std::make_unique<Context>(std::move(backend));
    Context& c = *ctx_;
    c.areas().set_working_dir(work_);
    engine_ = std::make_unique<FormulaEngine>(c);
    RegisterAll(c, *engine_, &report_);
    c.set_error_handler([this](Context&, const ErrorInfo& e) {
      errors.push_back(e);
      return ErrorResult{};
    });
    answers.Attach(*screen_);
    printer_file_ = root_ + "/printer.prn";
    c.console().printer().SetPort(std::make_unique<PrinterPort>(printer_file_));

    INITSETS(c);
    INITVARS(c);
    INITCOLOR(c, Value::Char("/C"));
    INITPMSG(c);
    INITMENU(c);
    INITCONFIG(c);
    c.vars().SetPublic("CUR_PATH", Value::Char(work_));
    SetUpPeriodDirectory(c, true);
    CREATEDBF(c);
    OPENDBF(c);
    CREATENTX(c, false);
    OPENNTX(c);
    c.areas().Select(1);
  }
  ~InstalledReports() {
    answers.ExpectAllUsed();
    ExpectScriptUsedUp(*screen_, "InstalledReports");
    engine_.reset();
    ctx_.reset();
    std::error_code ec;
    stdfs::remove_all(root_, ec);
  }

  Context& ctx() { return *ctx_; }
  HeadlessBackend& screen() { return *screen_; }
  const std::string& work() const { return work_; }
  const std::string& period() const { return period_; }

  // What reached the printer file so far (CP866).
  std::string Printed() {
    ctx_->console().printer().EndJob();
    std::ifstream in(printer_file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void SetConfig(const char* field, const Value& v) {
    WorkArea& cfg = ctx_->areas().area(9);
    ASSERT_TRUE(cfg.Put(cfg.FieldIndex(field), v).ok());
  }
  void GoToAsset(double number) {
    WorkArea& a = ctx_->areas().area(1);
    int f = a.FieldIndex("NUMBER");
    for (a.GoTop(); !a.Eof(); a.Skip(1))
      if (a.GetNum(f) == number) return;
    ADD_FAILURE() << "no asset " << number;
  }

  Answers answers;
  std::vector<ErrorInfo> errors;

 private:
  void WriteEntries(const std::vector<Entry>& entries) {
    if (entries.empty()) return;
    WorkAreas areas;
    WorkArea& a = areas.area(1);
    ASSERT_TRUE(a.Use(period_ + "/oborot.dbf").ok());
    for (const Entry& e : entries) {
      ASSERT_TRUE(a.AppendBlank().ok());
      a.Put(0, Value::Num(e.number, 6, 0));
      a.Put(1, Value::Num(e.debet, 6, 2));
      a.Put(2, Value::Num(e.kredit, 6, 2));
      a.Put(3, Value::Num(e.summa, 14, 2));
    }
    a.Close();
  }

  std::string root_, work_, period_, printer_file_;
  HeadlessBackend* screen_ = nullptr;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<FormulaEngine> engine_;
  std::ostringstream report_;
};

}  // namespace velt::reports_test
