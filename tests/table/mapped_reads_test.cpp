// Lookups and record reads through the files' mappings: the same answers
// and the same errors as reading with pread, pages changed here taken from
// the cache, and a file cut short under a mapping an error, never a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <map>
#include <set>

#include "runtime/table/dbf_file.h"
#include "runtime/table/key_codec.h"
#include "runtime/table/ntx_index.h"
#include "runtime/value/number_rules.h"
#include "table_test_util.h"

namespace velt::testing {
namespace {

using Entry = std::string;

std::string Pad(std::string s) {  // as a C(10) field holds it
  s.resize(10, ' ');
  return s;
}

class MappedIndex : public ::testing::Test {
 protected:
  MappedIndex() : dir_(MakeTempDir()), path_(dir_ + "/t.ntx") {}
  ~MappedIndex() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  Entry Make(const std::string& key, uint32_t rec) const {
    Entry e(static_cast<std::size_t>(info_.entry_size()), ' ');
    e.replace(0, std::min(key.size(), e.size() - 4), key.substr(0, e.size() - 4));
    EncodeRecno(rec, reinterpret_cast<uint8_t*>(&e[static_cast<std::size_t>(info_.key_len)]));
    return e;
  }
  void Build(const std::set<Entry>& entries) {
    NtxBuilder b(path_, info_);
    ASSERT_TRUE(b.Start().ok());
    for (const Entry& e : entries) ASSERT_TRUE(b.Add(U(e)).ok());
    ASSERT_TRUE(b.Finish().ok());
  }
  static const uint8_t* U(const Entry& e) { return reinterpret_cast<const uint8_t*>(e.data()); }
  static std::string At(NtxIndex& ix, NtxIndex::Pos p) {
    std::string e(static_cast<std::size_t>(ix.entry_size()), '\0');
    EXPECT_TRUE(ix.EntryAt(p, reinterpret_cast<uint8_t*>(e.data())).ok());
    return e;
  }
  static std::vector<Entry> Forward(NtxIndex& ix) {
    std::vector<Entry> out;
    NtxIndex::Pos p;
    EXPECT_TRUE(ix.First(&p).ok());
    while (p.valid() && out.size() < 100000) {
      out.push_back(At(ix, p));
      EXPECT_TRUE(ix.Next(&p).ok());
    }
    return out;
  }
  static std::vector<Entry> Backward(NtxIndex& ix) {
    std::vector<Entry> out;
    NtxIndex::Pos p;
    EXPECT_TRUE(ix.Last(&p).ok());
    while (p.valid() && out.size() < 100000) {
      out.push_back(At(ix, p));
      EXPECT_TRUE(ix.Prev(&p).ok());
    }
    return out;
  }
  // LowerBound of every target on `ix` against the model.
  void ExpectBounds(NtxIndex& ix, const std::set<Entry>& model, const std::vector<Entry>& targets,
                    const std::string& what) {
    for (const Entry& t : targets) {
      NtxIndex::Pos p;
      ASSERT_TRUE(ix.LowerBound(U(t), &p).ok()) << what;
      auto want = model.lower_bound(t);
      ASSERT_EQ(p.valid(), want != model.end()) << what << " [" << t << "]";
      if (p.valid()) {
        ASSERT_EQ(At(ix, p), *want) << what << " [" << t << "]";
      }
    }
  }

