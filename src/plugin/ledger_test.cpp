#include "plugin/ledger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>

namespace skylark::plugin {
namespace {

using namespace std::chrono_literals;

TEST(SyntheticLedger, RemembersWhatWasProducedForItsWindow) {
  base::FakeClock clock;
  SyntheticLedger ledger(clock);
  EXPECT_FALSE(ledger.RecentKey("w"));
  ledger.NoteKey("w");
  ledger.NoteButton("left");
  ledger.NotePointer(100, 200);
  EXPECT_TRUE(ledger.RecentKey("w"));
  EXPECT_FALSE(ledger.RecentKey("W"));  // names are exact
  EXPECT_TRUE(ledger.RecentButton("left"));
  EXPECT_TRUE(ledger.SyntheticPointer(108, 192));   // within the radius
  EXPECT_FALSE(ledger.SyntheticPointer(109, 200));  // one pixel beyond it
  clock.Advance(150ms);
  EXPECT_TRUE(ledger.RecentKey("w"));  // the window's end is included
  clock.Advance(1ms);
  EXPECT_FALSE(ledger.RecentKey("w"));
  EXPECT_FALSE(ledger.RecentButton("left"));
  EXPECT_FALSE(ledger.SyntheticPointer(100, 200));
  // Extreme positions cannot overflow the distance.
  ledger.NotePointer(INT_MIN, INT_MIN);
  EXPECT_FALSE(ledger.SyntheticPointer(INT_MAX, INT_MAX));
}

}  // namespace
}  // namespace skylark::plugin
