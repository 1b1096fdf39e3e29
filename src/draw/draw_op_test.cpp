#include "draw/draw_op.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace skylark::draw {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Every field of an op as text, to compare two ops whole.
std::string describeFields(const DrawOp& op) {
  std::string s = std::to_string(static_cast<int>(op.Kind)) + " " +
                  std::to_string(static_cast<int>(op.Space));
  for (double v : {op.X, op.Y, op.X2, op.Y2, op.Z, op.Z2, op.W, op.H, op.R, op.Thick, op.Round,
                   op.Size, op.Pad, op.Dash}) {
    s += " " + std::to_string(v);
  }
  s += " " + std::to_string(op.Colour) + " " + std::to_string(op.Plate) + " " + op.Text + "|" +
       op.Corner + "|" + op.Align + "|";
  for (double p : op.Pts) s += std::to_string(p) + ",";
  return s;
}

DrawOp lineOp() {
  DrawOp op;
  op.Kind = Kind::Line;
  op.X2 = 100;
  op.Y2 = 50;
  op.Thick = 2;
  op.Colour = 0xFF3B30FF;
  return op;
}

DrawOp polyOp(std::size_t numbers) {
  DrawOp op;
  op.Kind = Kind::Poly;
  op.Thick = 1;
  for (std::size_t i = 0; i < numbers; ++i) op.Pts.push_back(static_cast<double>(i));
  return op;
}

// Ops that Clean refuses: every checked field that is not finite, and every polygon whose
// number list is odd, too short or too long.
TEST(DrawOpClean, RefusesUnusableValues) {
  struct Case {
    const char* name;
    std::function<void(DrawOp&)> spoil;
  };
  const Case cases[] = {
      {"X NaN", [](DrawOp& o) { o.X = nan; }},
      {"Y +inf", [](DrawOp& o) { o.Y = inf; }},
      {"X2 -inf", [](DrawOp& o) { o.X2 = -inf; }},
      {"Y2 NaN", [](DrawOp& o) { o.Y2 = nan; }},
      {"Z NaN", [](DrawOp& o) { o.Z = nan; }},
      {"Z2 inf", [](DrawOp& o) { o.Z2 = inf; }},
      {"W NaN", [](DrawOp& o) { o.W = nan; }},
      {"H -inf", [](DrawOp& o) { o.H = -inf; }},
      {"R NaN", [](DrawOp& o) { o.R = nan; }},
      {"Thick inf", [](DrawOp& o) { o.Thick = inf; }},
      {"Round NaN", [](DrawOp& o) { o.Round = nan; }},
      {"Size -inf", [](DrawOp& o) { o.Size = -inf; }},
      {"Pad NaN", [](DrawOp& o) { o.Pad = nan; }},
      {"Dash inf", [](DrawOp& o) { o.Dash = inf; }},
      {"poly of 3 numbers", [](DrawOp& o) { o = polyOp(3); }},
      {"poly of 5 numbers", [](DrawOp& o) { o = polyOp(5); }},
      {"poly of 1026 numbers", [](DrawOp& o) { o = polyOp(1026); }},
      {"poly of 1 point", [](DrawOp& o) { o = polyOp(2); }},
      {"poly without points", [](DrawOp& o) { o = polyOp(0); }},
      {"filled poly without points", [](DrawOp& o) { o = polyOp(0); o.Kind = Kind::PolyFilled; }},
      {"poly point NaN", [](DrawOp& o) { o = polyOp(6); o.Pts[5] = nan; }},
      // A point list on any kind is checked like a polygon's.
      {"line with 3 numbers", [](DrawOp& o) { o.Pts = {1, 2, 3}; }},
  };
  for (const Case& c : cases) {
    DrawOp op = lineOp();
    c.spoil(op);
    EXPECT_FALSE(op.Clean()) << c.name;
  }
}

