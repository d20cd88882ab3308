/*
 * Installs the program into a temporary directory, opens its tables on their own and runs it from
 * queued stages. When the backend's script is empty it asks NextStage for a key; that runs the
 * next stage against the current screen, returns its first key and queues the rest. With no stage
 * left, an exception unwinds the program back into Go, which then checks for leftovers.
 */
#include "menu_fixture.h"

#include <unistd.h>

#include "app/register_all.h"
#include "core/start_up.h"
#include "runtime/table/work_areas.h"
#include "tools/install/installer.h"

namespace velt::menu_test {

Installation::Installation() {
  old_dir_ = std::filesystem::current_path();
  // The process id and test name keep parallel test processes apart. current_test_info() is null
  // outside a running test, so an Installation has to be created inside one.
  dir_ = std::filesystem::temp_directory_path() /
         ("velt_menu_" + std::to_string(::getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir_);
  install::InstallOptions opt;
  opt.sources = VELT_INSTALL_SOURCES;
  opt.target = dir_.string();
  opt.samples = true;
  install::InstallResult result;
  Status s = install::Install(opt, &result);
  EXPECT_TRUE(s.ok()) << s.info().description << " " << s.info().filename;
  std::filesystem::current_path(dir_);
}

Installation::~Installation() {
  // Leave the directory before deleting it, or the process would be left with a current directory
  // that no longer exists.
  std::filesystem::current_path(old_dir_);
  std::filesystem::remove_all(dir_);
}

void Installation::WithTable(const std::string& path, const std::function<void(WorkArea&)>& fn) {
  WorkAreas areas;
  areas.set_working_dir(dir_.string());
  WorkArea& a = areas.area(1);
  Status s = a.Use(path);
  ASSERT_TRUE(s.ok()) << path << ": " << s.info().description;
  // A fatal assertion inside fn returns from fn alone, so the table is still closed below.
  fn(a);
  a.Close();
}

void Installation::AddOrder(const std::string& prompt, const std::string& ntx,
                            const std::string& key) {
  WithTable("index.vlt", [&](WorkArea& a) {
    ASSERT_TRUE(a.AppendBlank().ok());
    ASSERT_TRUE(a.Put(a.FieldIndex("INDEX_PRM"), Value::Char(prompt)).ok());
    ASSERT_TRUE(a.Put(a.FieldIndex("INDEX_NTX"), Value::Char(ntx)).ok());
    ASSERT_TRUE(a.Put(a.FieldIndex("INDEX_KEY"), Value::Char(key)).ok());
  });
}

Program::Program() {
  auto backend = std::make_unique<RecordingBackend>();
  // Keep a raw pointer before ownership moves into the context; it is valid only as long as ctx_
  // lives.
  screen_ = backend.get();
  screen_->set_on_exhausted([this]() -> int { return NextStage(); });
  ctx_ = std::make_unique<Context>(std::move(backend));
  ctx_->set_clock([] { return Date::FromYmd(2026, 12, 15); });
  engine_ = std::make_unique<FormulaEngine>(*ctx_);
  RegisterAll(*ctx_, *engine_);
  // Faults are recorded, not shown: a test that expects none checks `errors`.
  ctx_->set_error_handler([this](Context&, const ErrorInfo& e) {
    errors.push_back(e);
    return ErrorResult{};
  });
}

Program::~Program() {
  ctx_->areas().CloseAll();
  // The engine was built on a reference to the context, so it goes first.
  engine_.reset();
  ctx_.reset();
}

void Program::Then(std::string name, Stage stage) {
  stages_.emplace_back(std::move(name), std::move(stage));
}

void Program::ThenKeys(std::string name, Keys keys) {
  Then(std::move(name), [keys] { return keys; });
}

int Program::NextStage() {
  for (;;) {
    if (stages_.empty()) {
      overrun_ = true;
      throw ScriptExhausted();
    }
    // The stage is moved out and popped before it runs, so the queue already holds only what is
    // still to come.
    auto [name, stage] = std::move(stages_.front());
    stages_.pop_front();
    last_stage_ = name;
    SCOPED_TRACE("stage: " + name);
    Keys keys = stage();
    // A stage without keys only inspects the screen; the next one then sees the same screen.
    if (keys.empty()) continue;
    screen_->PushKeys(Keys(keys.begin() + 1, keys.end()));
    return keys.front();
  }
}

void Program::Go() {
  try {
    VELT_B(*ctx_, Value::Char(""));
  } catch (const ScriptExhausted&) {
  }
  EXPECT_FALSE(overrun_) << "the program waited for a key after the last stage (\"" << last_stage_
                         << "\")";
  for (const auto& [name, stage] : stages_) ADD_FAILURE() << "stage never reached: " << name;
  ExpectScriptUsedUp(*screen_, "the scenario ending with \"" + last_stage_ + "\"");
  for (const std::string& step : MissingSteps(*ctx_))
    ADD_FAILURE() << "start-up ran " << step << " through an empty slot";
  EXPECT_EQ(con().NextKey(), 0) << "keys left in the keyboard buffer";
  for (const std::string& step : MissingSteps(*ctx_))
    ADD_FAILURE() << "start-up ran " << step << " through an empty slot";
}

// Searches row by row, so text that wraps onto a second row is not found.
bool Program::ScreenHas(std::string_view cp866) const {
  for (int r = 0; r < kScreenRows; ++r)
    if (Row(r).find(cp866) != std::string::npos) return true;
  return false;
}

bool Program::Showed(std::string_view cp866) const {
  for (const CellGrid& g : screen_->frames)
    for (int r = 0; r < kScreenRows; ++r)
      if (GridRowText(g, r).find(cp866) != std::string::npos) return true;
  return false;
}

uint8_t Program::Enhanced(std::string_view color_var) {
  return ParseColor(ctx_->vars().Find(color_var)->str()).enhanced;
}

uint8_t Program::Standard(std::string_view color_var) {
  return ParseColor(ctx_->vars().Find(color_var)->str()).standard;
}

// Gives -1 for a missing or non-numeric variable, so a stored -1 looks the same.
double Program::Number(std::string_view var) {
  const Value* v = ctx_->vars().Find(var);
  return v != nullptr && v->is_num() ? v->num() : -1;
}

}  // namespace velt::menu_test
