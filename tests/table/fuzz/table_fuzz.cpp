// Fuzz target: an arbitrary byte string as a table file (header, records and
// a memo file made of the same bytes) and as an index file. Opening, walking,
// reading every field and seeking must end in a Status, never a crash; an
// index read through its mapping must answer as one read with pread.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/table/ntx_index.h"
#include "runtime/table/work_areas.h"

namespace {

std::string Dir() {
  static std::string dir = [] {
    // Memory-backed when the system has it: the target writes files per input.
    struct stat st;
    std::string templ =
        stat("/dev/shm", &st) == 0 ? "/dev/shm/velt_fuzz_XXXXXX" : "/tmp/velt_fuzz_XXXXXX";
    const char* d = mkdtemp(templ.data());
    if (!d) std::abort();
    std::string out = d;
    static std::string cleanup = "rm -rf '" + out + "'";
    std::atexit([] {
      if (std::system(cleanup.c_str()) != 0) {
      }
    });
    // A valid table to read the fuzzed bytes as its index.
    velt::WorkAreas areas;
    areas.set_working_dir(out);
    areas.Create("g.dbf", {{"K", velt::FieldType::kChar, 4, 0}});
    velt::WorkArea& a = areas.area(1);
    if (a.Use("g.dbf").ok())
      for (const char* k : {"abcd", "ab  ", "zz  "}) {
        a.AppendBlank();
        a.Put(0, velt::Value::Char(k));
      }
    return out;
  }();
  return dir;
}

void Write(const std::string& path, const uint8_t* data, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (n) std::fwrite(data, 1, n, f);
  std::fclose(f);
}

// What a run of lookups answers: entries met and errors, as one text.
std::string Lookups(velt::NtxIndex& ix) {
  using velt::NtxIndex;
  std::string out;
  auto note = [&](const velt::Status& s, NtxIndex::Pos p) {
    if (!s.ok()) {
      out += "E" + std::to_string(s.info().gen_code) + s.info().description + ";";
      return false;
    }
    if (!p.valid()) return false;
    std::string e(static_cast<size_t>(ix.entry_size()), '\0');
    velt::Status es = ix.EntryAt(p, reinterpret_cast<uint8_t*>(e.data()));
    out += es.ok() ? e + ";" : "E" + es.info().description + ";";
    return es.ok();
  };
  NtxIndex::Pos p;
  velt::Status s = ix.First(&p);
  for (int i = 0; i < 300 && note(s, p); ++i) s = ix.Next(&p);
  s = ix.Last(&p);
  for (int i = 0; i < 300 && note(s, p); ++i) s = ix.Prev(&p);
  uint8_t target[256];
  for (int fill : {0x00, 0x40, 0x61, 0x7A, 0xFF}) {
    for (int i = 0; i < 256; ++i) target[i] = static_cast<uint8_t>(fill);
    s = ix.LowerBound(target, &p);
    note(s, p);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velt;
  const std::string dir = Dir();
  Write(dir + "/f.dbf", data, size);
  Write(dir + "/f.dbt", data, size);
  Write(dir + "/f.ntx", data, size);
  WorkAreas areas;
  areas.set_working_dir(dir);
  areas.set_hooks(ExpressionHooks{.compile_key = [&areas](const std::string&, int n) -> KeyFn {
    WorkArea& a = areas.area(n);
    return [&a] { return a.FieldCount() ? a.Get(0) : Value::Char("x"); };
  }});
  {
    NtxIndex mapped, copied;
    if (mapped.Open(dir + "/f.ntx", true).ok() && copied.Open(dir + "/f.ntx", true).ok()) {
      copied.set_mapped_reads(false);
      if (Lookups(mapped) != Lookups(copied)) std::abort();
    }
  }
  WorkArea& a = areas.area(1);
  if (!a.Use("f.dbf", {.read_only = true}).ok()) {
    // Not a table: try the bytes as an index of a valid one.
    if (!a.Use("g.dbf", {.read_only = true}).ok()) return 0;
    if (a.OpenIndex("f.ntx").ok()) {
      for (Status s = a.GoTop(); s.ok() && !a.Eof(); s = a.Skip(1)) {
      }
      a.Seek(Value::Char("ab"));
      a.GoBottom();
      a.Skip(-1);
    }
    return 0;
  }
  int steps = 0;
  for (Status s = a.GoTop(); s.ok() && !a.Eof() && steps < 200; s = a.Skip(1), ++steps)
    for (int i = 0; i < a.FieldCount(); ++i) {
      a.Get(i);
      a.GetNum(i);
    }
  a.GoBottom();
  a.Skip(-3);
  return 0;
}
