#include "plugin/snapshots.h"

#include <gtest/gtest.h>

#include "plugin/host_fixture_test.h"

namespace skylark::plugin {
namespace {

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
