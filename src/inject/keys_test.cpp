#include "inject/keys.h"

#include <gtest/gtest.h>

namespace skylark::inject {
namespace {

TEST(Keys, KnownKeysInByteOrder) {
  const char* want =
      "0 1 2 3 4 5 6 7 8 9 a b backspace c capslock d delete down e end enter equal esc f f1 f10 "
      "f11 f12 f2 f3 f4 f5 f6 f7 f8 f9 g h home i insert j k l lalt lctrl left lshift m minus n o "
      "p pagedown pageup q r ralt rctrl right rshift s space t tab u up v w x y z";
  std::string got;
  for (const std::string& k : KnownKeys()) got += (got.empty() ? "" : " ") + k;
  EXPECT_EQ(got, want);
  EXPECT_EQ(KnownKeys().size(), 72u);
}

TEST(Keys, CodesAreTheLinuxInputCodes) {
  struct {
    const char* name;
    std::uint16_t code;
  } keys[] = {{"esc", 1},   {"1", 2},      {"0", 11},     {"q", 16},      {"m", 50},
              {"f1", 59},   {"f10", 68},   {"f11", 87},   {"f12", 88},    {"space", 57},
              {"rctrl", 97}, {"ralt", 100}, {"left", 105}, {"delete", 111}, {"equal", 13}};
  for (const auto& k : keys) EXPECT_EQ(KeyCode(k.name), std::make_pair(k.code, true)) << k.name;
  EXPECT_EQ(ButtonCode("left"), std::make_pair(std::uint16_t(272), true));
  EXPECT_EQ(ButtonCode("right"), std::make_pair(std::uint16_t(273), true));
  EXPECT_EQ(ButtonCode("middle"), std::make_pair(std::uint16_t(274), true));
}

TEST(Keys, LookupsAreExactAndSeparate) {
  for (const char* unknown : {"F1", "Esc", "kp1", "f13", "super", "", " a", "a "}) {
    EXPECT_FALSE(KeyCode(unknown).second) << unknown;
  }
  EXPECT_FALSE(ButtonCode("LEFT").second);
  EXPECT_FALSE(ButtonCode("up").second);  // a key, not a button
  EXPECT_FALSE(KeyCode("middle").second);  // a button, not a key
  EXPECT_EQ(KeyCode(std::string_view("f1\0", 3)).second, false);
}

}  // namespace
}  // namespace skylark::inject