  std::string dir_, path_;
  NtxInfo info_;
};

// Short keys (compared byte by byte), keys whose first eight bytes are all
// alike (decided after them), and ordinary ones; every key twice with other
// record numbers; empty and one-entry indexes; targets before, between,
// on and after the entries.
TEST_F(MappedIndex, MappedAndCopiedPagesAgreeWithAModel) {
  struct Case {
    const char* what;
    int key_len;
    int keys;
    std::string prefix;
  } cases[] = {
      {"empty", 9, 0, ""},           {"one entry", 9, 1, ""},
      {"short keys", 3, 700, ""},    {"common head", 20, 1500, "PREFIXPREFIX"},
      {"nine digits", 9, 4000, ""},
  };
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    info_.type = KeyType::kChar;
    info_.key_len = c.key_len;
    info_.key_text = "K";
    std::set<Entry> model;
    std::vector<std::string> keys;
    for (int i = 0; i < c.keys; ++i) {
      std::string k = c.prefix + std::to_string(rng() % (c.key_len == 3 ? 999 : 999999999));
      keys.push_back(k);
      model.insert(Make(k, 1 + rng() % 100000));
      model.insert(Make(k, 1 + rng() % 100000));
    }
    Build(model);
    NtxIndex mapped, copied;
    ASSERT_TRUE(mapped.Open(path_, true).ok());
    ASSERT_TRUE(copied.Open(path_, true).ok());
    copied.set_mapped_reads(false);
    EXPECT_TRUE(mapped.mapped_reads()) << c.what;
    EXPECT_FALSE(copied.mapped_reads()) << c.what;
    std::vector<Entry> targets = {Entry(static_cast<std::size_t>(info_.entry_size()), '\0'),
                                  Entry(static_cast<std::size_t>(info_.entry_size()), '\xFF')};
    for (std::size_t i = 0; i < keys.size(); i += 3) {
      targets.push_back(Make(keys[i], 0));
      targets.push_back(Make(keys[i], 0xFFFFFFFFu));
      targets.push_back(Make(keys[i] + "5", 0));  // between two keys
    }
    int k = 0;
    for (const Entry& e : model)
      if (k++ % 5 == 0) targets.push_back(e);  // exactly an entry
    for (NtxIndex* ix : {&mapped, &copied}) {
      const std::string what = std::string(c.what) + (ix == &mapped ? " mapped" : " copied");
      EXPECT_EQ(Forward(*ix), std::vector<Entry>(model.begin(), model.end())) << what;
      EXPECT_EQ(Backward(*ix), std::vector<Entry>(model.rbegin(), model.rend())) << what;
      ExpectBounds(*ix, model, targets, what);
    }
    // Leaves of the mapped index looked into again are searched by their
    // sketch (leaves of 64 entries and more, keys of 8 bytes and more).
    if (c.keys >= 1500) {
      EXPECT_GT(mapped.sketch_hits(), targets.size() / 2) << c.what;
    } else {
      EXPECT_EQ(mapped.sketch_hits(), 0u) << c.what;
    }
    EXPECT_EQ(copied.sketch_hits(), 0u) << c.what;
  }
}

// Entries added here and not yet written are in cached pages, which lookups
// prefer to the mapping; once written, a new reader sees them through its
// own mapping, and this one maps the grown file again.
TEST_F(MappedIndex, ChangedPagesComeFromTheCacheThenFromTheGrownFile) {
  info_.key_len = 12;
  info_.key_text = "K";
  std::set<Entry> model;
  for (int i = 0; i < 3000; i += 2) model.insert(Make(std::to_string(100000 + i), 1));
  Build(model);
  NtxIndex ix;
  ASSERT_TRUE(ix.Open(path_, false).ok());
  ASSERT_TRUE(ix.mapped_reads());
  std::vector<Entry> targets;
  for (int i = 1; i < 6000; i += 2) {  // odd keys between, and past the end (new pages)
    Entry e = Make(std::to_string(100000 + i), 2);
    model.insert(e);
    targets.push_back(e);
    ASSERT_TRUE(ix.Insert(U(e)).ok());
  }
  ExpectBounds(ix, model, targets, "unwritten");
  EXPECT_EQ(Forward(ix), std::vector<Entry>(model.begin(), model.end()));
  ASSERT_TRUE(ix.Flush().ok());
  EXPECT_TRUE(ix.mapped_reads());
  NtxIndex reader;
  ASSERT_TRUE(reader.Open(path_, true).ok());
  ASSERT_TRUE(reader.mapped_reads());
  EXPECT_EQ(Forward(reader), std::vector<Entry>(model.begin(), model.end()));
  ExpectBounds(reader, model, targets, "written");
}

// Another program changes leaves after this one has looked into them (and
// keeps a sketch of each): lookups answer as the pages say now, whether a
// leaf kept its count with other entries in it or lost some.
TEST_F(MappedIndex, LeavesChangedByAnotherWriterAnswerAsTheyAreNow) {
  info_.key_len = 9;
  info_.key_text = "K";
  auto key = [](int i) { return std::to_string(100000000 + i * 1000); };
  std::set<Entry> model;
  for (int i = 0; i < 6000; ++i) model.insert(Make(key(i), 1));
  Build(model);
  std::vector<Entry> targets;
  for (int i = 0; i < 6000; ++i) {
    targets.push_back(Make(key(i), 0));
    targets.push_back(Make(key(i), 0xFFFFFFFFu));
    targets.push_back(Make(std::to_string(100000000 + i * 1000 + 500), 0));  // between two keys
  }
  NtxIndex reader;
  ASSERT_TRUE(reader.Open(path_, true).ok());
  ASSERT_TRUE(reader.mapped_reads());
  ExpectBounds(reader, model, targets, "first");
  ExpectBounds(reader, model, targets, "again");
  const uint64_t sketched = reader.sketch_hits();
  EXPECT_GT(sketched, targets.size() / 2);
  {
    // Each leaf loses its first 40 entries and gets 40 new ones before its
    // last: the same counts, the entries between moved by 40 places.
    std::map<uint32_t, std::vector<Entry>> leaves;
    for (const Entry& e : model) {
      NtxIndex::Pos p;
      ASSERT_TRUE(reader.LowerBound(U(e), &p).ok());
      leaves[p.page].push_back(e);
    }
    NtxIndex writer;
    ASSERT_TRUE(writer.Open(path_, false).ok());
    for (const auto& [page, entries] : leaves) {
      if (entries.size() < 100) continue;
      const int before_last = std::stoi(entries[entries.size() - 2].substr(0, 9));
      for (int j = 0; j < 40; ++j) {
        Entry out = entries[static_cast<std::size_t>(j)];
        Entry in = Make(std::to_string(before_last + 1 + j), 1);
        ASSERT_TRUE(writer.Erase(U(out)).ok());
        ASSERT_TRUE(writer.Insert(U(in)).ok());
        model.erase(out);
        model.insert(in);
        targets.push_back(in);
      }
    }
    ASSERT_TRUE(writer.FlushClean().ok());
  }
  ExpectBounds(reader, model, targets, "same counts");
  {
    // Entries out only: smaller counts, no new pages.
    NtxIndex writer;
    ASSERT_TRUE(writer.Open(path_, false).ok());
    for (int i = 0; i < 6000; i += 5) {
      Entry out = Make(key(i), 1);
      ASSERT_TRUE(writer.Erase(U(out)).ok());
      model.erase(out);
    }
    ASSERT_TRUE(writer.FlushClean().ok());
  }
  ExpectBounds(reader, model, targets, "fewer");
}

// Another program cuts the file short while it is mapped: lookups that
// need the lost pages fail with gen::kCorruption, as reading the file
// would, and once the file is whole again they answer as before.
TEST_F(MappedIndex, FileCutShortUnderTheMappingIsCorruptionNotACrash) {
  info_.key_len = 9;
  info_.key_text = "K";
  std::set<Entry> model;
  for (int i = 0; i < 5000; ++i) model.insert(Make(std::to_string(100000000 + i * 7), 1));
  Build(model);
  const std::string whole = ReadFile(path_);
  NtxIndex mapped, copied;
  ASSERT_TRUE(mapped.Open(path_, true).ok());
  ASSERT_TRUE(copied.Open(path_, true).ok());
  copied.set_mapped_reads(false);
  std::vector<Entry> targets = {Make("100000007", 0), Make("100034993", 0), Make("2", 0)};
  ExpectBounds(mapped, model, targets, "before");
  ASSERT_TRUE(mapped.mapped_reads());
  ASSERT_EQ(::truncate(path_.c_str(), 2 * NtxIndex::kPageSize), 0);
  for (NtxIndex* ix : {&mapped, &copied})
    for (const Entry& t : targets) {
      NtxIndex::Pos p;
      EXPECT_EQ(ix->LowerBound(U(t), &p).info().gen_code, gen::kCorruption);
    }
  EXPECT_FALSE(mapped.mapped_reads());  // given up: the file is read as it is now
  {
    FILE* f = std::fopen(path_.c_str(), "r+b");  // the same file, whole again
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(whole.data(), 1, whole.size(), f), whole.size());
    std::fclose(f);
  }
  ExpectBounds(mapped, model, targets, "whole again");
  ExpectBounds(copied, model, targets, "whole again, copied");
}

