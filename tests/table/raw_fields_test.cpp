// Several fields stored in one PutRawFields call: the fields stored, the
// refusal and where it came, and the record written must be those of PutRaw
// called field by field up to its first refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_test_util.h"

namespace velt::testing {
namespace {

struct Outcome {
  std::size_t done = 0;
  bool ok = true;
  int gen_code = 0;
  std::string description;
  std::vector<std::string> fields;  // the record as read back after Commit
  bool operator==(const Outcome&) const = default;
};

enum class Way { kOneByOne, kTogether };

class RawFieldsTest : public TableTest {
 protected:
  // A fresh copy of a two-record table in the given state, the puts made one
  // way or the other on record 1 (or at the end of file).
  Outcome Run(Way way, const std::vector<WorkArea::RawField>& puts, const OpenOptions& opts,
              bool at_eof, bool lock) {
    const std::string file = way == Way::kOneByOne ? "one.dbf" : "together.dbf";
    MakePeople(file);
    WorkArea& a = A();
    EXPECT_TRUE(a.Use(file).ok());
    AddNumbers(a, {7, 8});
    a.Close();
    EXPECT_TRUE(a.Use(file, opts).ok());
    EXPECT_TRUE(a.Goto(1).ok());
    if (lock) {
      EXPECT_TRUE(a.RLock());
    }
    if (at_eof) {
      EXPECT_TRUE(a.Goto(3).ok());
    }
    Outcome out;
    Status s;
    if (way == Way::kOneByOne) {
      for (; out.done < puts.size(); ++out.done) {
        s = a.PutRaw(puts[out.done].field, puts[out.done].bytes);
        if (!s.ok()) break;
      }
    } else {
      s = a.PutRawFields(puts.data(), puts.size(), &out.done);
    }
    out.ok = s.ok();
    out.gen_code = s.info().gen_code;
    out.description = s.info().description;
    EXPECT_TRUE(a.Commit().ok() || opts.read_only);
    a.Close();
    EXPECT_TRUE(a.Use(file).ok());
    EXPECT_TRUE(a.Goto(1).ok());
    for (int i = 0; i < a.FieldCount(); ++i) out.fields.emplace_back(a.GetRaw(i));
    a.Close();
    return out;
  }
};

TEST_F(RawFieldsTest, StoresAndRefusesAsPutRawFieldByField) {
  struct Case {
    const char* name;
    std::vector<WorkArea::RawField> puts;
    OpenOptions opts;
    bool at_eof = false;
    bool lock = false;
    bool stored_all = false;  // the case is one where every field goes in
  };
  const std::vector<Case> cases = {
      {"every field", {{0, "    42"}, {1, "Ivanov    "}, {2, "   12.50"}, {4, "T"}}, {}, false,
       false, true},
      {"nothing", {}, {}, false, false, true},
      {"a field of the wrong width, then more", {{0, "    42"}, {2, "12.5"}, {1, "Petrov    "}}, {}},
      {"a field that is not there", {{1, "Sidorov   "}, {9, "x"}, {0, "     1"}}, {}},
      {"a negative field number first", {{-1, "x"}, {0, "     1"}}, {}},
      {"at the end of file nothing is stored", {{0, "    42"}, {1, "Ivanov    "}}, {}, true, false,
       true},
      {"at the end of file a missing field still refused", {{0, "    42"}, {7, "x"}}, {}, true},
      {"a read-only table", {{0, "    42"}, {1, "Ivanov    "}}, {.read_only = true}},
      {"a read-only table, a missing field first", {{9, "x"}, {0, "    42"}}, {.read_only = true}},
      {"a shared table, the record not locked", {{0, "    42"}}, {.shared = true}},
      {"a shared table, the record locked", {{0, "    42"}, {2, "    0.01"}}, {.shared = true},
       false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome one = Run(Way::kOneByOne, c.puts, c.opts, c.at_eof, c.lock);
    const Outcome together = Run(Way::kTogether, c.puts, c.opts, c.at_eof, c.lock);
    EXPECT_EQ(together, one);
    EXPECT_EQ(one.ok, c.stored_all);
    EXPECT_EQ(one.done == c.puts.size(), c.stored_all);
  }
}

}  // namespace
}  // namespace velt::testing
