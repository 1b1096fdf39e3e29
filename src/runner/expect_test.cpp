/*
 * Tests UnifiedDiff against the hunks diff -u prints, its whole-middle fallback once a shortest
 * diff would take more than maxDiffEdits edits, and its refusal of differing texts over
 * maxDiffLines lines; then ReadExpected and WriteExpected in a temporary directory of their own.
 * diffOf checks that no error came back and, by seeding its output with "not cleared", that the
 * output is always replaced. ExpectedFile makes a fresh directory in SetUp and removes it with all
 * its contents in TearDown.
 */
#include "runner/expect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/format.h"

namespace larkbench {
namespace {

// Ten lines, each ending in a line end; the text most cases diff against.
const std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";

// The diff of two texts that are diffed, not refused.
std::string diffOf(std::string_view want, std::string_view got, const std::string& wantLabel,
                   const std::string& gotLabel) {
  // Seeded so that a diff left as it was, instead of cleared or filled, fails the equality checks.
  std::string diff = "not cleared";
  base::MaybeError err = UnifiedDiff(want, got, wantLabel, gotLabel, diff);
  EXPECT_FALSE(err) << err->msg;
  return diff;
}

// The hunks diff -u prints for the same two texts (its two header lines aside).
TEST(UnifiedDiff, HunksAsDiffShowsThem) {
  // Hunk joining follows from three lines of context each side: changes with six unchanged lines
  // between them have their contexts meet and share one hunk, while seven between them leave a gap
  // line and make two.
  struct tc {
    const char* what;
    std::string want, got, hunks;
  } cases[] = {
      {"equal texts", ten, ten, ""},
      {"one changed line, three lines of context", ten, "1\n2\n3\n4\nfive\n6\n7\n8\n9\n10\n",
       "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
      {"changes six kept lines apart share a hunk", ten, "x\n2\n3\n4\n5\n6\n7\ny\n9\n10\n",
       "@@ -1,10 +1,10 @@\n-1\n+x\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+y\n 9\n 10\n"},
      {"changes seven kept lines apart do not", ten, "x\n2\n3\n4\n5\n6\n7\n8\ny\n10\n11\n",
       "@@ -1,4 +1,4 @@\n-1\n+x\n 2\n 3\n 4\n@@ -6,5 +6,6 @@\n 6\n 7\n 8\n-9\n+y\n 10\n+11\n"},
      {"everything added to nothing", "", "a\n", "@@ -0,0 +1 @@\n+a\n"},
      {"everything removed", "a\nb\n", "", "@@ -1,2 +0,0 @@\n-a\n-b\n"},
      {"a last line without its line end", "a\nb", "a\nb\n",
       "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string diff = diffOf(c.want, c.got, "want.txt", "standard output");
    // No hunks means equal texts, for which the whole diff, the two header lines too, is empty.
    if (c.hunks.empty()) {
      EXPECT_EQ(diff, "");
    } else {
      EXPECT_EQ(diff, "--- want.txt\n+++ standard output\n" + c.hunks);
    }
  }
}

// Two outputs too far apart for a shortest-diff search are still a correct diff: the region
// between their common start and end removed and added whole.
TEST(UnifiedDiff, TooManyEditsReplaceTheMiddleWhole) {
  std::string want = "head\n", got = "head\n";
  // n differing lines on each side take 2n edits (n removed, n added), which is beyond
  // maxDiffEdits.
  const int n = static_cast<int>(maxDiffEdits);
  for (int i = 0; i < n; ++i) {
    want += base::Sprintf("a%d\n", i);
    got += base::Sprintf("b%d\n", i);
  }
  want += "tail\n";
  got += "tail\n";
  const std::string diff = diffOf(want, got, "w", "g");
  // With head and tail as context, the one hunk spans n + 2 lines on each side, e.g. "@@ -1,2002
  // +1,2002 @@" for n = 2000; 12 is the length of "--- w\n+++ g\n".
  const std::string hunk = base::Sprintf("@@ -1,%d +1,%d @@\n head\n-a0\n", n + 2, n + 2);
  EXPECT_EQ(diff.substr(0, 12 + hunk.size()), "--- w\n+++ g\n" + hunk);
  // Every removal comes before every addition, so the last removed line is directly followed by
  // the first added one.
  EXPECT_NE(diff.find(base::Sprintf("-a%d\n+b0\n", n - 1)), std::string::npos);
  EXPECT_TRUE(diff.ends_with(base::Sprintf("+b%d\n tail\n", n - 1)));
}

// Texts of more lines than a diff takes are refused when they differ, saying how many lines each
// has; a last line without its line end counts. Up to the limit they are diffed.
TEST(UnifiedDiff, RefusesTextsOfTooManyLines) {
  // Each line is a bare line end, so this text holds exactly maxDiffLines lines and over holds one
  // more.
  const std::string atLimit(maxDiffLines, '\n');
  const std::string over = atLimit + "\n";
  struct tc {
    const char* what;
    std::string want, got;
    const char* refusal;  // null: diffed
    std::string hunks;
  } cases[] = {
      {"the expected text over the limit", over, "x\n",
       "w has 1048577 lines and g has 1; a diff takes texts of at most 1048576 lines", ""},
      {"the run's text over the limit", "x\n", over,
       "w has 1 lines and g has 1048577; a diff takes texts of at most 1048576 lines", ""},
      {"a last line without its line end", atLimit + "x", atLimit,
       "w has 1048577 lines and g has 1048576; a diff takes texts of at most 1048576 lines", ""},
      {"equal texts over the limit", over, over, nullptr, ""},
      {"both at the limit", atLimit, atLimit.substr(1) + "x\n", nullptr,
       "@@ -1048573,4 +1048573,4 @@\n \n \n \n-\n+x\n"},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.what);
    std::string diff = "not cleared";
    base::MaybeError err = UnifiedDiff(c.want, c.got, "w", "g", diff);
    if (c.refusal != nullptr) {
      ASSERT_TRUE(err);
      EXPECT_EQ(err->msg, c.refusal);
      // A refusal leaves diff empty, not holding the seeded text.
      EXPECT_EQ(diff, "");
      continue;
    }
    ASSERT_FALSE(err) << err->msg;
    EXPECT_EQ(diff, c.hunks.empty() ? "" : "--- w\n+++ g\n" + c.hunks);
  }
}

class ExpectedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the Xs of tmpl in place, so each test gets a new directory.
    char tmpl[] = "/tmp/larkbench-expect-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(ExpectedFile, WrittenThenReadBack) {
  const std::string path = dir + "/golden.txt";
  // The old file is longer than the new text, so a write that kept the old tail would fail the
  // read-back check.
  std::ofstream(path) << "old text that is longer than the new\n";
  ASSERT_EQ(WriteExpected(path, "tick 1\n"), std::nullopt);
  std::string back;
  ASSERT_EQ(ReadExpected(path, back), std::nullopt);
  EXPECT_EQ(back, "tick 1\n");  // replaced, not overwritten in place
}

TEST_F(ExpectedFile, OnlyRegularFiles) {
  std::string text;
  // A missing file and a missing parent folder both come back in the "open PATH: reason" form; a
  // directory is refused by both reading and writing.
  EXPECT_EQ(ReadExpected(dir + "/none.txt", text)->Message(),
            "open " + dir + "/none.txt: No such file or directory");
  EXPECT_EQ(ReadExpected(dir, text)->Message(), dir + " is a directory, not a regular file");
  EXPECT_EQ(WriteExpected(dir, "x")->Message(),
            dir + " is not a regular file; --expect-update writes regular files only");
  EXPECT_EQ(WriteExpected(dir + "/no/such/folder.txt", "x")->Message(),
            "open " + dir + "/no/such/folder.txt: No such file or directory");
}

}  // namespace
}  // namespace larkbench
