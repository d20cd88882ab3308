// A fixture installation in a temp directory of its own (the standard one
// written by the installation tool), the process's current directory moved
// there, and contexts over a headless console built as the program builds
// its own (every library's functions registered).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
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
#include "runtime/table/work_areas.h"
#include "tests/support/scripted_screen.h"
#include "tools/install/installer.h"

namespace velt {

// One running copy of the program: context, formula engine, headless screen.
//
// A scenario is a list of stages: each runs when the program next waits for a
// key with nothing typed ahead (so the screen it sees is the one the user
// would see), may look at the screen and the tables, and returns the keys to
// type next. A wait after the last stage is a fault of the test, and so is a
// stage never reached or a key never read: the copy checks both when it ends.
struct Copy {
  using Stage = std::function<std::vector<int>()>;

  Copy() {
    auto b = std::make_unique<RecordingBackend>();
    screen = b.get();
    screen->set_on_exhausted([this]() -> int { return NextStage(); });
    ctx = std::make_unique<Context>(std::move(b));
    ctx->set_clock([] { return Date::FromYmd(2026, 12, 15); });
    engine = std::make_unique<FormulaEngine>(*ctx);
    RegisterAll(*ctx, *engine, &report);
  }
  ~Copy() {
    if (!stages.empty())
      ADD_FAILURE() << stages.size() << " stage(s) of the scenario never reached "
                    << "(did the code under test run?)";
    ExpectScriptUsedUp(*screen, "Copy");
    for (const std::string& step : MissingSteps(*ctx))
      ADD_FAILURE() << "start-up ran " << step << " through an empty slot";
    engine.reset();
    ctx.reset();
  }
  void Then(Stage s) { stages.push_back(std::move(s)); }
  void ThenKeys(std::vector<int> keys) {
    Then([keys] { return keys; });
  }

  Console& con() { return ctx->console(); }
  // `len` CP866 characters of row r from column c, as last shown.
  std::string Text(int r, int c, int len) const { return screen->TextAt(r, c, len); }
  uint8_t Attr(int r, int c) const { return screen->AttrAt(r, c); }
  // True when some frame showed `text` (CP866) on row `r` from column `c`.
  bool Showed(int r, int c, std::string_view text) const {
    for (const CellGrid& g : screen->frames)
      if (GridRowText(g, r).compare(c, text.size(), text) == 0) return true;
    return false;
  }

  RecordingBackend* screen = nullptr;
  std::ostringstream report;  // the error handler's report of a fatal fault
  std::unique_ptr<Context> ctx;
  std::unique_ptr<FormulaEngine> engine;
  std::deque<Stage> stages;

 private:
  int NextStage() {
    for (;;) {
      if (stages.empty()) throw ScriptExhausted();
      Stage s = std::move(stages.front());
      stages.pop_front();
      std::vector<int> keys = s();
      if (keys.empty()) continue;
      screen->PushKeys(std::vector<int>(keys.begin() + 1, keys.end()));
      return keys.front();
    }
  }
};

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    old_dir_ = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() /
          ("velt_core_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~CoreTest() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir);
  }

  // The standard installation; its first period is 2026.12.
  void Install(bool samples = true) {
    install::InstallOptions opt;
    opt.sources = VELT_INSTALL_SOURCES;
    opt.target = dir.string();
    opt.samples = samples;
    install::InstallResult result;
    Status s = install::Install(opt, &result);
    ASSERT_TRUE(s.ok()) << s.info().description << " " << s.info().filename;
    period = dir / result.period;
  }

  // Runs `fn` on a table of the fixture opened alone (no program running).
  void WithTable(const std::string& path, const std::function<void(WorkArea&)>& fn) {
    WorkAreas areas;
    areas.set_working_dir(dir.string());
    WorkArea& a = areas.area(1);
    Status s = a.Use(path);
    ASSERT_TRUE(s.ok()) << path << ": " << s.info().description;
    fn(a);
    a.Close();
  }
  uint32_t RecordCount(const std::string& path) {
    uint32_t n = 0;
    WithTable(path, [&](WorkArea& a) { n = a.RecCount(); });
    return n;
  }
  // Sets a field of the first record of "config.vlt".
  void SetConfig(const std::string& field, const Value& v) {
    WithTable("config.vlt",
              [&](WorkArea& a) { ASSERT_TRUE(a.Put(a.FieldIndex(field), v).ok()) << field; });
  }

  std::filesystem::path dir;
  std::filesystem::path period;

 private:
  std::filesystem::path old_dir_;
};

}  // namespace velt
