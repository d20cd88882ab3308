// The table engine's side of bench/table/run.sh. Each measurement runs in its
// own process so that its peak memory is its own.
//   table_bench generate DIR N   bench.dbf with N records, bench.csv for sqlite
//   table_bench build DIR        index on str(NUMBER)+str(DIVISION)
//   table_bench scan DIR         SUM(DEBET) over records passing a filter (warm), in C++
//   table_bench escan DIR [R]    the same with filter and sum as expression texts
//                                through the evaluator, as the program runs them;
//                                R rounds (default 11, the first a warm-up; 1: one
//                                cold scan, for timing the whole process); fails
//                                unless the compiled condition decided every record;
//                                the sum is the evaluator's SUM (Evaluator::SumFor)
//   table_bench escanloop DIR [R] the same summed by the record loop (GoTop, Skip,
//                                the key callable per record), for comparison
//   table_bench seekprep DIR N   keys.txt: the keys of N random records (and seek.sql)
//   table_bench seek DIR [str]   a seek for each key of keys.txt, each reading its
//                                record; the key through the evaluator from a memory
//                                variable (str: built by STR(N,6)+STR(D,3))
//   table_bench packprep DIR     pack.dbf: 10% deleted, two indexes built
//   table_bench pack DIR         pack of pack.dbf with its two indexes open
// VELT_BENCH_THREADS=N sets the helper threads of scans (1: one thread).
// Each prints "name seconds peak_rss_mb [extra]"; escan adds the sum, the count,
// M records/s and the anonymous memory (MB) at its end; seek the found count,
// the sum, microseconds per seek and the anonymous memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/expr/context.h"
#include "runtime/platform/file_system.h"
#include "runtime/platform/headless_backend.h"
#include "runtime/table/pass_settings.h"
#include "runtime/table/work_areas.h"
#include "runtime/value/number_rules.h"