// A page whose count does not fit it, met through the mapping, is
// gen::kCorruption like any other damaged page.
TEST_F(MappedIndex, DamagedCountInAMappedPage) {
  info_.key_len = 9;
  info_.key_text = "K";
  std::set<Entry> model;
  for (int i = 0; i < 100; ++i) model.insert(Make(std::to_string(i), 1));
  Build(model);
  std::string b = ReadFile(path_);
  b[NtxIndex::kPageSize + 2] = '\xFF';  // the only leaf: 65535 entries
  b[NtxIndex::kPageSize + 3] = '\xFF';
  WriteFile(path_, b);
  NtxIndex ix;
  ASSERT_TRUE(ix.Open(path_, true).ok());
  ASSERT_TRUE(ix.mapped_reads());
  NtxIndex::Pos p;
  EXPECT_EQ(ix.First(&p).info().gen_code, gen::kCorruption);
  EXPECT_EQ(ix.LowerBound(U(Make("5", 0)), &p).info().gen_code, gen::kCorruption);
}

class MappedRecords : public TableTest {
 protected:
  void SetUp() override {
    MakePeople();
    ASSERT_TRUE(A().Use("people").ok());
    for (int i = 1; i <= 2000; ++i) AddNumbers(A(), {i * 3});
    areas_.CloseAll();
  }
  std::string Record(DbfFile& f, uint32_t r, bool mapped) {
    std::string buf(static_cast<std::size_t>(f.record_length()), '\0');
    Status s = mapped ? f.Read(r, buf.data()) : f.ReadRange(r, 1, buf.data());
    EXPECT_TRUE(s.ok()) << r;
    return buf;
  }
};

