// libFuzzer target: any text given to the parser and the evaluator must end in
// a value or an error through the handler, never in a crash, a hang or a leak.
// The text is also run as a condition over a small table, once with the
// evaluator's fast paths (conditions compiled against the table's layout) and
// once evaluated in full: where the fast path took any record, both must give
// the same results and the same faults.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/expr/context.h"
#include "runtime/expr/eval_error.h"
#include "runtime/platform/headless_backend.h"
#include "runtime/table/pass_settings.h"
#include "ui/format/value_format.h"

namespace {

using namespace velt;

// N N(3), D N(12,2), C C(8), L L, B N(20,4): the engine's own spellings and
// others (blanks, stars, a left-aligned number, damage), a deleted record.
const std::string& TableDir() {
  // Never destroyed: the handler at exit removes the files through it.
  static const std::string& dir = *new std::string([] {
    char tmpl[] = "/tmp/velt_expr_fuzz_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    std::string d = tmpl;
    // The deleted mark, then N, D, C, L, B as they stand in the file.
    const std::vector<std::vector<std::string>> rows = {
        {" ", "  5", "      100.00", "ABC     ", "T", "         123456.7890"},
        {"*", " -3", "       -7.25", "AB      ", "F", "             -0.0001"},
        {" ", "   ", "            ", "        ", " ", "                    "},
        {" ", "***", "************", "C       ", "F", "********************"},
        {" ", "1 2", "12.5        ", "abc     ", "Y", "-1.5                "},
        {" ", " 99", "999999999.99", "ZZZ     ", "N", " 99999999999999.9999"},
        {" ", " -0", "       -0.00", "A B     ", "t", "                  -0"},
    };
    {
      WorkAreas areas;
      areas.set_working_dir(d);
      if (!areas
               .Create("f.dbf", {{"N", FieldType::kNumeric, 3, 0},
                                 {"D", FieldType::kNumeric, 12, 2},
                                 {"C", FieldType::kChar, 8, 0},
                                 {"L", FieldType::kLogical, 1, 0},
                                 {"B", FieldType::kNumeric, 20, 4}})
               .ok())
        std::abort();
      WorkArea& a = areas.area(1);
      if (!a.Use("f.dbf").ok()) std::abort();
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (!a.AppendBlank().ok()) std::abort();
    }
    FILE* f = std::fopen((d + "/f.dbf").c_str(), "r+b");
    unsigned char head[12];
    if (f == nullptr || std::fread(head, 1, sizeof head, f) != sizeof head) std::abort();
    const long header = head[8] | head[9] << 8, length = head[10] | head[11] << 8;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::string rec;
      for (const std::string& field : rows[i]) rec += field;
      if (rec.size() != static_cast<std::size_t>(length)) std::abort();
      std::fseek(f, header + static_cast<long>(i) * length, SEEK_SET);
      std::fwrite(rec.data(), 1, rec.size(), f);
    }
    std::fclose(f);
    std::atexit([] {
      std::remove((TableDir() + "/f.dbf").c_str());
      rmdir(TableDir().c_str());
    });
    return d;
  }());
  return dir;
}

struct Outcome {
  std::vector<char> results;
  std::vector<int> faults;
  uint64_t compiled = 0;
};

// A fresh context over the test table, faults noted in `faults`.
void OpenTableContext(Context& ctx, bool fast, std::vector<int>* faults) {
  ctx.set_clock([] { return Date::FromYmd(1996, 3, 15); });
  ctx.eval().set_fast_paths(fast);
  ctx.vars().SetPublic("X", Value::Int(1));
  ctx.vars().SetPublic("S", Value::Char("abc"));
  ctx.set_error_handler([faults](Context&, const ErrorInfo& e) {
    faults->push_back(e.gen_code);
    return ErrorResult{};
  });
  ctx.areas().set_working_dir(TableDir());
  if (!ctx.area().Use("f.dbf").ok()) std::abort();
}

// The text as a condition over every record of the table (and the end of
// the file), in a fresh context; *compiles false when the text does not.
Outcome RunCondition(std::string_view text, bool fast, bool* compiles) {
  Context ctx(std::make_unique<HeadlessBackend>());
  Outcome out;
  OpenTableContext(ctx, fast, &out.faults);
  WorkArea& a = ctx.area();
  CondFn cond;
  try {
    cond = ctx.eval().ConditionOf(text);
  } catch (const EvalError&) {
    *compiles = false;
    return out;
  }
  *compiles = true;
  for (uint32_t r = 1; r <= a.RecCount() + 1; ++r) {
    if (!a.Goto(r).ok()) std::abort();
    out.results.push_back(cond() ? 1 : 0);
    // The first record is in the engine's spellings: a text the fast path
    // leaves alone there is not compiled at all.
    if (fast && r == 1 && ctx.eval().compiled_condition_runs() == 0) break;
  }
  out.compiled = ctx.eval().compiled_condition_runs();
  return out;
}