namespace velt {
namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double PeakMb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void Check(const Status& s) {
  if (!s.ok()) {
    std::fprintf(stderr, "error %d: %s %s\n", s.info().gen_code, s.info().description.c_str(),
                 s.info().filename.c_str());
    std::exit(1);
  }
}

enum { kNumber, kDivision, kSpecies, kName, kDebet, kKredit, kDate };

int Generate(const std::string& dir, uint32_t n) {
  WorkAreas areas;
  areas.set_working_dir(dir);
  Check(areas.Create("bench.dbf", {{"NUMBER", FieldType::kNumeric, 6, 0},
                                   {"DIVISION", FieldType::kNumeric, 3, 0},
                                   {"SPECIES", FieldType::kNumeric, 3, 0},
                                   {"NAME", FieldType::kChar, 40, 0},
                                   {"DEBET", FieldType::kNumeric, 12, 2},
                                   {"KREDIT", FieldType::kNumeric, 12, 2},
                                   {"DATE", FieldType::kDate, 8, 0}}));
  std::string path = dir + "/bench.dbf";
  std::string head = [&] {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::string h(32 + 7 * 32 + 1, '\0');
    if (std::fread(h.data(), 1, h.size(), f) != h.size()) std::exit(1);
    std::fclose(f);
    return h;
  }();
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  FILE* out = std::fopen(path.c_str(), "wb");
  FILE* csv = std::fopen((dir + "/bench.csv").c_str(), "wb");
  std::fwrite(head.data(), 1, head.size(), out);
  std::mt19937 rng(42);
  std::string rec;
  char buf[200];
  for (uint32_t i = 0; i < n; ++i) {
    int number = static_cast<int>(rng() % 999999) + 1, division = static_cast<int>(rng() % 999) + 1;
    int species = static_cast<int>(rng() % 999) + 1;
    double debet = static_cast<double>(rng() % 100000000) / 100,
           kredit = static_cast<double>(rng() % 10000000) / 100;
    std::string name = "ASSET " + std::to_string(rng() % 100000);
    name.resize(40, ' ');
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", 1990 + static_cast<int>(rng() % 30),
                  1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
    rec = " " + FormatNumber(number, 6, 0) + FormatNumber(division, 3, 0) +
          FormatNumber(species, 3, 0) + name + FormatNumber(debet, 12, 2) +
          FormatNumber(kredit, 12, 2) + buf;
    std::fwrite(rec.data(), 1, rec.size(), out);
    std::string key = FormatNumber(number, 6, 0) + FormatNumber(division, 3, 0);
    std::fprintf(csv, "%d,%d,%d,%s,%.2f,%.2f,%s,%s\n", number, division, species, name.c_str(),
                 debet, kredit, buf, key.c_str());
  }
  std::fputc(0x1A, out);
  std::fclose(out);
  std::fclose(csv);
  return 0;
}

// The index key through the evaluator, as the program builds its indexes.
int Build(const std::string& dir) {
  Context ctx(std::make_unique<HeadlessBackend>());
  ctx.areas().set_working_dir(dir);
  ctx.areas().Select(1);
  WorkArea& a = ctx.areas().area(1);
  Check(a.Use("bench.dbf"));
  double t0 = Now();
  const char* key = "str(NUMBER)+str(DIVISION)";
  Check(a.CreateIndex("bench.ntx", key, ctx.eval().KeyOf(key, 1)));
  std::printf("build %.3f %.1f\n", Now() - t0, PeakMb());
  return 0;
}

int Scan(const std::string& dir) {
  WorkAreas areas;
  areas.set_working_dir(dir);
  WorkArea& a = areas.area(1);
  Check(a.Use("bench.dbf"));
  a.SetFilter([&a] { return a.GetNum(kDivision) < 500; }, "DIVISION < 500");
  double sum = 0, best = 1e9;
  uint32_t n = 0;
  for (int round = 0; round < 11; ++round) {  // the first round warms the cache
    double t0 = Now();
    sum = 0;
    n = 0;
    for (Check(a.GoTop()); !a.Eof(); Check(a.Skip(1))) {
      sum += a.GetNum(kDebet);
      ++n;
    }
    if (round > 0) best = std::min(best, Now() - t0);
  }
  std::printf("scan %.4f %.1f %.2f %u %.1f\n", best, PeakMb(), sum, n, a.RecCount() / best / 1e6);
  return 0;
}

double AnonMb();

// The program's path: the filter and the summed field are expression texts
// compiled by the evaluator (as the journal's stored selection and the totals
// use them); each round scans the whole table once.
int ExprScan(const std::string& dir, int rounds, bool per_record) {
  Context ctx(std::make_unique<HeadlessBackend>());
  ctx.areas().set_working_dir(dir);
  WorkArea& a = ctx.areas().area(1);
  ctx.areas().Select(1);
  Check(a.Use("bench.dbf"));
  a.SetFilter(ctx.eval().ConditionOf("DIVISION < 500"), "DIVISION < 500");
  KeyFn debet = ctx.eval().KeyOf("DEBET");
  double sum = 0, best = 1e9;
  uint32_t n = 0;
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {  // the first round warms the cache
    double t0 = Now();
    sum = 0;
    n = 0;
    if (per_record) {
      for (Check(a.GoTop()); !a.Eof(); Check(a.Skip(1))) {
        sum += debet().num();
        ++n;
      }
    } else {
      Check(ctx.eval().SumFor(1, "DEBET", "", &sum, &n));  // SUM DEBET
    }
    if (round > 0 || rounds == 1) times.push_back(Now() - t0);
    if (!a.Eof()) {
      std::fprintf(stderr, "escan: not at the end after the sum\n");
      return 1;
    }
  }
  std::sort(times.begin(), times.end());
  best = times[times.size() / 2];
  std::printf("%s %.4f %.1f %.2f %u %.1f %.1f\n", per_record ? "escanloop" : "escan", best,
              PeakMb(), sum, n, a.RecCount() / best / 1e6, AnonMb());
  // The filter must have been decided on the program's fast path, record by record.
  const uint64_t compiled = ctx.eval().compiled_condition_runs();
  if (compiled < static_cast<uint64_t>(a.RecCount()) * static_cast<uint64_t>(rounds)) {
    std::fprintf(stderr, "escan: %llu of %llu records through the compiled condition\n",
                 static_cast<unsigned long long>(compiled),
                 static_cast<unsigned long long>(a.RecCount()) * static_cast<unsigned long long>(rounds));
    return 1;
  }
  return n > 0 ? 0 : 1;
}

// Keys of random records, written for both engines: keys.txt (one per line)
// and seek.sql (one SELECT each).
int SeekPrepare(const std::string& dir, uint32_t count) {
  WorkAreas areas;
  areas.set_working_dir(dir);
  WorkArea& a = areas.area(1);
  Check(a.Use("bench.dbf"));
  std::mt19937 rng(7);
  FILE* keys = std::fopen((dir + "/keys.txt").c_str(), "wb");
  FILE* sql = std::fopen((dir + "/seek.sql").c_str(), "wb");
  for (uint32_t i = 0; i < count; ++i) {
    Check(a.Goto(1 + rng() % a.RecCount()));
    std::string k = FormatNumber(a.GetNum(kNumber), 6, 0) + FormatNumber(a.GetNum(kDivision), 3, 0);
    std::fprintf(keys, "%s\n", k.c_str());
    std::fprintf(sql, "SELECT debet FROM t WHERE k='%s';\n", k.c_str());
  }
  std::fclose(keys);
  std::fclose(sql);
  return 0;
}

// Anonymous memory now (kB in /proc/self/status, as MB): what the process
// holds beyond the mapped table and index files, which are page cache.
double AnonMb() {
  FILE* f = std::fopen("/proc/self/status", "rb");
  if (f == nullptr) return -1;
  char line[128];
  double kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "RssAnon:", 8) == 0) kb = std::atof(line + 8);
  std::fclose(f);
  return kb / 1024.0;
}

