// Del in the journal: the marked assets, or the current one, go with their
// postings, and nothing else does.
#include <gtest/gtest.h>

#include "journal_fixture.h"
#include "runtime/console/key_codes.h"

namespace velt::testing {
namespace {

using key::kDel;
using key::kDown;
using key::kEsc;

constexpr int kSpace = ' ';

TEST(DeletionTest, WithoutMarksTheCurrentAssetGoesWithAllItsPostings) {
  JournalFixture f;
  f.WriteAssets({{1, "Здание"}, {2, "Станок"}, {3, "Склад"}});
  f.WritePostings({{1, 20, 2, 100}, {2, 20, 2, 200}, {2, 25, 2, 50}, {3, 23, 2, 30}});
  f.Start();
  f.RunJournal(Seq({{kDown, kDel}, Keys("Д")}));
  EXPECT_EQ(f.Assets(), (std::vector<Row>{{1, "Здание", false}, {3, "Склад", false}}));
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{{1, 20, 2, 100}, {3, 23, 2, 30}}));
  EXPECT_EQ(f.Mark(), 0);
  EXPECT_TRUE(f.errors.empty());
}

// Asset numbers repeat, a mark is left on disk by an interrupted run on an
// asset the selection hides, and a posting carries a stale deleted mark.
TEST(DeletionTest, WithMarksExactlyTheMarkedAssetsAndTheirOwnPostingsGo) {
  JournalFixture f;
  f.WriteAssets({
      {1, "Здание"},                                                     // marked by Space
      {2, "Станок"},                                                     // stays
      {2, "Станок-дубль"},                                               // marked, shares number 2
      {3, "Склад", 0, 0, "", /*in_service=*/false, 0, /*marked=*/true},  // hidden, old mark
      {4, "Автомобиль"},                                                 // current, not marked
      {5, "Ограждение"},
  });
  f.WritePostings({{1, 20, 2, 100},
                   {2, 20, 2, 200},
                   {3, 23, 2, 30},
                   {4, 20, 2, 40},
                   {4, 25, 2, 41, /*marked=*/true},
                   {5, 26, 2, 50}});
  f.SetConfig("L_FILTER", Value::Char("(IN_SERVICE)"));
  f.Start();
  // Visible rows: Здание, Станок, Станок-дубль, Автомобиль, Ограждение.
  f.RunJournal(Seq({{kSpace, kDown, kDown, kSpace, kDown, kDel}, Keys("Д")}));

  EXPECT_EQ(
      f.Assets(),
      (std::vector<Row>{{2, "Станок", false}, {4, "Автомобиль", false}, {5, "Ограждение", false}}));
  // Number 2 still belongs to an asset, so its posting stays; the hidden
  // asset's posting goes with it; the stale mark does not take a posting away.
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{
                              {2, 20, 2, 200}, {4, 20, 2, 40}, {4, 25, 2, 41}, {5, 26, 2, 50}}));
  EXPECT_EQ(f.Mark(), 0);
  EXPECT_TRUE(f.errors.empty());
}

TEST(DeletionTest, DeclinedChangesNothing) {
  JournalFixture f;
  f.WriteAssets({{1, "Здание"}, {2, "Станок"}});
  f.WritePostings({{1, 20, 2, 100}});
  f.Start();
  f.RunJournal({kSpace, kDel, kEsc});
  f.ctx().vars().Assign("PRGEXIT", Value::Bool(true));
  f.RunJournal(Seq({{kDel}, Keys("Н")}));
  EXPECT_EQ(f.Assets(), (std::vector<Row>{{1, "Здание", true}, {2, "Станок", false}}));
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{{1, 20, 2, 100}}));
  EXPECT_EQ(f.Mark(), 1);
}

}  // namespace
}  // namespace velt::testing
