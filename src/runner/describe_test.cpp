#include "runner/describe.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace larkbench {
namespace {

using namespace skylark::plugin;

// A small builder, so each case shows only the fields it is about.
struct Op {
  draw::DrawOp op;
  Op(draw::Kind kind, draw::Space space = draw::Space::Screen) {
    op.Kind = kind;
    op.Space = space;
    op.Colour = 0xFFFFFFFF;
    op.Pad = -1;
  }
  Op& at(double x, double y) { return op.X = x, op.Y = y, *this; }
  Op& to(double x2, double y2) { return op.X2 = x2, op.Y2 = y2, *this; }
  Op& z(double z, double z2 = 0) { return op.Z = z, op.Z2 = z2, *this; }
  Op& px(double w, double h) { return op.W = w, op.H = h, *this; }
  Op& r(double r) { return op.R = r, *this; }
  Op& thick(double t) { return op.Thick = t, *this; }
  Op& round(double r) { return op.Round = r, *this; }
  Op& colour(std::uint32_t c) { return op.Colour = c, *this; }
  Op& text(std::string t) { return op.Text = std::move(t), *this; }
  Op& size(double s) { return op.Size = s, *this; }
  Op& corner(std::string c) { return op.Corner = std::move(c), *this; }
  Op& pad(double p) { return op.Pad = p, *this; }
  Op& pts(std::vector<double> p) { return op.Pts = std::move(p), *this; }
  Op& dash(double d) { return op.Dash = d, *this; }
  Op& align(std::string a) { return op.Align = std::move(a), *this; }
  Op& plate(std::uint32_t p) { return op.Plate = p, *this; }
};

struct Case {
  const char* name;
  draw::DrawOp op;
  std::string want;
};

// Each line both as describe returns it and as describeTo appends it to text already there.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(describe(c.op), c.want) << c.name;
    std::string out = "> ";
    describeTo(out, c.op);
    EXPECT_EQ(out, "> " + c.want) << c.name;
  }
}

TEST(Describe, Examples) {
  check({
      {"screen text", Op(draw::Kind::Text).at(10, 20).text("hi").op,
       "text           10,20 FFFFFFFF \"hi\""},
      {"screen line", Op(draw::Kind::Line).to(100, 50).colour(0xFF3B30FF).thick(2).op,
       "line           0,0 -> 100,50 FF3B30FF w=2.0"},
      {"map circle", Op(draw::Kind::Circle, draw::Space::World).at(1000, 1000).r(12).thick(1).op,
       "circle [world] 1000,1000 r=12 FFFFFFFF w=1.0"},
      {"camera rect", Op(draw::Kind::Rect, draw::Space::Cam).at(1000, 1000).to(0, -40).px(60, 8).thick(1).op,
       "rect [camera]  @1000,1000 +(0,-40) 60x8px FFFFFFFF w=1.0 r=0"},
      {"hud line", Op(draw::Kind::HUDLine).corner("top-left").text("hello").op,
       "hud.print     top-left     FFFFFFFF \"hello\""},
      {"tactical filled ground circle",
       Op(draw::Kind::GroundCircleFilled, draw::Space::Tac).at(1200, 900).r(80).colour(0x34C75980).op,
       "ground_circle_filled [tac] 1200,900 r=80(world) 34C75980"},
      {"screen polygon", Op(draw::Kind::Poly).pts({0, 0, 10, 0, 5, 8}).thick(1).op,
       "poly           3 pts FFFFFFFF w=1.0"},
      {"screen arrow", Op(draw::Kind::Arrow).to(30, 40).thick(1).r(10).dash(4).op,
       "arrow          0,0 -> 30,40 FFFFFFFF w=1.0 head=10 dash=4"},
  });
}