// Number in the text [p, p + n), spaces before it.
int32_t ParseInt(const char* p, int n) {
  int32_t v = 0;
  for (int i = 0; i < n; ++i)
    if (p[i] >= '0' && p[i] <= '9') v = v * 10 + (p[i] - '0');
  return v;
}

// The program's path: the index key and each seek key are expressions
// compiled by the evaluator, evaluated once per key. With `built` false the
// key text is in a memory variable (SEEK K: a key typed or taken from
// another table, and what the sqlite peer is given); with `built` true it is
// built from two numeric memory variables (SEEK STR(N,6)+STR(D,3)). Each
// found record's DEBET is read. Reading keys.txt is outside the timed loop
// but inside the whole process that run.sh times.
int Seek(const std::string& dir, bool built) {
  Context ctx(std::make_unique<HeadlessBackend>());
  ctx.areas().set_working_dir(dir);
  WorkArea& a = ctx.areas().area(1);
  ctx.areas().Select(1);
  Check(a.Use("bench.dbf"));
  std::vector<char> keys;  // 9 characters each, kept flat
  {
    FILE* f = std::fopen((dir + "/keys.txt").c_str(), "rb");
    if (f == nullptr) return 1;
    char line[32];
    std::fseek(f, 0, SEEK_END);
    keys.reserve(static_cast<std::size_t>(std::max(0L, std::ftell(f))));
    std::rewind(f);
    while (std::fgets(line, sizeof line, f)) keys.insert(keys.end(), line, line + 9);
    std::fclose(f);
  }
  const uint32_t count = static_cast<uint32_t>(keys.size() / 9);
  std::vector<int32_t> parts;  // number and division of each key, for `built`
  if (built) parts.reserve(2u * count);
  if (built)
    for (uint32_t i = 0; i < count; ++i) {
      parts.push_back(ParseInt(&keys[i * 9u], 6));
      parts.push_back(ParseInt(&keys[i * 9u + 6], 3));
    }
  Check(a.OpenIndex("bench.ntx"));
  ctx.vars().SetPublic("K", Value::Char(""));
  ctx.vars().SetPublic("N", Value::Num(0, 6, 0));
  ctx.vars().SetPublic("D", Value::Num(0, 3, 0));
  Value* k = ctx.vars().Find("K");
  Value* n = ctx.vars().Find("N");
  Value* d = ctx.vars().Find("D");
  KeyFn key = ctx.eval().KeyOf(built ? "STR(N,6)+STR(D,3)" : "K");
  if (k == nullptr || n == nullptr || d == nullptr || !key) return 1;
  double t0 = Now(), sum = 0;
  uint32_t found = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (built) {
      *n = Value::Num(parts[2 * i], 6, 0);
      *d = Value::Num(parts[2 * i + 1], 3, 0);
    } else {
      *k = Value::Char(std::string_view(&keys[static_cast<std::size_t>(i) * 9], 9));
    }
    Check(a.Seek(key()));
    if (a.Found()) ++found;
    sum += a.GetNum(kDebet);
  }
  double t = Now() - t0;
  std::printf("seek %.3f %.1f %u %.2f %.3f %.1f\n", t, PeakMb(), found, sum,
              count ? t / count * 1e6 : 0.0, AnonMb());
  return found == count && count > 0 ? 0 : 1;
}

