// A console over the headless backend, for the tests of this folder.
#pragma once

#include <memory>

#include "runtime/console/console.h"
#include "runtime/platform/headless_backend.h"
#include "tests/support/scripted_screen.h"

namespace velt {

struct ConsoleFixture {
  ConsoleFixture() {
    auto b = std::make_unique<HeadlessBackend>();
    screen = b.get();
    console = std::make_unique<Console>(std::move(b), &dates);
  }
  ~ConsoleFixture() { ExpectScriptUsedUp(*screen, "ConsoleFixture"); }
  // The row as the console holds it now, in UTF-8.
  std::string Row(int r) {
    console->Refresh();
    return screen->RowUtf8(r);
  }
  uint8_t Attr(int r, int c) { return console->At(r, c).attr; }
  // `len` CP866 characters of the console's row r from column c.
  std::string Text(int r, int c, int len) {
    return GridRowText(console->cells(), r).substr(c, len);
  }

  DateSettings dates;
  HeadlessBackend* screen = nullptr;
  std::unique_ptr<Console> console;
};

}  // namespace velt
