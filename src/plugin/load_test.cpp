// The manifest's key lists: how far they are read, in which order, and what is said when a list
// is cut.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format.h"
#include "plugin/host.h"
#include "plugin/host_fixture_test.h"
#include "plugin/limits.h"

namespace skylark::plugin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::HostFixture;

class ManifestLists : public HostFixture {
 protected:
  // Loads x.lua, whose top level builds the table t with code and then runs manifest; returns
  // the lines about x.lua, without the loading summary and the permission listing.
  std::vector<std::string> loadWith(const std::string& code, const std::string& manifest) {
    write("x.lua", "local t = {}\n" + code + "\n" + manifest);
    lines.clear();
    load();
    std::vector<std::string> out;
    for (const std::string& l : lines) {
      if (l.starts_with("plugins: x.lua ")) out.push_back(l);
    }
    return out;
  }
};

// Entries that are not names count as read: so many of them before a name leave the name unread.
TEST_F(ManifestLists, EveryEntryReadCountsWhateverItHolds) {
  const std::string keysCut =
      "plugins: x.lua lists more than 1024 entries in plugin.keys; the rest are not read";
  const std::string overrideCut =
      "plugins: x.lua lists more than 1024 entries in plugin.override.keys; the rest are not read";
  const std::string noOverride =
      "plugins: x.lua declares plugin.override without override.keys — the declaration is "
      "ignored; list the keys it may suppress";
  const int n = maxListEntries;
  struct tc {
    const char* name;
    std::string code;  // fills t
    std::vector<std::string> keys;
    bool cut;
  } cases[] = {
      {"falses, then a name", base::Sprintf("for i = 1, %d do t[i] = false end t[%d] = 'W'", n - 1, n),
       {"W"}, false},
      {"one false more", base::Sprintf("for i = 1, %d do t[i] = false end t[%d] = 'W'", n, n + 1),
       {"1", "2", "3", "4", "5"}, true},
      {"exactly the limit, nothing left", base::Sprintf("for i = 1, %d do t[i] = false end", n),
       {"1", "2", "3", "4", "5"}, false},
      {"empty texts, tables and trues", base::Sprintf(
           "for i = 1, %d do t[i] = ({'', {}, true})[i %% 3 + 1] end t[%d] = 'W'", n, n + 1),
       {"1", "2", "3", "4", "5"}, true},
      // The array part is read first, then the hash part.
      {"a hash entry after a short array", "for i = 1, 10 do t[i] = false end t.k = 'W'", {"W"}, false},
      {"a hash entry after a long array",
       base::Sprintf("for i = 1, %d do t[i] = false end t.k = 'W'", n), {"1", "2", "3", "4", "5"}, true},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> logged = loadWith(c.code, "plugin = {keys = t}");
    EXPECT_THAT(logged, c.cut ? std::vector<std::string>{keysCut} : std::vector<std::string>{});
    EXPECT_THAT(plugin("x.lua")->Manifest().DeclaredKeys, ElementsAreArray(c.keys));

    logged = loadWith(c.code, "plugin = {override = {keys = t}}");
    std::vector<std::string> want;
    if (c.cut) want.push_back(overrideCut);
    const bool none = c.keys.size() == 5;
    if (none) want.push_back(noOverride);
    EXPECT_THAT(logged, ElementsAreArray(want));
    Caps caps = plugin("x.lua")->Caps();
    if (none) {
      EXPECT_THAT(caps.OverrideKeys, IsEmpty());
      EXPECT_EQ(caps.OverrideMaxMs, 0);
    } else {
      EXPECT_THAT(caps.OverrideKeys, ElementsAre("w"));
      EXPECT_EQ(caps.OverrideMaxMs, 2000);
    }
  }
}

// A list of names stops at maxDeclaredKeys names, as ever, and says nothing.
TEST_F(ManifestLists, NamesStopAtTheirOwnLimitSilently) {
  std::vector<std::string> logged =
      loadWith("for i = 1, 2000 do t[i] = 'k' .. i end", "plugin = {keys = t, override = {keys = t}}");
  EXPECT_THAT(logged, IsEmpty());
  Plugin& p = *plugin("x.lua");
  ASSERT_EQ(p.Manifest().DeclaredKeys.size(), static_cast<std::size_t>(maxDeclaredKeys));
  EXPECT_EQ(p.Manifest().DeclaredKeys.back(), "k128");
  ASSERT_EQ(p.Caps().OverrideKeys.size(), static_cast<std::size_t>(maxDeclaredKeys));
  EXPECT_EQ(p.Caps().OverrideKeys.back(), "k128");
}

}  // namespace
}  // namespace skylark::plugin
