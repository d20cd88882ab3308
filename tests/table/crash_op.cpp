// One table operation per run, for the crash sweep (crash_sweep.py kills it
// at each file-system call in turn), and the check that follows each kill.
//
//   crash_op prepare DIR   t.dbf (60 records, every third deleted) with
//                          num.ntx (NUMBER) and name.ntx (NAME)
//   crash_op pack DIR      pack with both indexes open
//   crash_op zap DIR       zap with both indexes open
//   crash_op index DIR     build num.ntx again
//   crash_op calc DIR      what the calculation does to the postings table:
//                          seek each key, append what is missing, write it,
//                          then commit and close
//   crash_op run DIR       30 records appended in one append run, numbers
//                          rising (num.ntx follows as it is written), names
//                          falling (name.ntx sorts and merges them), then
//                          commit and close
//   crash_op check DIR     opens the table with its indexes as the program
//                          does (rebuilding what disagrees), checks every
//                          index against the table, prints the records in
//                          record order ("number|name|deleted" lines);
//                          exit 1 when an index disagrees
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/table/work_areas.h"
#include "runtime/value/number_rules.h"

namespace {

using namespace velt;

constexpr int kRecords = 60;

int Fail(const char* what, const Status& s = Status()) {
  std::fprintf(stderr, "crash_op: %s%s%s\n", what, s.ok() ? "" : ": ",
               s.ok() ? "" : s.info().description.c_str());
  return 2;
}

struct Areas {
  explicit Areas(const std::string& dir) {
    areas.set_working_dir(dir);
    ExpressionHooks hooks;
    hooks.compile_key = [this](const std::string& text, int n) -> KeyFn {
      WorkArea& a = areas.area(n);
      if (text == "NUMBER") return [&a] { return a.Get(0); };
      if (text == "NAME") return [&a] { return a.Get(1); };
      return {};
    };
    areas.set_hooks(hooks);
  }
  WorkArea& A() { return areas.area(1); }
  Status Open() {
    Status s = A().Use("t");
    if (s.ok()) s = A().OpenIndex("num", "NUMBER");
    if (s.ok()) s = A().OpenIndex("name", "NAME");
    return s;
  }
  WorkAreas areas;
};

// The numbers in a fixed shuffled order, so that no index is in record order.
int NumberOf(int i) { return (i * 37) % 101 + 1; }

int Prepare(Areas& w) {
  Status s = w.areas.Create("t", {{"NUMBER", FieldType::kNumeric, 6, 0},
                                  {"NAME", FieldType::kChar, 8, 0}});
  if (!s.ok()) return Fail("create", s);
  WorkArea& a = w.A();
  if (!(s = a.Use("t")).ok()) return Fail("use", s);
  for (int i = 1; i <= kRecords; ++i) {
    const int n = NumberOf(i);
    if (!(s = a.AppendBlank()).ok() || !(s = a.Put(0, Value::Num(n, 6, 0))).ok() ||
        !(s = a.Put(1, Value::Char("N" + std::to_string(n)))).ok())
      return Fail("append", s);
    if (i % 3 == 0 && !(s = a.Delete()).ok()) return Fail("delete", s);
  }
  if (!(s = a.CreateIndex("num", "NUMBER", [&a] { return a.Get(0); })).ok())
    return Fail("index", s);
  if (!(s = a.CreateIndex("name", "NAME", [&a] { return a.Get(1); })).ok())
    return Fail("index", s);
  a.Close();
  return 0;
}

int Calc(Areas& w) {
  WorkArea& a = w.A();
  Status s = w.Open();
  if (!s.ok()) return Fail("open", s);
  for (int k = 200; k < 230; ++k) {
    if (!(s = a.SetOrder(1)).ok() || !(s = a.Seek(Value::Num(k, 6, 0))).ok())
      return Fail("seek", s);
    if (a.Found()) continue;
    if (!(s = a.AppendBlank()).ok() || !(s = a.Put(0, Value::Num(k, 6, 0))).ok() ||
        !(s = a.Put(1, Value::Char("P" + std::to_string(k)))).ok())
      return Fail("append", s);
  }
  if (!(s = a.Commit()).ok()) return Fail("commit", s);
  a.Close();
  return 0;
}

int AppendRun(Areas& w) {
  WorkArea& a = w.A();
  Status s = w.Open();
  if (!s.ok()) return Fail("open", s);
  if (!(s = a.BeginAppendRun()).ok()) return Fail("run", s);
  for (int k = 200; k < 230; ++k) {
    if (!(s = a.AppendBlank()).ok() || !(s = a.Put(0, Value::Num(k, 6, 0))).ok() ||
        !(s = a.Put(1, Value::Char("Q" + std::to_string(429 - k)))).ok())
      return Fail("append", s);
  }
  if (!(s = a.Commit()).ok()) return Fail("commit", s);
  a.Close();
  return 0;
}

// Every index holds exactly one entry per record, in key order, and a seek
// of each record's key finds a record with that key.
int Check(Areas& w) {
  WorkArea& a = w.A();
  Status s = w.Open();
  if (!s.ok()) return Fail("open", s);
  const uint32_t count = a.RecCount();
  std::vector<std::pair<int, std::string>> records;
  for (uint32_t r = 1; r <= count; ++r) {
    if (!(s = a.Goto(r)).ok()) return Fail("goto", s);
    records.push_back({static_cast<int>(a.GetNum(0)), std::string(a.GetRaw(1))});
    std::string name = records.back().second;
    name.erase(name.find_last_not_of(' ') + 1);
    std::printf("%d|%s|%d\n", records.back().first, name.c_str(), a.Deleted() ? 1 : 0);
  }
  for (int order = 1; order <= 2; ++order) {
    if (!(s = a.SetOrder(order)).ok() || !(s = a.GoTop()).ok()) return Fail("order", s);
    std::vector<uint32_t> seen;
    std::string last;
    while (!a.Eof()) {
      std::string key = order == 1 ? FormatNumber(a.GetNum(0), 12, 0) : std::string(a.GetRaw(1));
      if (!seen.empty() && key < last) return Fail("index out of order");
      last = key;
      seen.push_back(a.RecNo());
      if (!(s = a.Skip(1)).ok()) return Fail("skip", s);
      if (seen.size() > count) return Fail("index longer than the table");
    }
    std::sort(seen.begin(), seen.end());
    for (uint32_t r = 1; r <= count; ++r)
      if (seen.size() < r || seen[r - 1] != r) return Fail("index misses a record");
    for (const auto& [number, name] : records) {
      Value key = order == 1 ? Value::Num(number, 6, 0) : Value::Char(name);
      if (!(s = a.Seek(key)).ok()) return Fail("seek", s);
      if (!a.Found()) return Fail("seek did not find a record");
    }
  }
  a.Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: crash_op prepare|pack|zap|index|calc|run|check DIR");
  const std::string op = argv[1];
  Areas w(argv[2]);
  if (op == "prepare") return Prepare(w);
  if (op == "check") return Check(w);
  if (op == "calc") return Calc(w);
  if (op == "run") return AppendRun(w);
  WorkArea& a = w.A();
  Status s = op == "index" ? a.Use("t") : w.Open();
  if (!s.ok()) return Fail("open", s);
  if (op == "pack") s = a.Pack();
  if (op == "zap") s = a.Zap();
  if (op == "index") s = a.CreateIndex("num", "NUMBER", [&a] { return a.Get(0); });
  if (!s.ok()) return Fail(op.c_str(), s);
  a.Close();
  return 0;
}
