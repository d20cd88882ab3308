// A context over a headless console that records every frame it was shown,
// with the public memvars the dialogs are placed and coloured by, and a temp
// directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/console/console.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "tests/support/scripted_screen.h"

namespace velt {

inline constexpr const char* kCfr = "w/rb,gr+/gr";
inline constexpr const char* kCl = "n/w";
inline constexpr const char* kCw = "w/gr,gr+/w";
inline constexpr const char* kCaller = "g/n,w/b";  // the caller's colour, to see it restored
inline constexpr unsigned char kBlock = 0xDB;

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    auto b = std::make_unique<RecordingBackend>();
    screen = b.get();
    ctx = std::make_unique<Context>(std::move(b));
    Variables& v = ctx->vars();
    v.SetPublic("Y_MIN", Value::Int(0));
    v.SetPublic("X_MIN", Value::Int(0));
    v.SetPublic("Y_MAX", Value::Int(24));
    v.SetPublic("X_MAX", Value::Int(79));
    v.SetPublic("Y_SRM", Value::Int(12));
    v.SetPublic("X_SRM", Value::Int(39));
    v.SetPublic("IBOX", Value::Char(std::string(8, static_cast<char>(kBlock)) + " "));
    v.SetPublic("CFR", Value::Char(kCfr));
    v.SetPublic("CL", Value::Char(kCl));
    v.SetPublic("CW", Value::Char(kCw));
    con().SetMenuWrap(true);
    con().SetColor(kCaller);
    dir = std::filesystem::temp_directory_path() /
          ("velt_ui_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ctx->areas().set_working_dir(dir.string());
  }
  ~UiTest() override {
    ExpectScriptUsedUp(*screen, "UiTest");
    ctx.reset();
    std::filesystem::remove_all(dir);
  }

  Console& con() { return ctx->console(); }
  static uint8_t Std(const char* color) { return ParseColor(color).standard; }
  static uint8_t Enh(const char* color) { return ParseColor(color).enhanced; }
  // `len` CP866 characters of the console's row r from column c.
  std::string Text(int r, int c, int len) const {
    return GridRowText(ctx->console().cells(), r).substr(c, len);
  }
  static std::string Text(const CellGrid& g, int r, int c, int len) {
    return GridRowText(g, r).substr(c, len);
  }
  uint8_t Attr(int r, int c) const { return ctx->console().At(r, c).attr; }
  // Fills the screen with a pattern, so that boxes, fills and shadows show.
  void FillScreen(char ch = '.') {
    con().SetColor("w/n");
    for (int r = 0; r < kScreenRows; ++r) con().Write(r, 0, std::string(kScreenCols, ch));
    con().SetColor(kCaller);
  }
  // Runs `fn` when the script reaches this point, with the screen as shown then.
  void At(std::function<void(const CellGrid&)> fn) {
    screen->PushCheckpoint([this, fn] { fn(screen->screen()); });
  }
  void Keys(const std::vector<int>& keys) { screen->PushKeys(keys); }
  static int Cp(std::string_view one) { return static_cast<unsigned char>(one[0]); }

  RecordingBackend* screen = nullptr;
  std::unique_ptr<Context> ctx;
  std::filesystem::path dir;
};

}  // namespace velt