// Random reads copy from the mapping: the same bytes as pread, records
// written through another open of the file seen at once, records appended
// past the mapping read too.
TEST_F(MappedRecords, RandomReadsMatchPreadAndSeeOtherWriters) {
  DbfFile f, other;
  ASSERT_TRUE(f.Open(P("people.dbf"), true, false).ok());
  ASSERT_TRUE(other.Open(P("people.dbf"), true, false).ok());
  std::mt19937 rng(5);
  std::vector<uint32_t> order;
  for (uint32_t r = 1; r <= f.count(); r += 2) order.push_back(r);  // never sequential
  std::shuffle(order.begin(), order.end(), rng);
  for (uint32_t r : order) ASSERT_EQ(Record(f, r, true), Record(f, r, false)) << r;
  ASSERT_TRUE(f.records_mapped());
  std::string changed = Record(f, 777, false);
  changed[0] = '*';  // deleted, and a new name
  changed.replace(7, 4, "ZZZZ");
  ASSERT_TRUE(other.Write(777, changed.data()).ok());
  EXPECT_EQ(Record(f, 10, true).substr(0, 1), " ");
  EXPECT_EQ(Record(f, 777, true), changed);
  uint32_t last = 0;
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(other.Append(changed.data(), &last).ok());
  ASSERT_TRUE(f.Refresh().ok());
  ASSERT_EQ(f.count(), last);
  for (uint32_t r : {last, last - 399, last - 200, 5u, last - 100})
    EXPECT_EQ(Record(f, r, true), Record(f, r, false)) << r;
  EXPECT_EQ(Record(f, last - 200, true), changed);
}

// The table file cut short under the mapping: reads of the records lost
// fail as pread fails, those still there read right, and nothing crashes.
TEST_F(MappedRecords, FileCutShortUnderTheMappingIsAReadError) {
  DbfFile f;
  ASSERT_TRUE(f.Open(P("people.dbf"), false, false).ok());
  std::string r5 = Record(f, 5, false);
  ASSERT_EQ(Record(f, 1500, true), Record(f, 1500, false));
  ASSERT_TRUE(f.records_mapped());
  const int64_t cut = f.header().header_length + 10 * static_cast<int64_t>(f.record_length());
  ASSERT_EQ(::truncate(P("people.dbf").c_str(), cut), 0);
  std::string buf(static_cast<std::size_t>(f.record_length()), '\0');
  Status mapped = f.Read(1999, buf.data());
  Status direct = f.ReadRange(1999, 1, buf.data());
  EXPECT_EQ(mapped.info().gen_code, gen::kRead);
  EXPECT_EQ(mapped.info().gen_code, direct.info().gen_code);
  EXPECT_EQ(mapped.info().description, direct.info().description);
  EXPECT_EQ(Record(f, 5, true), r5);
}

// Seeks on a table: records found through the index and read through the
// mapping, after changes, deletions and appends, and past the last key.
TEST_F(MappedRecords, SeeksReadChangedDeletedAndAppendedRecords) {
  ASSERT_TRUE(A().Use("people").ok());
  areas_.set_hooks({[this](const std::string&, int) { return NumberKey(A()); }});
  ASSERT_TRUE(A().CreateIndex("num", "NUMBER", NumberKey(A())).ok());
  ASSERT_TRUE(A().OpenIndex("num").ok());
  std::mt19937 rng(9);
  auto seek = [&](int number) {
    EXPECT_TRUE(A().Seek(Value::Num(number, 6, 0)).ok());
    return A().Found() ? std::string(A().GetRaw(1)) : std::string("-");
  };
  for (int i = 0; i < 300; ++i) {
    int n = 3 * (1 + static_cast<int>(rng() % 2000));
    ASSERT_EQ(seek(n), Pad("N" + std::to_string(n))) << n;
  }
  ASSERT_TRUE(A().Seek(Value::Num(3000, 6, 0)).ok());
  ASSERT_TRUE(A().Put(1, Value::Char("CHANGED")).ok());
  ASSERT_TRUE(A().Delete().ok());
  ASSERT_TRUE(A().Seek(Value::Num(4500, 6, 0)).ok());  // elsewhere, then back
  EXPECT_EQ(seek(3000), Pad("CHANGED"));
  EXPECT_TRUE(A().Deleted());
  AddNumbers(A(), {7000, 7001, 7002});
  for (int n = 0; n < 400; ++n) AddNumbers(A(), {8000 + n});
  EXPECT_EQ(seek(7001), Pad("N7001"));
  EXPECT_EQ(seek(8399), Pad("N8399"));
  EXPECT_EQ(seek(8100), Pad("N8100"));
  EXPECT_EQ(seek(1), "-");
  EXPECT_TRUE(A().Eof());
  EXPECT_EQ(A().GetRaw(1), std::string(10, ' '));
}

}  // namespace
}  // namespace velt::testing
