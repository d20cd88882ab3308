// The dialog fixture with what the editor reads besides (CINP, CMENU), and
// scripted stages that must all be reached with the key script used up.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"

namespace velt {

inline constexpr const char* kCinp = "w+/g,gr+/w,,,w+/gr+";
inline constexpr const char* kCmenu = "w+/bg+,gr+/n,,,gr+/bg+";

class EditorTest : public UiTest {
 protected:
  EditorTest() {
    ctx->vars().SetPublic("CINP", Value::Char(kCinp));
    ctx->vars().SetPublic("CMENU", Value::Char(kCmenu));
  }
  // Every stage reached, every key taken, and no wait ran out of script.
  void TearDown() override {
    EXPECT_EQ(reached_, stages_) << "stages reached";
    EXPECT_TRUE(screen->ScriptEmpty()) << "keys left in the script";
    EXPECT_EQ(screen->exhausted_count(), 0) << "a wait found the script empty";
  }
  // A stage of the script, run when the keys before it have been read.
  void Stage(std::function<void()> fn) {
    ++stages_;
    screen->PushCheckpoint([this, fn] {
      ++reached_;
      fn();
    });
  }
  // An idle moment of the editor (no key pending), so that what it draws
  // then (the line and column) is on the screen at the next stage.
  void Idle() { screen->PushResize(); }
  void Type(std::string_view utf8) { screen->PushText(Utf8ToCp866(utf8)); }
  // UTF-8 text of the console's row r from column c.
  std::string U(int r, int c, int len) const { return Cp866ToUtf8(Text(r, c, len)); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  int stages_ = 0, reached_ = 0;
};

}  // namespace velt
