#include "plugin/snapshots.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "plugin/game_fixture_test.h"
#include "plugin/host_fixture_test.h"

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

// Each refresh builds the snapshot into the one the refresh before replaced, unless a reader
// still holds it: a held snapshot never changes, and a reused one carries nothing over.
TEST(Snapshots, ReuseNeverTouchesAHeldSnapshotAndCarriesNothingOver) {
  base::FakeClock clock;
  snapshots snaps(clock);
  int pass = 0;
  Options opt;
  opt.MapShown = [&] { return pass % 2 == 1; };
  opt.Landmarks = [&](float, float, bool) {
    const bool some = pass == 1 || pass == 3;
    std::vector<game::Entity> rows(some ? 3 : 0);
    return std::pair(rows, some);
  };
  opt.Routes = [&] {
    Options::RoutesAnswer r;
    if (pass == 1 || pass == 3) r.note = "waiting for entities";
    return r;
  };
  auto refresh = [&] {
    ++pass;
    snaps.refresh(opt, [] {});
  };

  refresh();  // pass 1 (and 3): map open, three landmarks, a note
  std::shared_ptr<const game::Snapshot> held = snaps.current();
  ASSERT_TRUE(held->MapOpen);
  refresh();  // pass 2: the held one cannot be reused
  refresh();  // pass 3: nor can it now
  EXPECT_TRUE(held->MapOpen);
  EXPECT_EQ(held->Landmarks.size(), 3u);
  EXPECT_EQ(held->RoutesNote, "waiting for entities");
  EXPECT_EQ(snaps.current()->Landmarks.size(), 3u);

  const game::Snapshot* third = snaps.current().get();
  refresh();  // pass 4 builds into pass 2's snapshot
  refresh();  // pass 5 builds into pass 3's, and leaves none of its rows or its note
  std::shared_ptr<const game::Snapshot> fifth = snaps.current();
  EXPECT_EQ(fifth.get(), third);
  EXPECT_TRUE(fifth->MapOpen);
  EXPECT_FALSE(fifth->LandmarksOK);
  EXPECT_TRUE(fifth->Landmarks.empty());
  EXPECT_TRUE(fifth->RoutesNote.empty());
  fifth.reset();

  held.reset();
  refresh();  // pass 6 builds into pass 4's
  refresh();  // pass 7 into pass 5's
  EXPECT_EQ(snaps.current().get(), third);
}

// A flag set only on the pass that sees it happen must not outlive that pass in a reused
// snapshot: the area change of pass 2 is gone when pass 4 builds into pass 2's snapshot.
TEST(Snapshots, AReusedSnapshotForgetsTheAreaChange) {
  base::FakeClock clock;
  snapshots snaps(clock);
  testing::scriptedGame game;
  Options opt;
  opt.State = &game;
  std::vector<bool> changed;
  std::vector<const game::Snapshot*> built;
  for (std::uint64_t area : {7, 9, 9, 9}) {
    game.area = area;
    snaps.refresh(opt, [] {});
    changed.push_back(snaps.current()->AreaChanged);
    built.push_back(snaps.current().get());
  }
  EXPECT_EQ(changed, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(built[3], built[1]);  // pass 4 was built into pass 2's snapshot
}

}  // namespace
}  // namespace skylark::plugin
