// The glossary on a large dictionary: 100,000 divisions, started like the
// program starts (configuration, period directory, the dictionary's index
// built at start). Each iteration runs MENUDICT with a key script; the
// script's checkpoints take the time of the part measured (manual time):
// the first screen is done when the browse first waits for a key, a search
// when the browse waits again after it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/core_functions.h"
#include "bench/support/bench_program.h"
#include "dictionaries/glossary.h"
#include "formula/formula_engine.h"
#include "runtime/console/key_codes.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"

using namespace velt;
using bench_support::Must;
using bench_support::Program;

namespace {

constexpr int kEntries = 100000;
using Clock = std::chrono::steady_clock;


std::string Name(int i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Подразделение %06d", i);
  return Utf8ToCp866(buf);
}

// division.str with a six-digit code, and the dictionary written from it.
void WriteDictionary(const std::string& work, const std::string& period) {
  WorkAreas areas;
  WorkArea& a = areas.area(1);
  Must(a.Use(work + "/division.str"));
  a.GoTop();
  Must(a.Put(a.FieldIndex("FIELD_LEN"), Value::Num(6, 3, 0)));
  a.Close();
  std::vector<FieldDesc> fields;
  Must(areas.ReadStructure(work + "/division.str", &fields));
  std::filesystem::remove(period + "/division.dic");
  std::filesystem::remove(period + "/division.ntx");
  Must(areas.Create(period + "/division.dic", fields));
  Must(a.Use(period + "/division.dic"));
  // Codes in descending record order, so that the code order is not the
  // record order.
  for (int i = 1; i <= kEntries; ++i) {
    Must(a.AppendBlank());
    a.Put(0, Value::Num(kEntries + 1 - i, 6, 0));
    a.Put(1, Value::Char(Name(kEntries + 1 - i)));
    a.Put(2, Value::Num(20, 6, 2));
    a.Put(3, Value::Num(2, 6, 2));
  }
  a.Close();
}

Program& Shared() { return bench_support::SharedProgram("velt_gloss_bench", &WriteDictionary); }

// One run of the divisions' glossary screen: `before` keys once it is up,
// then the measured keys between two checkpoints; `check` looks at the
// screen's table afterwards. Returns the measured seconds.
template <class Check>
double Run(Program& p, const std::vector<int>& before, const std::vector<int>& measured,
           Check check, bool* ok) {
  HeadlessBackend& s = *p.screen;
  Clock::time_point start, end;
  const auto t0 = Clock::now();
  s.PushKeys({key::kDown, key::kEnter});
  if (measured.empty()) {
    s.PushCheckpoint([&] { start = t0, end = Clock::now(); });
  } else {
    s.PushKeys(before);
    s.PushCheckpoint([&] { start = Clock::now(); });
    s.PushKeys(measured);
    s.PushCheckpoint([&] { end = Clock::now(); });
  }
  s.PushCheckpoint([&] { *ok = *ok && check(p.ctx->area()); });
  s.PushKeys({key::kEsc, key::kEsc});
  p.ctx->vars().Assign("LEVEL2_2", Value::Int(1));
  MENUDICT(*p.ctx, 2, 16, 6, 37);
  *ok = *ok && s.ScriptEmpty() && s.exhausted_count() == 0;
  return std::chrono::duration<double>(end - start).count();
}

// The keys of a search value; a value as wide as its field ends the edit
// by itself, a shorter one needs Enter.
std::vector<int> Typed(std::string_view utf8, int width) {
  std::vector<int> keys;
  const std::string cp = Utf8ToCp866(utf8);
  for (unsigned char ch : cp) keys.push_back(ch);
  if (static_cast<int>(cp.size()) < width) keys.push_back(key::kEnter);
  return keys;
}

void Measure(benchmark::State& state, const std::vector<int>& before,
             const std::vector<int>& measured, double want_code, bool found) {
  Program& p = Shared();
  bool ok = true;
  const int bells = p.screen->bells();
  for (auto _ : state) {
    std::vector<int> keys = measured;
    if (!found) keys.push_back(key::kEsc);  // the warning's key
    state.SetIterationTime(Run(
        p, before, keys,
        [&](WorkArea& a) { return a.RecCount() == kEntries && a.GetNum(0) == want_code; }, &ok));
  }
  if (!ok) state.SkipWithError("the screen did not reach the entry expected");
  if (!found && p.screen->bells() - bells != static_cast<int>(state.iterations()))
    state.SkipWithError("the failed search did not ring");
}

void BM_GlossaryFirstScreen(benchmark::State& state) {
  Measure(state, {}, {}, 1, true);  // opens on the first code
}
BENCHMARK(BM_GlossaryFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GlossarySearchCodeByIndex(benchmark::State& state) {
  std::vector<int> keys = {key::kF6};
  for (int k : Typed("99999", 6)) keys.push_back(k);
  Measure(state, {}, keys, 99999, true);
}
BENCHMARK(BM_GlossarySearchCodeByIndex)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GlossarySearchNameLastEntry(benchmark::State& state) {
  std::vector<int> keys = {key::kF6};
  for (int k : Typed("Подразделение 100000", 20)) keys.push_back(k);
  Measure(state, {key::kRight}, keys, 100000, true);
}
BENCHMARK(BM_GlossarySearchNameLastEntry)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GlossarySearchNameNotThere(benchmark::State& state) {
  std::vector<int> keys = {key::kF6};
  for (int k : Typed("Склад", 20)) keys.push_back(k);
  Measure(state, {key::kRight}, keys, 1, false);
}
BENCHMARK(BM_GlossarySearchNameNotThere)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
