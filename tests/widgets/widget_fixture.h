// A runtime context over the headless backend, with a directory of its own,
// for the tests of this folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"
#include "tests/support/scripted_screen.h"

namespace velt {

class WidgetTest : public ::testing::Test {
 protected:
  WidgetTest() {
    auto b = std::make_unique<HeadlessBackend>();
    screen = b.get();
    FailWhenScriptRunsDry(*b);
    ctx = std::make_unique<Context>(std::move(b));
    std::string templ = (std::filesystem::temp_directory_path() / "velt_widgets_XXXXXX").string();
    dir = mkdtemp(templ.data());
    ctx->areas().set_working_dir(dir);
  }
  ~WidgetTest() override {
    ExpectScriptUsedUp(*screen, "WidgetTest");
    ctx.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  Console& con() { return ctx->console(); }
  void Keys(const std::vector<int>& keys) { screen->PushKeys(keys); }
  // Runs `fn` when the widget reaches this point of the script.
  void Check(std::function<void()> fn) { screen->PushCheckpoint(std::move(fn)); }
  // The console's own cells (what the next refresh will show).
  std::string Text(int r, int c, int len) { return GridRowText(con().cells(), r).substr(c, len); }
  uint8_t Attr(int r, int c) { return con().At(r, c).attr; }

  // Creates `name` in the test directory, opens it in the current area and
  // appends one record per row (values in field order).
  void MakeTable(const std::string& name, const std::vector<FieldDesc>& fields,
                 const std::vector<std::vector<Value>>& rows) {
    ASSERT_TRUE(ctx->areas().Create(name, fields).ok());
    ASSERT_TRUE(ctx->area().Use(name).ok());
    for (const auto& row : rows) {
      ASSERT_TRUE(ctx->area().AppendBlank().ok());
      for (std::size_t i = 0; i < row.size(); ++i)
        ASSERT_TRUE(ctx->area().Put(int(i), row[i]).ok());
    }
    ASSERT_TRUE(ctx->area().GoTop().ok());
  }

  HeadlessBackend* screen = nullptr;
  std::unique_ptr<Context> ctx;
  std::string dir;
};

}  // namespace velt