TEST(Describe, EveryKindInEverySpace) {
  check({
      {"camera text hides height and offset",
       Op(draw::Kind::Text, draw::Space::Cam).at(10, 20).z(50).to(5, -7).text("hi").op,
       "text [camera]  10,20 FFFFFFFF \"hi\""},
      {"camera line hides heights", Op(draw::Kind::Line, draw::Space::Cam).to(100, 50).z(3, 4).thick(2).op,
       "line [camera]  0,0 -> 100,50 FFFFFFFF w=2.0"},
      {"screen rect", Op(draw::Kind::Rect).at(5, 6).to(70, 80).thick(1).round(3).op,
       "rect           5,6 70x80 FFFFFFFF w=1.0 r=3"},
      {"map rect", Op(draw::Kind::Rect, draw::Space::World).at(5, 6).to(70, 80).thick(1).round(3).op,
       "rect [world]   5,6 70x80 FFFFFFFF w=1.0 r=3"},
      {"tactical rect", Op(draw::Kind::Rect, draw::Space::Tac).at(5, 6).to(70, 80).thick(1).round(3).op,
       "rect [tac]     5,6 70x80 FFFFFFFF w=1.0 r=3"},
      {"screen filled rect", Op(draw::Kind::RectFilled).at(5, 6).to(70, 80).round(3).op,
       "rect_filled    5,6 70x80 FFFFFFFF r=3"},
      {"tactical filled rect", Op(draw::Kind::RectFilled, draw::Space::Tac).at(5, 6).to(70, 80).round(3).op,
       "rect_filled [tac] 5,6 70x80 FFFFFFFF r=3"},
      {"camera filled rect",
       Op(draw::Kind::RectFilled, draw::Space::Cam).at(1000, 1000).to(0, -40).px(60, 8).round(2).op,
       "rect_filled [camera] @1000,1000 +(0,-40) 60x8px FFFFFFFF r=2"},
      {"screen circle", Op(draw::Kind::Circle).at(1, 2).r(3).thick(1).op,
       "circle         1,2 r=3 FFFFFFFF w=1.0"},
      {"camera circle", Op(draw::Kind::Circle, draw::Space::Cam).at(1, 2).z(9).r(3).thick(1).op,
       "circle [camera] 1,2 r=3 FFFFFFFF w=1.0"},
      {"screen filled circle", Op(draw::Kind::CircleFilled).at(1, 2).r(3).op,
       "circle_filled  1,2 r=3 FFFFFFFF"},
      {"map filled circle", Op(draw::Kind::CircleFilled, draw::Space::World).at(1, 2).r(3).op,
       "circle_filled [world] 1,2 r=3 FFFFFFFF"},
      {"screen ground circle", Op(draw::Kind::GroundCircle).at(1200, 900).r(80).thick(1).op,
       "ground_circle  1200,900 r=80(world) FFFFFFFF w=1.0"},
      {"camera ground circle", Op(draw::Kind::GroundCircle, draw::Space::Cam).at(1200, 900).r(80).thick(1).op,
       "ground_circle [camera] 1200,900 r=80(world) FFFFFFFF w=1.0"},
      {"screen filled ground circle", Op(draw::Kind::GroundCircleFilled).at(1, 2).r(3).op,
       "ground_circle_filled 1,2 r=3(world) FFFFFFFF"},
      {"map arrow", Op(draw::Kind::Arrow, draw::Space::World).to(30, 40).thick(1).r(10).op,
       "arrow [world]  0,0 -> 30,40 FFFFFFFF w=1.0 head=10"},
      {"camera arrow", Op(draw::Kind::Arrow, draw::Space::Cam).to(30, 40).thick(1).r(10).op,
       "arrow [camera] 0,0 -> 30,40 FFFFFFFF w=1.0 head=10"},
      {"tactical polygon", Op(draw::Kind::Poly, draw::Space::Tac).pts({0, 0, 10, 0, 5, 8}).thick(1).op,
       "poly [tac]     3 pts FFFFFFFF w=1.0"},
      {"polygon of an odd count", Op(draw::Kind::Poly).pts({0, 0, 10, 0, 5}).thick(1).op,
       "poly           2 pts FFFFFFFF w=1.0"},
      {"screen filled polygon", Op(draw::Kind::PolyFilled).pts({0, 0, 10, 0, 5, 8}).colour(0xABCDEF01).op,
       "poly_filled    3 pts ABCDEF01"},
      {"camera filled polygon", Op(draw::Kind::PolyFilled, draw::Space::Cam).pts({}).colour(0).op,
       "poly_filled [camera] 0 pts 00000000"},
      {"hud ignores its space", Op(draw::Kind::HUDLine, draw::Space::World).corner("top-left").text("x").op,
       "hud.print     top-left     FFFFFFFF \"x\""},
      {"unknown space has no tag", Op(draw::Kind::Circle, static_cast<draw::Space>(7)).at(1, 2).r(3).thick(1).op,
       "circle         1,2 r=3 FFFFFFFF w=1.0"},
      {"unknown space is not the camera form", Op(draw::Kind::Rect, static_cast<draw::Space>(4)).at(5, 6).to(70, 80).px(1, 1).op,
       "rect           5,6 70x80 FFFFFFFF w=0.0 r=0"},
      {"kind 12", Op(static_cast<draw::Kind>(12)).op, "op kind 12"},
      {"kind 255", Op(static_cast<draw::Kind>(255), draw::Space::Cam).op, "op kind 255"},
  });
}

