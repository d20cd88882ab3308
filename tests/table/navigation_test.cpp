// Record pointer, skip semantics, filter, locate/continue, append, delete,
// in record order and in index order.
#include <gtest/gtest.h>

#include "table_test_util.h"

namespace velt::testing {
namespace {

using Navigation = TableTest;

// With no records the pointer stands at record 1, which is RecCount() + 1, so both end flags hold
// at once. The second half expects the same from an index built over nothing.
TEST_F(Navigation, EmptyTableIsAtBothEnds) {
  MakePeople();
  ASSERT_TRUE(A().Use("people").ok());
  EXPECT_TRUE(A().Eof());
  EXPECT_TRUE(A().Bof());
  EXPECT_EQ(A().RecCount(), 0u);
  EXPECT_EQ(A().RecNo(), 1u);
  // Moving in an empty table is not an error: forward, back and zero steps all return ok and stay
  // at end of file.
  for (int64_t n : {1, -1, 0}) {
    ASSERT_TRUE(A().Skip(n).ok());
    EXPECT_TRUE(A().Eof());
  }
  // OpenIndex gets only a file name, so its key function has to come from this hook; CreateIndex
  // is handed one directly.
  areas_.set_hooks({[this](const std::string&, int) -> KeyFn { return NumberKey(A()); }});
  ASSERT_TRUE(A().CreateIndex("num", "NUMBER", NumberKey(A())).ok());
  ASSERT_TRUE(A().OpenIndex("num").ok());
  ASSERT_TRUE(A().GoTop().ok());
  EXPECT_TRUE(A().Eof() && A().Bof());
  ASSERT_TRUE(A().Seek(Value::Num(0, 6, 0)).ok());
  EXPECT_FALSE(A().Found());
}

// Each case runs in record order and in index order (descending numbers make
// the two orders differ).
class Orders : public Navigation, public ::testing::WithParamInterface<bool> {
 protected:
  // The records go in before the index exists, so CreateIndex has to pick up all five from the
  // table.
  void SetUp() override {
    MakePeople();
    ASSERT_TRUE(A().Use("people").ok());
    // Record order 5,4,3,2,1 so that index order is the reverse.
    AddNumbers(A(), {5, 4, 3, 2, 1});
    if (GetParam()) {
      // The key is read from whatever record is current in area n at the moment of the call, so
      // the area must outlive the returned function.
      areas_.set_hooks({[this](const std::string&, int n) -> KeyFn {
        WorkArea& a = areas_.area(n);
        return [&a] { return a.Get(0); };
      }});
      ASSERT_TRUE(A().CreateIndex("num", "NUMBER", NumberKey(A())).ok());
      ASSERT_TRUE(A().OpenIndex("num").ok());
      EXPECT_EQ(A().Order(), 1);
    }
  }
  // Turns an expectation written in record order into the one for the running case: {5, 3, 1}
  // stays as it is without an index and becomes {1, 3, 5} with one.
  std::vector<int> Sorted(std::vector<int> v) {
    if (GetParam()) std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_P(Orders, SkipPastBothEnds) {
  EXPECT_EQ(Walk(A()), Sorted({5, 4, 3, 2, 1}));
  ASSERT_TRUE(A().GoTop().ok());
  int first = static_cast<int>(A().GetNum(0));
  // The two ends differ: stepping back from the top sets Bof but stays on the first record, while
  // stepping past the bottom moves to an empty position after the last.
  ASSERT_TRUE(A().Skip(-1).ok());
  EXPECT_TRUE(A().Bof());
  EXPECT_FALSE(A().Eof());
  EXPECT_EQ(A().GetNum(0), first);
  ASSERT_TRUE(A().GoBottom().ok());
  int last = static_cast<int>(A().GetNum(0));
  ASSERT_TRUE(A().Skip(1).ok());
  EXPECT_TRUE(A().Eof());
  // RecCount() + 1 in both orders, although the last record in index order is record 1.
  EXPECT_EQ(A().RecNo(), 6u);
  // The blank record: every field reads as an empty value.
  EXPECT_EQ(A().Get(0).num(), 0);
  EXPECT_EQ(A().Get(1).str(), std::string(10, ' '));
  EXPECT_TRUE(A().Get(3).date().empty());
  EXPECT_FALSE(A().Get(4).log());
  EXPECT_FALSE(A().Deleted());
  ASSERT_TRUE(A().Skip(1).ok());
  EXPECT_TRUE(A().Eof());
  // The second Skip(1) did not move further out, so a single step back is enough to reach the last
  // record.
  ASSERT_TRUE(A().Skip(-1).ok());
  EXPECT_EQ(A().GetNum(0), last);
  // Large skips stop at the ends.
  ASSERT_TRUE(A().GoTop().ok());
  ASSERT_TRUE(A().Skip(3).ok());
  // Three steps from the top reach position 3 counted from zero: 2 in record order, 4 in index
  // order.
  EXPECT_EQ(A().GetNum(0), Sorted({5, 4, 3, 2, 1})[3]);
  ASSERT_TRUE(A().Skip(-10).ok());
  EXPECT_TRUE(A().Bof());
  EXPECT_EQ(A().GetNum(0), first);
  ASSERT_TRUE(A().Skip(10).ok());
  EXPECT_TRUE(A().Eof());
  std::vector<int> back = Sorted({5, 4, 3, 2, 1});
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(WalkBack(A()), back);
}

TEST_P(Orders, FilterHidesRecordsFromEveryMove) {
  // The condition reads the current record, so a move has to stand on a record before it can test
  // it.
  A().SetFilter([this] { return static_cast<int>(A().GetNum(0)) % 2 == 1; }, "NUMBER%2=1");
  EXPECT_EQ(A().FilterText(), "NUMBER%2=1");
  EXPECT_EQ(Walk(A()), Sorted({5, 3, 1}));
  EXPECT_EQ(WalkBack(A()).size(), 3u);
  ASSERT_TRUE(A().Goto(2).ok());  // goto ignores the filter, as it always did
  EXPECT_EQ(A().GetNum(0), 4);
  // From the hidden 4 the next visible number is 3 in record order and 5 in index order, hence the
  // check on oddness alone.
  ASSERT_TRUE(A().Skip(1).ok());
  EXPECT_EQ(static_cast<int>(A().GetNum(0)) % 2, 1);
  // Nothing passes: top is end of file and beginning of file at once.
  A().SetFilter([] { return false; }, ".F.");
  ASSERT_TRUE(A().GoTop().ok());
  EXPECT_TRUE(A().Eof());
  EXPECT_TRUE(A().Bof());
  ASSERT_TRUE(A().GoBottom().ok());
  EXPECT_TRUE(A().Eof());
  A().ClearFilter();
  EXPECT_FALSE(A().HasFilter());
  EXPECT_EQ(A().FilterText(), "");
  EXPECT_EQ(Walk(A()).size(), 5u);
}

TEST_P(Orders, DeletedRecordsStayVisible) {
  // Number 3 is in record 3 and in the middle of both orders. Delete only marks it; the walk
  // leaves the record and the mark is still there on return.
  ASSERT_TRUE(A().Goto(3).ok());
  ASSERT_TRUE(A().Delete().ok());
  EXPECT_TRUE(A().Deleted());
  EXPECT_EQ(Walk(A()).size(), 5u);
  ASSERT_TRUE(A().Goto(3).ok());
  EXPECT_TRUE(A().Deleted());
  ASSERT_TRUE(A().Recall().ok());
  EXPECT_FALSE(A().Deleted());
}

TEST_P(Orders, LocateAndContinue) {
  auto even = [this] { return static_cast<int>(A().GetNum(0)) % 2 == 0; };
  ASSERT_TRUE(A().Locate(even).ok());
  EXPECT_TRUE(A().Found());
  int a = static_cast<int>(A().GetNum(0));
  // Continue takes no condition: it goes on from the record found, with the one given to Locate.
  ASSERT_TRUE(A().Continue().ok());
  EXPECT_TRUE(A().Found());
  int b = static_cast<int>(A().GetNum(0));
  EXPECT_EQ(std::vector<int>({a, b}), Sorted({4, 2}));
  ASSERT_TRUE(A().Continue().ok());
  EXPECT_FALSE(A().Found());
  EXPECT_TRUE(A().Eof());
  // Locate honours the filter.
  A().SetFilter([this] { return A().GetNum(0) > 3; }, "NUMBER>3");
  // The filter leaves 5 and 4, of which only 4 is even, so the result is the same in both orders
  // and Continue finds nothing.
  ASSERT_TRUE(A().Locate(even).ok());
  EXPECT_EQ(A().GetNum(0), 4);
  ASSERT_TRUE(A().Continue().ok());
  EXPECT_FALSE(A().Found());
}

TEST_P(Orders, AppendedRecordTakesItsPlace) {
  ASSERT_TRUE(A().AppendBlank().ok());
  EXPECT_EQ(A().RecNo(), 6u);
  EXPECT_FALSE(A().Eof());
  EXPECT_EQ(A().GetNum(0), 0);
  ASSERT_TRUE(A().Put(0, Value::Num(3, 6, 0)).ok());  // a duplicate key
  EXPECT_EQ(A().RecCount(), 6u);
  std::vector<int> order;
  std::vector<uint32_t> recs;
  // Leaving the new record writes it and enters it in the index, under key 3 and not the blank
  // record's 0.
  ASSERT_TRUE(A().GoTop().ok());
  while (!A().Eof()) {
    order.push_back(static_cast<int>(A().GetNum(0)));
    recs.push_back(A().RecNo());
    ASSERT_TRUE(A().Skip(1).ok());
  }
  EXPECT_EQ(order, Sorted({5, 4, 3, 2, 1, 3}));
  if (GetParam()) {
    // Record r holds 6 - r, so key 3 belongs to records 3 and 6.
    EXPECT_EQ(recs, (std::vector<uint32_t>{5, 4, 3, 6, 2, 1}));  // ties in record order
  }
}

INSTANTIATE_TEST_SUITE_P(RecordAndIndexOrder, Orders, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Indexed" : "Natural"; });

TEST_F(Navigation, AreasAndAliases) {
  MakePeople();
  ASSERT_TRUE(areas_.area(3).Use("people", {.shared = true}).ok());
  EXPECT_EQ(areas_.area(3).alias(), "PEOPLE");
  // Find accepts an area's letter as well as its alias, in either case; J gives area 10 even with
  // no table open there.
  EXPECT_EQ(areas_.Find("c"), &areas_.area(3));
  EXPECT_EQ(areas_.Find("People"), &areas_.area(3));
  EXPECT_EQ(areas_.Find("J"), &areas_.area(10));
  EXPECT_EQ(areas_.Find("NOPE"), nullptr);
  areas_.Select(3);
  EXPECT_EQ(areas_.current().number(), 3);
  EXPECT_EQ(areas_.current().letter(), 'C');
  ASSERT_TRUE(areas_.area(4).Use("people", {.shared = true, .alias = "other"}).ok());
  EXPECT_EQ(areas_.Find("OTHER"), &areas_.area(4));
  // Blanks around the name and its case are ignored, and fields count from 0.
  EXPECT_EQ(areas_.area(3).FieldIndex(" name "), 1);
  EXPECT_EQ(areas_.area(3).FieldIndex("none"), -1);
  areas_.CloseAll();
  EXPECT_FALSE(areas_.area(3).used());
  Status s = areas_.area(3).GoTop();
  EXPECT_EQ(s.info().gen_code, gen::kNoTable);
}

TEST_F(Navigation, NamesResolveCaseInsensitivelyThroughTheSearchPath) {
  std::string period = dir_ + "/1996.05";
  ASSERT_EQ(mkdir(period.c_str(), 0777), 0);
  ASSERT_TRUE(areas_.Create(period + "/Balans.Dic", {{"D1", FieldType::kNumeric, 4, 0}}).ok());
  // The file lies in a subdirectory that is not yet on the search path, so the name alone does not
  // reach it.
  EXPECT_FALSE(A().Use("BALANS.DIC").ok());
  areas_.set_search_path({period});
  ASSERT_TRUE(A().Use("BALANS.DIC").ok());
  // The path keeps the spelling found on disk, while the alias is upper case without the
  // extension.
  EXPECT_EQ(A().path(), period + "/Balans.Dic");
  EXPECT_EQ(A().alias(), "BALANS");
  // The working directory comes first.
  MakePeople("balans.dic");
  ASSERT_TRUE(A().Use("balans.dic").ok());
  EXPECT_EQ(A().path(), P("balans.dic"));
  // A missing file: open error with retry allowed, area left empty.
  Status s = A().Use("missing");
  EXPECT_EQ(s.info().gen_code, gen::kOpen);
  EXPECT_EQ(s.info().os_code, 2);
  EXPECT_TRUE(s.info().can_retry);
  // The area held balans.dic before this call, so a failed Use still gives up the earlier table.
  EXPECT_FALSE(A().used());
  EXPECT_FALSE(areas_.net_err());
}

}  // namespace
}  // namespace velt::testing
