// What a screen costs: drawing a full 80x25 screen into the cell buffer and
// showing it through the ncurses backend (output to /dev/null, so the cost
// is the backend's and the library's, not a terminal emulator's), and the
// frames of an exploding box.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/console/console.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "runtime/platform/terminal_backend.h"

namespace velt {
namespace {

struct NullTerminal {
  NullTerminal() {
    // /dev/null has no window size: the terminal takes it from the environment.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    out = std::fopen("/dev/null", "w");
    in = std::fopen("/dev/null", "r");
    auto b = TerminalBackend::Open(out, in, "xterm-256color");
    ok = b != nullptr;
    ok = ok && b->colors() == 16;  // 256-colour xterm: the 16-colour pairs
    if (ok) console = std::make_unique<Console>(std::move(b), &dates);
  }
  ~NullTerminal() {
    if (console) console->backend().Shutdown();
    console.reset();
    std::fclose(out);
    std::fclose(in);
  }
  FILE* out;
  FILE* in;
  bool ok = false;
  DateSettings dates;
  std::unique_ptr<Console> console;
};

// Every cell changes on every frame: Russian text in alternating colours.
void FillScreen(Console& con, int frame) {
  const std::string_view line = "Инвентарный номер ║ Наименование ║ \x10"_cp;
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; c += static_cast<int>(line.size())) {
      uint8_t attr = static_cast<uint8_t>(((r + frame) & 1) ? 0x1F : 0x4E);
      con.WriteAttr(r, c, line.substr(0, kScreenCols - c),
                    static_cast<uint8_t>(attr ^ (frame & 2 ? 0x07 : 0)));
    }
}

void BM_TerminalFullScreen(benchmark::State& state) {
  NullTerminal t;
  if (!t.ok) {
    state.SkipWithError("no terminal");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    FillScreen(*t.console, frame++);
    t.console->Refresh();
  }
}
BENCHMARK(BM_TerminalFullScreen);

void BM_TerminalUnchangedScreen(benchmark::State& state) {
  NullTerminal t;
  if (!t.ok) {
    state.SkipWithError("no terminal");
    return;
  }
  FillScreen(*t.console, 0);
  for (auto _ : state) t.console->Refresh();
}
BENCHMARK(BM_TerminalUnchangedScreen);

// The dialog box that grows from its centre: each frame drawn and shown.
void BM_TerminalExplodingBox(benchmark::State& state) {
  NullTerminal t;
  if (!t.ok) {
    state.SkipWithError("no terminal");
    return;
  }
  const std::string_view frame = "████████ "_cp;
  int frames = 0;
  for (auto _ : state) {
    t.console->SetColor(frames & 1 ? "w/rb" : "w/gr");
    int top = 12, bottom = 12, left = 39, right = 39;
    while (top > 2 || left > 4) {
      top = std::max(top - 1, 2);
      bottom = std::min(bottom + 1, 22);
      left = std::max(left - 4, 4);
      right = std::min(right + 4, 75);
      t.console->DrawBox(top, left, bottom, right, frame);
      t.console->Refresh();
      ++frames;
    }
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TerminalExplodingBox);

void BM_HeadlessFullScreen(benchmark::State& state) {
  DateSettings dates;
  Console con(std::make_unique<HeadlessBackend>(), &dates);
  int frame = 0;
  for (auto _ : state) {
    FillScreen(con, frame++);
    con.Refresh();
  }
}
BENCHMARK(BM_HeadlessFullScreen);

}  // namespace
}  // namespace velt

BENCHMARK_MAIN();
