#include "base/path.h"
#include "base/text.h"

#include <gtest/gtest.h>

namespace skylark::base {
namespace {

TEST(Text, TrimLowerAfterLast) {
  EXPECT_EQ(TrimSpace(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimSpace("\v\f"), "");
  EXPECT_EQ(TrimSpace("\xc2\xa0x"), "\xc2\xa0x");  // no-break space is not ASCII white space
  EXPECT_EQ(LowerASCII("F9 Ü"), "f9 Ü");
  EXPECT_EQ(AfterLast("a/b/c", '/'), "c");
  EXPECT_EQ(AfterLast("a/b/", '/'), "");
  EXPECT_EQ(AfterLast("abc", '/'), "abc");
  EXPECT_EQ(AfterLast("", '/'), "");
}

TEST(Text, JoinPutsTheSeparatorOnlyBetweenItems) {
  EXPECT_EQ(Join({}, ", "), "");
  EXPECT_EQ(Join({"a"}, ", "), "a");
  EXPECT_EQ(Join({"a", "", "c"}, ", "), "a, , c");  // an empty item keeps its place
  EXPECT_EQ(Join({"x", "y"}, ""), "xy");
}

TEST(Path, LastElementAndFolder) {
  struct {
    const char* path;
    const char* last;
    const char* folder;
  } cases[] = {
      {"x.lua", "x.lua", "."},
      {"dir/x.lua", "x.lua", "dir"},
      {"./dir//sub/x.lua", "x.lua", "dir/sub"},
      {"/x.lua", "x.lua", "/"},
      {"a/b/", "b", "a/b"},
      {"///", "/", "/"},
      {"", "", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LastElement(c.path), c.last) << c.path;
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
  }
}

}  // namespace
}  // namespace skylark::base
