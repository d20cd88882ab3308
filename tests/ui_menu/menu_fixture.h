// The whole program (every library registered, as main builds it) on the
// standard installation in a temporary working directory, driven by a
// scenario of named stages over the headless console.
//
// A stage runs when the program next waits for a key with nothing typed
// ahead (neither scripted nor stuffed by the program), so the screen it
// looks at is the one the user sees; it returns the keys to type next.
// Go() fails the test when a stage was never reached, when the program
// waited again after the last stage, when keys were left over in the script
// or in the keyboard buffer, or when start-up went through an empty slot.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formula/formula_engine.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "tests/support/scripted_screen.h"

namespace velt::menu_test {

using Keys = std::vector<int>;

// A fresh standard installation (first period 2026.12, the sample assets),
// the process's current directory moved there for the test's life.
class Installation {
 public:
  Installation();
  ~Installation();
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path period() const { return dir_ / "2026.12"; }

  // A table of the installation opened alone (no program running).
  void WithTable(const std::string& path, const std::function<void(WorkArea&)>& fn);
  // Appends an order to "index.vlt" (CP866 prompt, file, key).
  void AddOrder(const std::string& prompt, const std::string& ntx, const std::string& key);

 private:
  std::filesystem::path dir_, old_dir_;
};

// One run of the program.
class Program {
 public:
  using Stage = std::function<Keys()>;
  Program();
  ~Program();

  void Then(std::string name, Stage stage);
  void ThenKeys(std::string name, Keys keys);
  // VELT_B over the stages, then the checks above.
  void Go();

  Context& ctx() { return *ctx_; }
  Console& con() { return ctx_->console(); }
  RecordingBackend& screen() { return *screen_; }
  std::string Text(int r, int c, int len) const { return screen_->TextAt(r, c, len); }
  uint8_t Attr(int r, int c) const { return screen_->AttrAt(r, c); }
  // Row r as shown, CP866.
  std::string Row(int r) const { return screen_->RowText(r); }
  bool ScreenHas(std::string_view cp866) const;
  // True when some frame presented so far showed the text anywhere.
  bool Showed(std::string_view cp866) const;
  // The enhanced / standard attribute of a colour memvar ("CMENU").
  uint8_t Enhanced(std::string_view color_var);
  uint8_t Standard(std::string_view color_var);
  double Number(std::string_view var);

  std::vector<ErrorInfo> errors;

 private:
  int NextStage();
  RecordingBackend* screen_ = nullptr;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<FormulaEngine> engine_;
  std::deque<std::pair<std::string, Stage>> stages_;
  std::string last_stage_ = "(start)";
  bool overrun_ = false;
};

}  // namespace velt::menu_test
