// The card and the pick list on a large register: 100,000 assets with one
// posting each, a division dictionary of 10,000 entries, started like the
// program starts (configuration, period directory, indexes).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/bench_program.h"
#include "cards/card_form.h"
#include "core/core_functions.h"
#include "dictionaries/dict_lookup.h"
#include "periods/postings_window.h"
#include "runtime/console/key_codes.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "ui/dialogs/dialogs.h"
#include "ui/files/file_utils.h"
#include "ui/format/value_format.h"

using namespace velt;
using bench_support::Must;
using bench_support::Program;

namespace {

constexpr int kAssets = 100000;
// The last code, 10000, has five digits, so the tables below give D1 and DIVISION a width of 5.
constexpr int kEntries = 10000;


// `fmt` must hold exactly one int conversion. The buffer counts UTF-8 bytes, two for each Russian
// letter: "Подразделение 10000" takes 32 of the 64 bytes, and 19 characters after the conversion,
// which fits the 20 of D2. A longer text would be cut.
std::string Name(const char* fmt, int i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, i);
  return Utf8ToCp866(buf);
}

// Tables of the period written directly; the division code gets five digits.
void WriteTables(const std::string& work, const std::string& period) {
  WorkAreas areas;
  areas.set_working_dir(work);
  std::vector<FieldDesc> fields;
  Must(areas.ReadStructure(work + "/velt.str", &fields));
  for (FieldDesc& f : fields)
    if (f.name == "DIVISION") f.width = 5;
  Must(areas.Create(period + "/velt.dbf", fields));
  Must(areas.Create(period + "/division.dic", {{"D1", FieldType::kNumeric, 5, 0},
                                               {"D2", FieldType::kChar, 20, 0},
                                               {"DEBET", FieldType::kNumeric, 6, 2},
                                               {"KREDIT", FieldType::kNumeric, 6, 2}}));
  WorkArea& a = areas.area(1);
  Must(a.Use(period + "/division.dic"));
  for (int i = 1; i <= kEntries; ++i) {
    Must(a.AppendBlank());
    // Field numbers follow the order of the Create call: 0 is D1, 1 is D2. DEBET and KREDIT stay
    // blank.
    a.Put(0, Value::Num(i, 5, 0));
    a.Put(1, Value::Char(Name("Подразделение %05d", i)));
  }
  Must(a.Use(period + "/velt.dbf"));
  const int number = a.FieldIndex("NUMBER"), name = a.FieldIndex("NAME");
  const int division = a.FieldIndex("DIVISION"), species = a.FieldIndex("SPECIES");
  for (int i = 1; i <= kAssets; ++i) {
    Must(a.AppendBlank());
    a.Put(number, Value::Num(i, 6, 0));
    a.Put(name, Value::Char(Name("Объект %d", i)));
    // Spreads the assets evenly: asset 1 gets division 2, asset 9999 gets 10000, asset 10000 gets
    // 1, so each entry has ten assets and no code lacks an entry.
    a.Put(division, Value::Num(i % kEntries + 1, 5, 0));
    a.Put(species, Value::Num(i % 9 + 1, 3, 0));
  }
  // This table is not created here, so it must already be in the period directory.
  Must(a.Use(period + "/oborot.dbf"));
  for (int i = 1; i <= kAssets; ++i) {
    Must(a.AppendBlank());
    a.Put(0, Value::Num(i, 6, 0));
    a.Put(1, Value::Num(20, 6, 2));
    a.Put(2, Value::Num(2, 6, 2));
    a.Put(3, Value::Num(i * 1.5, 14, 2));
  }
  a.Close();
}

Program& Shared() { return bench_support::SharedProgram("velt_cards_bench", &WriteTables); }

// The card of asset number `state.range(0)`, drawn and left with Esc.
void BM_OpenCard(benchmark::State& state) {
  Program& p = Shared();
  WorkArea& assets = p.ctx->areas().area(1);
  // Assets were appended in the order of their numbers, so record n holds asset n.
  assets.Goto(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    // The key is queued before the call because INPVELT reads its input from this script while it
    // runs.
    p.screen->PushKeys({key::kEsc});
    INPVELT(*p.ctx);
  }
}
// First, middle and last record, to show whether the cost depends on the place in the table.
BENCHMARK(BM_OpenCard)->Arg(1)->Arg(kAssets / 2)->Arg(kAssets)->Unit(benchmark::kMillisecond);

Value PickDivision(Program& p) {
  // Each pick starts from the same last key, whatever key ended the one before it.
  p.ctx->console().SetLastKey(key::kEnter);
  return DICTFIND(*p.ctx, Value::Num(1, 5, 0), "D1", "D2", Utf8ToCp866("Подразделение"),
                  "division.dic", "division.ntx");
}

void BM_PickListOpen(benchmark::State& state) {
  Program& p = Shared();
  for (auto _ : state) {
    p.screen->PushKeys({key::kEsc});
    benchmark::DoNotOptimize(PickDivision(p));
  }
}
BENCHMARK(BM_PickListOpen)->Unit(benchmark::kMillisecond);

// F6 with the name of the last entry: the search runs through all of them.
void BM_PickListSearch(benchmark::State& state) {
  Program& p = Shared();
  const std::string last = Name("Подразделение %05d", kEntries);
  for (auto _ : state) {
    p.screen->PushKeys({key::kF6});
    p.screen->PushText(last);
    // The first Enter ends the search text, the second takes the entry found.
    p.screen->PushKeys({key::kEnter, key::kEnter});
    Value v = PickDivision(p);
    // A wrong pick marks the benchmark as failed, so no time is given for a search that did not
    // reach code 10000.
    if (!v.is_num() || v.num() != kEntries) state.SkipWithError("the search missed");
  }
}
BENCHMARK(BM_PickListSearch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