// Ops that Clean keeps, and what it makes of their values.
TEST(DrawOpClean, ClampsUsableValues) {
  struct Case {
    const char* name;
    std::function<void(DrawOp&)> set;
    std::function<void(const DrawOp&)> check;
  };
  const Case cases[] = {
      {"X 1e9", [](DrawOp& o) { o.X = 1e9; }, [](const DrawOp& o) { EXPECT_EQ(o.X, 100000); }},
      {"Y -1e9", [](DrawOp& o) { o.Y = -1e9; }, [](const DrawOp& o) { EXPECT_EQ(o.Y, -100000); }},
      {"every coordinate 1e9",
       [](DrawOp& o) { o.X = o.Y = o.X2 = o.Y2 = o.Z = o.Z2 = o.W = o.H = 1e9; },
       [](const DrawOp& o) {
         for (double v : {o.X, o.Y, o.X2, o.Y2, o.Z, o.Z2, o.W, o.H}) EXPECT_EQ(v, 100000);
       }},
      {"R 1e9", [](DrawOp& o) { o.R = 1e9; }, [](const DrawOp& o) { EXPECT_EQ(o.R, 20000); }},
      {"R -5", [](DrawOp& o) { o.R = -5; }, [](const DrawOp& o) { EXPECT_EQ(o.R, 0); }},
      {"Thick 500", [](DrawOp& o) { o.Thick = 500; },
       [](const DrawOp& o) { EXPECT_EQ(o.Thick, 100); }},
      {"Thick -1", [](DrawOp& o) { o.Thick = -1; },
       [](const DrawOp& o) { EXPECT_EQ(o.Thick, 0); }},
      {"Round -1e9", [](DrawOp& o) { o.Round = -1e9; },
       [](const DrawOp& o) { EXPECT_EQ(o.Round, -100000); }},
      {"Size 1000", [](DrawOp& o) { o.Size = 1000; },
       [](const DrawOp& o) { EXPECT_EQ(o.Size, 512); }},
      {"Size -1000", [](DrawOp& o) { o.Size = -1000; },
       [](const DrawOp& o) { EXPECT_EQ(o.Size, -512); }},
      {"Pad -7", [](DrawOp& o) { o.Pad = -7; }, [](const DrawOp& o) { EXPECT_EQ(o.Pad, -1); }},
      {"Pad -0.25", [](DrawOp& o) { o.Pad = -0.25; },
       [](const DrawOp& o) { EXPECT_EQ(o.Pad, -1); }},
      {"Pad -1e9", [](DrawOp& o) { o.Pad = -1e9; },
       [](const DrawOp& o) { EXPECT_EQ(o.Pad, -1); }},
      {"Pad 0 stays", [](DrawOp& o) { o.Pad = 0; }, [](const DrawOp& o) { EXPECT_EQ(o.Pad, 0); }},
      {"Pad 5000", [](DrawOp& o) { o.Pad = 5000; },
       [](const DrawOp& o) { EXPECT_EQ(o.Pad, 2000); }},
      {"Dash -3", [](DrawOp& o) { o.Dash = -3; }, [](const DrawOp& o) { EXPECT_EQ(o.Dash, 0); }},
      {"Dash 5000", [](DrawOp& o) { o.Dash = 5000; },
       [](const DrawOp& o) { EXPECT_EQ(o.Dash, 1000); }},
      {"300-byte text", [](DrawOp& o) { o.Text = std::string(255, 'a') + std::string(45, 'b'); },
       [](const DrawOp& o) { EXPECT_EQ(o.Text, std::string(255, 'a') + "b"); }},
      {"text cut inside a character",
       [](DrawOp& o) { o.Text = std::string(255, 'a') + "\xC3\xA9"; },
       [](const DrawOp& o) { EXPECT_EQ(o.Text, std::string(255, 'a') + "\xC3"); }},
      {"256-byte text", [](DrawOp& o) { o.Text = std::string(256, 'c'); },
       [](const DrawOp& o) { EXPECT_EQ(o.Text, std::string(256, 'c')); }},
      {"16-byte align", [](DrawOp& o) { o.Align = std::string(16, 'x'); },
       [](const DrawOp& o) { EXPECT_EQ(o.Align, std::string(16, 'x')); }},
      {"17-byte align", [](DrawOp& o) { o.Align = std::string(17, 'x'); },
       [](const DrawOp& o) { EXPECT_EQ(o.Align, ""); }},
      {"poly of 4 numbers", [](DrawOp& o) { o = polyOp(4); },
       [](const DrawOp& o) { EXPECT_EQ(o.Pts.size(), 4u); }},
      {"poly of 1024 numbers", [](DrawOp& o) { o = polyOp(1024); },
       [](const DrawOp& o) { EXPECT_EQ(o.Pts.size(), 1024u); }},
      {"poly points clamped", [](DrawOp& o) { o = polyOp(4); o.Pts[1] = 1e9; o.Pts[2] = -1e9; },
       [](const DrawOp& o) {
         EXPECT_EQ(o.Pts, (std::vector<double>{0, 100000, -100000, 3}));
       }},
      {"colour, plate, corner, kind and space unchecked",
       [](DrawOp& o) {
         o.Kind = static_cast<Kind>(200);
         o.Space = static_cast<Space>(9);
         o.Plate = 0xDEADBEEF;
         o.Corner = std::string(300, 'k');
       },
       [](const DrawOp& o) {
         EXPECT_EQ(static_cast<int>(o.Kind), 200);
         EXPECT_EQ(static_cast<int>(o.Space), 9);
         EXPECT_EQ(o.Plate, 0xDEADBEEFu);
         EXPECT_EQ(o.Corner.size(), 300u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawOp op = lineOp();
    c.set(op);
    ASSERT_TRUE(op.Clean());
    c.check(op);
  }
}

TEST(DrawOpClean, InRangeValuesAreUntouched) {
  DrawOp op = lineOp();
  op.X = -99999.5;
  op.Y = 0.25;
  op.R = 19999;
  op.Thick = 0.5;
  op.Size = 18;
  op.Pad = 12;
  op.Dash = 4;
  ASSERT_TRUE(op.Clean());
  EXPECT_EQ(op.X, -99999.5);
  EXPECT_EQ(op.Y, 0.25);
  EXPECT_EQ(op.R, 19999);
  EXPECT_EQ(op.Thick, 0.5);
  EXPECT_EQ(op.Size, 18);
  EXPECT_EQ(op.Pad, 12);
  EXPECT_EQ(op.Dash, 4);
}

// An op whose other fields are zero is cleaned by CleanFields exactly as by Clean: the same
// verdict and the same op after, for hostile and ordinary values in every field it names.
template <std::uint32_t Fields>
void expectCleanFieldsAsClean(Kind kind) {
  const double values[] = {0, -0.0, 1.5, -5, 1e9, -1e9, 3000, -3000, nan, inf, -inf};
  for (double v : values) {
    for (int which = 0; which < 20; ++which) {
      if ((Fields & (1u << which)) == 0) continue;
      DrawOp op;
      zeroOthers<0>(op, kind, Space::Cam);
      double* numbers[] = {&op.X, &op.Y, &op.X2, &op.Y2, &op.Z, &op.Z2, &op.W, &op.H,
                           &op.R, &op.Thick, &op.Round, nullptr, nullptr, &op.Size,
                           nullptr, &op.Pad, nullptr, &op.Dash, nullptr, nullptr};
      if (numbers[which]) *numbers[which] = v;
      if ((Fields & field::Text) != 0) op.Text = std::string(300, 't');
      if ((Fields & field::Align) != 0) op.Align = std::string(v > 0 ? 17 : 16, 'a');
      if ((Fields & field::Pts) != 0) op.Pts = {1, 2, v, 4};
      DrawOp a = op, b = op;
      ASSERT_EQ(CleanFields<Fields>(a), b.Clean()) << "field " << which << " = " << v;
      EXPECT_EQ(describeFields(a), describeFields(b)) << "field " << which << " = " << v;
    }
  }
}

TEST(DrawOpClean, CleanFieldsIsCleanForTheFieldsSet) {
  namespace f = field;
  expectCleanFieldsAsClean<f::X | f::Y | f::X2 | f::Y2 | f::Colour | f::Thick | f::Dash>(Kind::Line);
  expectCleanFieldsAsClean<f::X | f::Y | f::Z | f::Text | f::Colour | f::Size | f::X2 | f::Y2 |
                           f::Align | f::Plate>(Kind::Text);
  expectCleanFieldsAsClean<f::Text | f::Colour | f::Corner | f::Pad>(Kind::HUDLine);
  expectCleanFieldsAsClean<f::Pts | f::Z | f::Colour | f::Thick>(Kind::Poly);
  expectCleanFieldsAsClean<f::X | f::Y | f::Z | f::X2 | f::Y2 | f::W | f::H | f::Colour |
                           f::Thick | f::Round>(Kind::Rect);
  expectCleanFieldsAsClean<f::X | f::Y | f::R | f::Colour | f::Thick>(Kind::Circle);
}

TEST(Buffer, AddCleansACopyAndCountsRefusals) {
  buffer b;
  DrawOp bad = lineOp();
  bad.X = nan;
  DrawOp far = lineOp();
  far.X = 1e9;

  EXPECT_FALSE(b.add(bad));
  EXPECT_TRUE(b.add(far));
  EXPECT_FALSE(b.add(bad));
  EXPECT_TRUE(b.add(lineOp()));

  EXPECT_EQ(b.dropped, 2);
  EXPECT_FALSE(b.overflow);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b.begin()[0].X, 100000);
  EXPECT_EQ(b.begin()[1].X, 0);  // a refused op leaves no trace in the slot that follows it
  EXPECT_EQ(far.X, 1e9);         // the caller's op is not touched
}

TEST(Buffer, OpBeyondTheLimitSetsOverflowOnly) {
  buffer b;
  DrawOp bad = lineOp();
  bad.Y = inf;
  b.add(bad);
  for (int i = 0; i < maxOps; ++i) ASSERT_TRUE(b.add(lineOp())) << i;
  EXPECT_FALSE(b.overflow);

  EXPECT_FALSE(b.add(lineOp()));
  EXPECT_TRUE(b.overflow);
  EXPECT_EQ(b.size(), 2000u);
  EXPECT_EQ(b.dropped, 1);

  // Even an unusable op is not counted once the buffer is full.
  EXPECT_FALSE(b.add(bad));
  EXPECT_EQ(b.dropped, 1);
  EXPECT_EQ(b.size(), 2000u);
}

TEST(Buffer, ResetClearsTheTickAndKeepsStorage) {
  buffer b;
  DrawOp bad = lineOp();
  bad.R = nan;
  for (int i = 0; i < maxOps + 1; ++i) b.add(lineOp());
  b.add(bad);
  b.poisoned = true;
  b.hudCorner = "bottom-right";
  b.hudColour = 0x000000FF;
  b.hudPad = 8;
  const DrawOp* slots = b.back.data();
  const std::size_t capacity = b.back.capacity();

  b.reset();
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.begin(), b.end());
  EXPECT_EQ(b.dropped, 0);
  EXPECT_FALSE(b.overflow);
  EXPECT_FALSE(b.poisoned);
  EXPECT_EQ(b.hudCorner, "top-left");
  EXPECT_EQ(b.hudColour, 0xFFFFFFFFu);
  EXPECT_EQ(b.hudPad, -1);
  EXPECT_EQ(b.back.data(), slots);
  EXPECT_EQ(b.back.capacity(), capacity);
}

// A plugin that draws the same ops every tick reuses the slots' text and point storage, even
// for texts too long for the small-string buffer.
TEST(Buffer, SameOpsEachTickReuseTheirStorage) {
  buffer b;
  DrawOp text;
  text.Kind = Kind::Text;
  text.Text = std::string(300, 't');
  const DrawOp poly = polyOp(200);

  b.add(text);
  b.add(poly);
  const char* textBytes = b.begin()[0].Text.data();
  const double* points = b.begin()[1].Pts.data();

  for (int tick = 0; tick < 3; ++tick) {
    b.reset();
    b.add(text);
    b.add(poly);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b.begin()[0].Text.data(), textBytes);
    EXPECT_EQ(b.begin()[0].Text.size(), 256u);
    EXPECT_EQ(b.begin()[1].Pts.data(), points);
  }
}

