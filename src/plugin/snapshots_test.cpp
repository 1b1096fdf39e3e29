#include "plugin/snapshots.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "plugin/game_fixture_test.h"

namespace skylark::plugin {
namespace {

using testing::monster;
using testing::tableGame;

class PackMemo : public ::testing::Test {
 protected:
  void SetUp() override {
    game.entities = {monster(1, 0, 0, 10), monster(2, 50, 0, 60)};
    game.entitiesOK = true;
    opt.State = &game;
    refresh();
  }
  void refresh() {
    snaps.refresh(opt, [] {});
  }

  base::FakeClock clock;
  tableGame game;
  Options opt;
  snapshots snaps{clock};
};

// A list served from the memo is the very list stored; a computed one is new.
TEST_F(PackMemo, RemembersTheFirstSixteenRadiiOfASnapshot) {
  PackList first[packMemoCap];
  for (std::size_t i = 0; i < packMemoCap; ++i) {
    auto [list, ok] = snaps.packs(10.0 * (i + 1));
    EXPECT_TRUE(ok);
    first[i] = list;
  }
  // The seventeenth radius is computed, and computed again when asked again.
  auto [a, okA] = snaps.packs(1000);
  auto [b, okB] = snaps.packs(1000);
  EXPECT_NE(a, b);
  ASSERT_EQ(a->size(), 1u);
  ASSERT_EQ(b->size(), 1u);
  EXPECT_EQ((*a)[0].Members, (*b)[0].Members);
  // Every stored radius is served from the memo, the first included.
  for (std::size_t i = 0; i < packMemoCap; ++i) {
    EXPECT_EQ(snaps.packs(10.0 * (i + 1)).first, first[i]) << i;
  }
  EXPECT_EQ(first[4]->size(), 1u);  // radius 50 joins the two
  EXPECT_EQ(first[3]->size(), 2u);

  // The next refresh empties the memo: the same radius is computed against the new rows.
  game.entities[1].X = 500;
  refresh();
  PackList again = snaps.packs(50).first;
  EXPECT_NE(again, first[4]);
  EXPECT_EQ(again->size(), 2u);
  EXPECT_EQ(snaps.packs(50).first, again);
}

// The key is the exact radius passed.
TEST_F(PackMemo, RadiiAreExactValues) {
  PackList one = snaps.packs(50).first;
  EXPECT_NE(snaps.packs(50.000000000001).first, one);
  EXPECT_EQ(snaps.packs(50).first, one);
}

TEST_F(PackMemo, AnswersWithTheSnapshotsFlag) {
  EXPECT_TRUE(snaps.packs(50).second);
  game.entitiesOK = false;
  refresh();
  auto [list, ok] = snaps.packs(50);
  EXPECT_FALSE(ok);
  EXPECT_EQ(list->size(), 1u);  // the rows the source served are still clustered
}

TEST_F(PackMemo, BeforeTheFirstRefreshThereIsNothing) {
  snapshots fresh(clock);
  auto [list, ok] = fresh.packs(300);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(list->empty());
}

}  // namespace
}  // namespace skylark::plugin
