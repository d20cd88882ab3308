// The standard installation written into a temporary directory and started
// as the program starts it (settings, public variables, configuration,
// period directory, tables and indexes), on a headless screen, without the
// journal loop, with every library's functions registered as the program
// registers them. Faults go to a recorder instead of the error dialogue. A
// key never read or a checkpoint never reached fails the test at the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sstream>

#include "app/register_all.h"
#include "cards/card_form.h"
#include "core/config.h"
#include "core/core_functions.h"
#include "core/journal_keys.h"
#include "core/period.h"
#include "core/start_up.h"
#include "dictionaries/dict_lookup.h"
#include "formula/formula_engine.h"
#include "periods/oborot_window.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "tests/support/scripted_screen.h"
#include "tools/install/installer.h"

namespace velt::cards_test {

namespace stdfs = std::filesystem;

inline std::string Cp(std::string_view utf8) { return Utf8ToCp866(utf8); }

class Installed {
 public:
  // `prepare` runs on the written installation before the program starts
  // (to add postings, remove a dictionary, ...). With `samples` false the
  // asset table starts empty.
  explicit Installed(
      std::function<void(const std::string& work, const std::string& period)> prepare = {},
      bool samples = true) {
    char tmpl[] = "/tmp/velt_cards_XXXXXX";
    root_ = mkdtemp(tmpl);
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
    Context& c = *ctx_;
    c.areas().set_working_dir(work_);
    engine_ = std::make_unique<FormulaEngine>(c);
    RegisterAll(c, *engine_, &report_);
    c.set_error_handler([this](Context&, const ErrorInfo& e) {
      errors.push_back(e);
      return ErrorResult{};
    });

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
  }
  ~Installed() {
    ExpectScriptUsedUp(*screen_, "Installed");
    engine_.reset();
    ctx_.reset();
    std::error_code ec;
    stdfs::remove_all(root_, ec);
  }

  Context& ctx() { return *ctx_; }
  HeadlessBackend& screen() { return *screen_; }
  WorkArea& assets() { return ctx_->areas().area(1); }
  const std::string& work() const { return work_; }
  const std::string& period() const { return period_; }

  // Positions area 1 on the asset with that NUMBER (record order search).
  void GoToAsset(double number) {
    WorkArea& a = assets();
    int f = a.FieldIndex("NUMBER");
    for (a.GoTop(); !a.Eof(); a.Skip(1))
      if (a.GetNum(f) == number) return;
    ADD_FAILURE() << "no asset " << number;
  }
  Value Field(std::string_view name) { return assets().Get(assets().FieldIndex(name)); }
  double Num(std::string_view name) { return assets().GetNum(assets().FieldIndex(name)); }

  // The journal's action for a key, as JOURFUNC dispatches it.
  void JournalKey(int key) {
    const JournalAction* a = FindJournalKey(ctx(), 0, key);
    ASSERT_NE(a, nullptr) << key;
    JournalAction action = *a;
    action(ctx(), 2);
  }

  // Text of `len` characters at row/column of the console's screen (drawn,
  // whether or not shown yet), as UTF-8; its attribute.
  std::string At(int row, int col, int len) {
    return Cp866ToUtf8(GridRowText(ctx_->console().cells(), row).substr(col, len));
  }
  uint8_t Attr(int row, int col) { return ctx_->console().At(row, col).attr; }
  std::string Row(int row) { return GridRowUtf8(ctx_->console().cells(), row); }

  std::vector<ErrorInfo> errors;

 private:
  std::string root_, work_, period_;
  HeadlessBackend* screen_ = nullptr;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<FormulaEngine> engine_;
  std::ostringstream report_;
};

// A turnover entry as the tests write and read it.
struct Entry {
  int number, debet, kredit;
  double summa;
  friend bool operator==(const Entry&, const Entry&) = default;
};

inline void WriteEntries(const std::string& period, const std::vector<Entry>& entries) {
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  ASSERT_TRUE(a.Use(period + "/oborot.dbf").ok());
  for (const Entry& e : entries) {
    ASSERT_TRUE(a.AppendBlank().ok());
    a.Put(0, Value::Num(e.number, 6, 0));
    a.Put(1, Value::Num(e.debet, 6, 2));
    a.Put(2, Value::Num(e.kredit, 6, 2));
    a.Put(3, Value::Num(e.summa, 14, 2));
  }
  a.Close();
}

// The turnover table in physical order, read through the context's area 8.
inline std::vector<Entry> ReadEntries(Context& ctx) {
  std::vector<Entry> out;
  WorkArea& a = ctx.areas().area(8);
  EXPECT_TRUE(a.Use("oborot.dbf").ok());
  for (a.GoTop(); !a.Eof(); a.Skip(1))
    out.push_back({static_cast<int>(a.GetNum(0)), static_cast<int>(a.GetNum(1)),
                   static_cast<int>(a.GetNum(2)), a.GetNum(3)});
  a.Close();
  return out;
}

}  // namespace velt::cards_test