TEST(Describe, SuffixesAppearOnlyWhenSet) {
  check({
      {"text with size and plate", Op(draw::Kind::Text).at(10, 20).text("hi").size(18).plate(0x000000FF).op,
       "text           10,20 FFFFFFFF \"hi\" s=18 plate=000000FF"},
      {"text with all three, in order",
       Op(draw::Kind::Text).at(10, 20).text("hi").plate(0x11223344).align("center").size(12.5).op,
       "text           10,20 FFFFFFFF \"hi\" s=12 align=center plate=11223344"},
      {"text with a negative size", Op(draw::Kind::Text).text("hi").size(-3).op,
       "text           0,0 FFFFFFFF \"hi\" s=-3"},
      {"text with align only", Op(draw::Kind::Text).text("hi").align("right").op,
       "text           0,0 FFFFFFFF \"hi\" align=right"},
      {"line with dash", Op(draw::Kind::Line).at(2.5, 3.5).to(100, 50).thick(0.25).dash(4.5).op,
       "line           2,4 -> 100,50 FFFFFFFF w=0.2 dash=4"},
      {"hud with pad 0", Op(draw::Kind::HUDLine).corner("bottom-right").text("x").pad(0).op,
       "hud.print     bottom-right FFFFFFFF \"x\" pad=0"},
      {"hud with pad 12", Op(draw::Kind::HUDLine).corner("top-left").text("x").pad(12).op,
       "hud.print     top-left     FFFFFFFF \"x\" pad=12"},
      {"hud with a long corner", Op(draw::Kind::HUDLine).corner("middle-centre-x").text("x").op,
       "hud.print     middle-centre-x FFFFFFFF \"x\""},
      {"hud corner padded by characters", Op(draw::Kind::HUDLine).corner("droite-\xC3\xA9").text("x").op,
       "hud.print     droite-\xC3\xA9     FFFFFFFF \"x\""},
      {"negative zero and halves", Op(draw::Kind::Circle).at(-0.0, -0.4).r(2.5).thick(0.05).op,
       "circle         -0,-0 r=2 FFFFFFFF w=0.1"},
  });
}

TEST(Describe, TextStaysOnOneLine) {
  check({
      {"double quote", Op(draw::Kind::Text).text("say \"hi\"").op,
       "text           0,0 FFFFFFFF \"say \\\"hi\\\"\""},
      {"backslash", Op(draw::Kind::Text).text("a\\b").op, "text           0,0 FFFFFFFF \"a\\\\b\""},
      {"line break", Op(draw::Kind::HUDLine).corner("top-left").text("a\nb\tc").op,
       "hud.print     top-left     FFFFFFFF \"a\\nb\\tc\""},
      {"invalid UTF-8", Op(draw::Kind::Text).text("x\x80y").op, "text           0,0 FFFFFFFF \"x\\x80y\""},
      {"printable non-ASCII", Op(draw::Kind::Text).text("caf\xC3\xA9 \xE2\x80\x94").op,
       "text           0,0 FFFFFFFF \"caf\xC3\xA9 \xE2\x80\x94\""},
      {"line separator", Op(draw::Kind::Text).text("a\xE2\x80\xA8z").op,
       "text           0,0 FFFFFFFF \"a\\u2028z\""},
  });
}

}  // namespace
}  // namespace larkbench