// Marks 10% of pack.dbf deleted and builds its two indexes.
int PackPrepare(const std::string& dir) {
  Context ctx(std::make_unique<HeadlessBackend>());
  ctx.areas().set_working_dir(dir);
  ctx.areas().Select(1);
  WorkArea& a = ctx.areas().area(1);
  Check(a.Use("pack.dbf"));
  std::mt19937 rng(3);
  for (uint32_t r = 1; r <= a.RecCount(); ++r)
    if (rng() % 10 == 0) {
      Check(a.Goto(r));
      Check(a.Delete());
    }
  const char* key = "str(NUMBER)+str(DIVISION)";
  Check(a.CreateIndex("pack1.ntx", key, ctx.eval().KeyOf(key, 1)));
  Check(a.CreateIndex("pack2.ntx", "NAME", ctx.eval().KeyOf("NAME", 1)));
  return 0;
}

// The indexes' keys through the evaluator, as the program opens them.
int Pack(const std::string& dir) {
  Context ctx(std::make_unique<HeadlessBackend>());
  ctx.areas().set_working_dir(dir);
  ctx.areas().Select(1);
  WorkArea& a = ctx.areas().area(1);
  Check(a.Use("pack.dbf"));
  Check(a.OpenIndex("pack1.ntx"));
  Check(a.OpenIndex("pack2.ntx"));
  uint32_t before = a.RecCount();
  double t0 = Now();
  Check(a.Pack());
  std::printf("pack %.3f %.1f %u %u\n", Now() - t0, PeakMb(), before, a.RecCount());
  return 0;
}

}  // namespace
}  // namespace velt

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  // VELT_BENCH_THREADS=1: scans on one thread, for comparison.
  if (const char* t = std::getenv("VELT_BENCH_THREADS"))
    velt::pass_settings().threads = static_cast<unsigned>(std::atoi(t));
  if (cmd == "generate" && argc == 4)
    return velt::Generate(argv[2], static_cast<uint32_t>(std::atol(argv[3])));
  if (cmd == "build" && argc == 3) return velt::Build(argv[2]);
  if (cmd == "scan" && argc == 3) return velt::Scan(argv[2]);
  if ((cmd == "escan" || cmd == "escanloop") && (argc == 3 || argc == 4))
    return velt::ExprScan(argv[2], argc == 4 ? std::max(1, std::atoi(argv[3])) : 11,
                          cmd == "escanloop");
  if (cmd == "seekprep" && argc == 4)
    return velt::SeekPrepare(argv[2], static_cast<uint32_t>(std::atol(argv[3])));
  if (cmd == "seek" && (argc == 3 || (argc == 4 && std::strcmp(argv[3], "str") == 0)))
    return velt::Seek(argv[2], argc == 4);
  if (cmd == "packprep" && argc == 3) return velt::PackPrepare(argv[2]);
  if (cmd == "pack" && argc == 3) return velt::Pack(argv[2]);
  std::fprintf(stderr, "usage: see the header of table_bench.cpp\n");
  return 2;
}