void CompareScanPaths(std::string_view text);

void CompareConditionPaths(std::string_view text) {
  bool compiles = false;
  Outcome fast = RunCondition(text, true, &compiles);
  // Only texts without side effects are compiled; any other may change
  // what a second run sees, so there is nothing to compare.
  if (!compiles || fast.compiled == 0) return;
  Outcome full = RunCondition(text, false, &compiles);
  if (fast.results != full.results || fast.faults != full.faults) {
    std::fprintf(stderr, "compiled and full evaluation differ on: %.*s\n",
                 static_cast<int>(text.size()), text.data());
    std::abort();
  }
  CompareScanPaths(text);
}

// SUM D+N FOR the text, COUNT with the text as the filter, and LOCATE FOR
// it: the one-pass scans against the record loop of the full evaluation.
struct ScanOutcome {
  std::vector<double> sums;
  std::vector<uint32_t> numbers;  // counts, record numbers, flags
  std::vector<int> faults;
};

ScanOutcome RunScans(std::string_view text, bool fast) {
  Context ctx(std::make_unique<HeadlessBackend>());
  ScanOutcome out;
  OpenTableContext(ctx, fast, &out.faults);
  WorkArea& a = ctx.area();
  auto state = [&](bool ok) {
    out.numbers.insert(out.numbers.end(), {ok, a.RecNo(), a.Eof(), a.Bof(), a.Found()});
  };
  double sum = 0;
  uint32_t count = 0;
  state(ctx.eval().SumFor(0, "D + N", text, &sum, &count).ok());
  out.sums.push_back(sum);
  out.numbers.push_back(count);
  a.SetFilter(ctx.eval().ConditionOf(text), std::string(text));
  state(ctx.eval().SumFor(0, "", "", &sum, &count).ok());
  out.numbers.push_back(count);
  a.ClearFilter();
  state(ctx.eval().LocateFor(0, text).ok());
  return out;
}

bool SameScans(const ScanOutcome& x, const ScanOutcome& y) {
  bool same = x.sums.size() == y.sums.size() && x.numbers == y.numbers && x.faults == y.faults;
  for (std::size_t i = 0; same && i < x.sums.size(); ++i)
    same = std::memcmp(&x.sums[i], &y.sums[i], sizeof(double)) == 0;
  return same;
}

void CompareScanPaths(std::string_view text) {
  ScanOutcome fast = RunScans(text, true), full = RunScans(text, false);
  // The pass again with the records shared out among two threads in
  // blocks of two.
  const PassSettings saved = pass_settings();
  pass_settings() = PassSettings{2, 1, 2};
  ScanOutcome blocks = RunScans(text, true);
  pass_settings() = saved;
  const char* differs = !SameScans(fast, full)     ? "one-pass scan and record loop"
                        : !SameScans(blocks, full) ? "scan in blocks and record loop"
                                                   : nullptr;
  if (differs != nullptr) {
    std::fprintf(stderr, "%s differ on: %.*s\n", differs, static_cast<int>(text.size()),
                 text.data());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    Context ctx(std::make_unique<HeadlessBackend>());
    ctx.set_clock([] { return Date::FromYmd(1996, 3, 15); });
    RegisterFormatFunctions(ctx.functions());
    ctx.vars().SetPublic("X", Value::Int(1));
    ctx.vars().SetPublic("S", Value::Char("abc"));
    ctx.vars().SetPublic("A", Value::NewArray(3));
    ctx.vars().SetPublic("M", Value::Char("X+1"));
    int faults = 0;
    ctx.set_error_handler([&](Context&, const ErrorInfo&) {
      ++faults;
      return ErrorResult{};
    });
    (void)ctx.eval().TypeOf(text);
    (void)ctx.EvalText(text);
    (void)ctx.EvalText(text);  // the second run takes the cached form
    (void)STRFRM(ctx, text);   // the text as a template
  }
  CompareConditionPaths(text);
  return 0;
}
