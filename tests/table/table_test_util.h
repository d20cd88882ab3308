// Shared fixture of the table tests: a fresh directory per test and a set of
// work areas whose working directory it is.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/table/work_areas.h"

namespace velt::testing {

inline std::string MakeTempDir() {
  std::string t =
      (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/velt_table_XXXXXX");
  std::vector<char> buf(t.begin(), t.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  return buf.data();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class TableTest : public ::testing::Test {
 protected:
  TableTest() : dir_(MakeTempDir()) { areas_.set_working_dir(dir_); }
  ~TableTest() override {
    areas_.CloseAll();
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  WorkArea& A() { return areas_.area(1); }

  // NUMBER N(6), NAME C(10), SUM N(8,2), WHEN D, OK L.
  void MakePeople(const std::string& file = "people.dbf") {
    ASSERT_TRUE(areas_
                    .Create(file, {{"NUMBER", FieldType::kNumeric, 6, 0},
                                   {"NAME", FieldType::kChar, 10, 0},
                                   {"SUM", FieldType::kNumeric, 8, 2},
                                   {"WHEN", FieldType::kDate, 8, 0},
                                   {"OK", FieldType::kLogical, 1, 0}})
                    .ok());
  }
  // Appends records with the given NUMBER values (NAME "N<number>").
  void AddNumbers(WorkArea& a, const std::vector<int>& numbers) {
    for (int n : numbers) {
      ASSERT_TRUE(a.AppendBlank().ok());
      ASSERT_TRUE(a.Put(0, Value::Num(n, 6, 0)).ok());
      ASSERT_TRUE(a.Put(1, Value::Char("N" + std::to_string(n))).ok());
    }
  }
  // NUMBER values of the records in navigation order from the top.
  std::vector<int> Walk(WorkArea& a) {
    std::vector<int> out;
    EXPECT_TRUE(a.GoTop().ok());
    while (!a.Eof()) {
      out.push_back(static_cast<int>(a.GetNum(0)));
      EXPECT_TRUE(a.Skip(1).ok());
      if (out.size() > 100000) break;
    }
    return out;
  }
  std::vector<int> WalkBack(WorkArea& a) {
    std::vector<int> out;
    EXPECT_TRUE(a.GoBottom().ok());
    while (!a.Bof() && !a.Eof()) {
      out.push_back(static_cast<int>(a.GetNum(0)));
      EXPECT_TRUE(a.Skip(-1).ok());
      if (out.size() > 100000) break;
    }
    return out;
  }
  KeyFn NumberKey(WorkArea& a) {
    return [&a] { return a.Get(0); };
  }
  KeyFn NameKey(WorkArea& a) {
    return [&a] { return a.Get(1); };
  }

  std::string dir_;
  WorkAreas areas_;
};

}  // namespace velt::testing
