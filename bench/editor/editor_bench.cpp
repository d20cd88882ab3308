// The text editor on a 64 KB note in the card's window, in the headless
// backend: opening it, paging through it, typing into its middle. Every key
// is followed by an idle moment (as when a user types), so the editor's
// status line is drawn after each key as it is in use.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "runtime/console/key_codes.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "ui/editor/ed.h"

namespace velt {
namespace {

constexpr int kY1 = 7, kX1 = 14, kY2 = 17, kX2 = 64;  // the card's window
constexpr std::size_t kNoteBytes = 64 * 1024;

// Lines of Cyrillic text, each ended by CR LF, up to 64 KB.
std::string Note() {
  const std::string line =
      std::string("Капитальный ремонт кровли, замена перекрытий и окон, цех №"_cp);
  std::string t;
  for (int i = 1; t.size() < kNoteBytes; ++i) t += line + std::to_string(i) + "\r\n";
  t.resize(kNoteBytes);
  return t;
}

int LineCount(const std::string& t) {
  int n = 1;
  for (char c : t) n += c == '\n';
  return n;
}

struct Session {
  Session() {
    auto b = std::make_unique<HeadlessBackend>();
    screen = b.get();
    ctx = std::make_unique<Context>(std::move(b));
    Variables& v = ctx->vars();
    v.SetPublic("Y_MIN", Value::Int(0));
    v.SetPublic("X_MIN", Value::Int(0));
    v.SetPublic("Y_MAX", Value::Int(24));
    v.SetPublic("X_MAX", Value::Int(79));
    v.SetPublic("Y_SRM", Value::Int(12));
    v.SetPublic("X_SRM", Value::Int(39));
    v.SetPublic("IBOX", Value::Char(std::string(8, '\xDB') + " "));
    v.SetPublic("CINP", Value::Char("w+/g,gr+/w,,,w+/gr+"));
    v.SetPublic("CMENU", Value::Char("w+/bg+,gr+/n,,,gr+/bg+"));
    v.SetPublic("CL", Value::Char("n/w"));
    v.SetPublic("CFR", Value::Char("w/rb,gr+/gr"));
    v.SetPublic("CW", Value::Char("w/gr,gr+/w"));
  }
  // Each key followed by an idle moment with no key pending.
  void Keys(const std::vector<int>& keys) {
    for (int k : keys) {
      screen->PushKey(k);
      screen->PushResize();
    }
  }
  std::string Edit(const std::string& text) { return ED(*ctx, kY1, kX1, kY2, kX2, text); }
  // The line shown on the status line, as ED left it on the console.
  std::string ShownLine() const {
    return GridRowText(ctx->console().cells(), kY1).substr(kX2 - 8, 7);
  }
  HeadlessBackend* screen;
  std::unique_ptr<Context> ctx;
};

void BM_EdOpen64K(benchmark::State& state) {
  Session s;
  const std::string note = Note();
  std::size_t got = 0;
  for (auto _ : state) {
    s.screen->PushKey(key::kEsc);
    got = s.Edit(note).size();
  }
  if (got != note.size()) state.SkipWithError("the note did not come back whole");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * note.size()));
}
BENCHMARK(BM_EdOpen64K)->Unit(benchmark::kMicrosecond);

// PgDn from the first line to the last, PgUp back: the time per key.
void BM_EdPaging64K(benchmark::State& state) {
  Session s;
  const std::string note = Note();
  const int pages = LineCount(note) / (kY2 - kY1 - 1) + 1;
  std::vector<int> keys(static_cast<std::size_t>(pages), key::kPgDn);
  keys.insert(keys.end(), static_cast<std::size_t>(pages), key::kPgUp);
  bool reached_end = true;
  for (auto _ : state) {
    state.PauseTiming();
    s.Keys(std::vector<int>(keys.begin(), keys.begin() + pages));
    bool at_end = false;
    s.screen->PushCheckpoint([&] {
      at_end = s.ShownLine() == std::string("Л["_cp) + std::to_string(LineCount(note)) + "]";
      if (!at_end)
        std::fprintf(stderr, "%s %d\n", Cp866ToUtf8(s.ShownLine()).c_str(), LineCount(note));
    });
    s.Keys(std::vector<int>(keys.begin() + pages, keys.end()));
    s.screen->PushKey(key::kEsc);
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.Edit(note));
    reached_end = reached_end && at_end;
  }
  if (!reached_end) state.SkipWithError("paging did not reach the last line");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
  state.SetLabel("keys");
}
BENCHMARK(BM_EdPaging64K)->Unit(benchmark::kMillisecond);

// Insert mode and word wrap on, 200 characters typed in the middle line.
void BM_EdTypingInto64K(benchmark::State& state) {
  Session s;
  const std::string note = Note();
  constexpr int kTyped = 200;
  std::vector<int> keys = {key::kIns, key::kF2};
  for (int i = 0; i < LineCount(note) / 2; ++i) keys.push_back(key::kDown);
  const std::size_t moves = keys.size();
  for (int i = 0; i < kTyped; ++i) keys.push_back(i % 7 == 6 ? ' ' : 0xE0 + i % 16);
  std::size_t grown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.Keys(keys);
    s.Keys({key::kIns, key::kEsc});
    state.ResumeTiming();
    grown = s.Edit(note).size() - note.size();
  }
  if (grown < kTyped) state.SkipWithError("the typed text is not in the note");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size() + 2));
  state.SetLabel(std::to_string(moves) + " moves + " + std::to_string(kTyped) + " keys typed");
}
BENCHMARK(BM_EdTypingInto64K)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velt

BENCHMARK_MAIN();
