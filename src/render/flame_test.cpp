/*
 * Checks the flame graph built from folded stacks. FlameOf turns a map of semicolon-joined frame
 * paths and their sample counts into boxes, FlameRectOf and FlameHeight place those boxes in
 * pixels, and FlameColour picks a colour per label. Starts and widths in the expectations are
 * counted in samples, not pixels.
 */
#include "render/flame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace skylark::render {
namespace {

using boxes = std::vector<std::tuple<std::string, int, std::int64_t, std::int64_t>>;

// Flattens the boxes into sorted tuples, so the comparison ignores the order in which FlameOf
// emits them.
boxes of(const Flame& f) {
  boxes out;
  for (const FlameBox& b : f.Boxes) out.emplace_back(b.Label, b.Depth, b.Start, b.Count);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FlameOf, OneBoxPerFrameAsWideAsItsSamples) {
  // First case traced: a has 1+3+1 = 5 samples and its own sample comes first, so b starts at 1, c
  // at 1+3 = 4, and d follows a at 5. In the second case a comes before a b, although the key a
  // b;y sorts before a;z.
  const struct {
    const char* name;
    std::map<std::string, std::int64_t> folded;
    boxes want;  // (label, depth, start, count), sorted
    int rows;
  } cases[] = {
      {"callees stand on their caller, in name order",
       {{"a;c", 1}, {"a;b", 3}, {"a", 1}, {"d;e", 5}},
       {{"a", 0, 0, 5}, {"b", 1, 1, 3}, {"c", 1, 4, 1}, {"d", 0, 5, 5}, {"e", 1, 5, 5}},
       2},
      // A frame that begins a longer frame's text is another frame, sorted first.
      {"frames compare whole", {{"a b;y", 1}, {"a;z", 1}}, {{"a", 0, 0, 1}, {"a b", 0, 1, 1},
                                                              {"y", 1, 1, 1}, {"z", 1, 0, 1}}, 2},
      {"a recursion is a box per level", {{"f;f;f", 2}}, {{"f", 0, 0, 2}, {"f", 1, 0, 2},
                                                           {"f", 2, 0, 2}}, 3},
      {"no samples, no boxes", {{"a", 0}, {"b", -3}}, {}, 0},
      {"empty frames are skipped", {{";a;;b;", 2}}, {{"a", 0, 0, 2}, {"b", 1, 0, 2}}, 2},
  };
  for (const auto& c : cases) {
    const Flame f = FlameOf(c.folded, "t");
    EXPECT_EQ(of(f), c.want) << c.name;
    EXPECT_EQ(f.Rows, c.rows) << c.name;
    EXPECT_EQ(f.Title, "t");
  }
}

// A box narrower than a pixel is left out, and so is all that stands on it.
TEST(FlameOf, LeavesOutBoxesNarrowerThanAPixel) {
  // Of 10000 samples, the single one under rare is expected to be too narrow to draw, so rare and
  // deeper are both left out while Total still counts it.
  const Flame f = FlameOf({{"main;hot", 9999}, {"main;rare;deeper", 1}}, "");
  EXPECT_EQ(f.Total, 10000);
  EXPECT_EQ(of(f), (boxes{{"hot", 1, 0, 9999}, {"main", 0, 0, 10000}}));
}

TEST(FlameRectOf, PlacesBoxesByTheirSamples) {
  const Flame f = FlameOf({{"a;b", 3}, {"a", 1}, {"c", 6}}, "");
  ASSERT_EQ(f.Rows, 2);
  // There are 3+1+6 = 10 samples in all, so each sample gets a tenth of the width between the
  // margins.
  const double perSample = double(flameWidth - 2 * flameMargin) / 10;
  for (const FlameBox& b : f.Boxes) {
    const FlameRect r = FlameRectOf(f, b);
    EXPECT_NEAR(r.X, flameMargin + b.Start * perSample, 1) << b.Label;
    // A blank pixel to the next box.
    EXPECT_NEAR(r.W, b.Count * perSample - 1, 1) << b.Label;
    // Depth 0 takes the lower of the two rows, so callees are drawn above their callers.
    EXPECT_EQ(r.Y, flameTop + (b.Depth == 0 ? flameRowHeight : 0)) << b.Label;
    EXPECT_EQ(r.H, flameRowHeight - 1);
    EXPECT_LE(r.X + r.W, flameWidth - flameMargin);
  }
  EXPECT_EQ(FlameHeight(f), flameTop + 2 * flameRowHeight + flameMargin);
}

TEST(FlameColour, TheSameFrameAlwaysAndTheHostsFramesCool) {
  EXPECT_EQ(FlameColour("hot (x.lua:3)"), FlameColour("hot (x.lua:3)"));
  EXPECT_NE(FlameColour("hot (x.lua:3)"), FlameColour("cold (x.lua:9)"));
  // In each colour the top byte is red and the second lowest byte is blue.
  for (const char* host : {"[draw.line]", "[pcall]", "[entities.packs]"}) {
    const std::uint32_t c = FlameColour(host);
    EXPECT_GT((c >> 8) & 0xFF, c >> 24) << host;  // more blue than red
  }
  for (const char* lua : {"hot (x.lua:3)", "on_tick (x.lua:12)", "? (x.lua:4)"}) {
    const std::uint32_t c = FlameColour(lua);
    EXPECT_GT(c >> 24, (c >> 8) & 0xFF) << lua;  // more red than blue
  }
}

}  // namespace
}  // namespace skylark::render