TEST(Buffer, ZeroOpClearsEveryFieldAndKeepsStorage) {
  DrawOp op = lineOp();
  op.X = op.Y = op.Z = op.Z2 = op.W = op.H = op.R = op.Round = op.Size = 3;
  op.Pad = op.Dash = 3;
  op.Plate = 7;
  op.Text = std::string(300, 'o');
  op.Corner = "top-right";
  op.Align = "center";
  op.Pts = {1, 2, 3, 4};
  const char* textBytes = op.Text.data();
  zeroOp(op, Kind::Circle, Space::Tac);
  EXPECT_EQ(op.Kind, Kind::Circle);
  EXPECT_EQ(op.Space, Space::Tac);
  for (double v : {op.X, op.Y, op.X2, op.Y2, op.Z, op.Z2, op.W, op.H, op.R, op.Thick, op.Round,
                   op.Size, op.Pad, op.Dash}) {
    EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(op.Colour, 0u);
  EXPECT_EQ(op.Plate, 0u);
  EXPECT_TRUE(op.Text.empty() && op.Corner.empty() && op.Align.empty() && op.Pts.empty());
  op.Text.assign(300, 'u');
  EXPECT_EQ(op.Text.data(), textBytes);
}

}  // namespace
}  // namespace skylark::draw
