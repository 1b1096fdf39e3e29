// A test fixture for the host: a temporary plugin folder, a host whose log lines are captured as
// text, and small fakes of the game and the input sink.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/format.h"
#include "plugin/host.h"

namespace skylark::plugin::testing {

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/larkbench-test-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    host.reset();
    std::filesystem::remove_all(dir);
  }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(std::filesystem::path(dir) / name) << text;
  }

  // Builds and loads a host over dir; o's Dir and Log are filled in.
  Host& load(Options o = {}) {
    o.Dir = dir;
    o.Log = [this](const std::string& f, const base::Args& a) { lines.push_back(base::Format(f, a)); };
    host = Host::New(std::move(o));
    host->Load();
    return *host;
  }

  PluginPtr plugin(const std::string& file) {
    for (const PluginPtr& p : host->Plugins()) {
      if (p->File == file) return p;
    }
    return nullptr;
  }

  // Enables every loaded plugin and forgets the lines logged so far.
  void enableAll() {
    for (const PluginPtr& p : host->Plugins()) host->SetEnabled(*p, true);
    lines.clear();
  }

  std::string dir;
  std::vector<std::string> lines;
  std::unique_ptr<Host> host;
};

// A sink that records what the host asks of it.
class recordingSink : public InputSink {
 public:
  base::MaybeError Tap(const std::string&) override { return std::nullopt; }
  base::MaybeError Hold(const std::string& owner, const std::string& key) override {
    held[owner].push_back(key);
    return std::nullopt;
  }
  base::MaybeError HoldButton(const std::string&, const std::string&) override { return std::nullopt; }
  base::MaybeError MoveTo(int, int) override { return std::nullopt; }
  base::MaybeError Click(int, int, const std::string&) override { return std::nullopt; }
  base::MaybeError CounterRelease(const std::string&) override { return std::nullopt; }
  std::pair<std::vector<std::string>, std::vector<std::string>> ReleaseOwner(
      const std::string& owner) override {
    ++releaseOwner;
    auto keys = held[owner];
    held.erase(owner);
    return {keys, {}};
  }
  void ReleaseAll() override { ++releaseAll; }
  base::MaybeError ReleaseKey(const std::string&, const std::string&) override { return std::nullopt; }
  base::MaybeError ReleaseButton(const std::string&, const std::string&) override { return std::nullopt; }
  std::pair<std::vector<std::string>, std::vector<std::string>> HeldBy(const std::string&) override {
    return {};
  }
  SyntheticLedger* Ledger() override { return nullptr; }
  void Close() override {}

  std::map<std::string, std::vector<std::string>> held;
  int releaseAll = 0;
  int releaseOwner = 0;
};

// A game whose answers a test sets directly, counting the reads the host makes.
class scriptedGame : public StateSource {
 public:
  bool OK() override { return true; }
  std::uint64_t AreaID() override { return area; }
  std::pair<game::Vitals, bool> Vitals(const game::Resource&) override { return {{1000, 1000}, true}; }
  Pos PlayerPos() override { return {1, 2, true}; }
  std::pair<std::vector<game::Entity>, bool> Entities() override { return {{}, true}; }
  std::pair<game::Progress, bool> Progress() override { return {{}, false}; }
  std::pair<std::vector<game::Buff>, bool> Buffs() override { return {{}, true}; }
  std::pair<game::PlayerStats, bool> Stats() override {
    ++statsReads;
    game::PlayerStats s;
    s.Armour = statsReads;
    return {s, statsOK};
  }
  std::pair<bool, bool> PanelOpen() override { return {false, true}; }
  std::pair<std::vector<game::Flask>, base::MaybeError> Flasks() override {
    ++flaskReads;
    if (!beltOK) return {{}, base::Error("unreadable")};
    return {std::vector<game::Flask>(flaskReads), std::nullopt};
  }

  std::uint64_t area = 0;
  bool statsOK = false;
  bool beltOK = true;
  int statsReads = 0;
  int flaskReads = 0;
};

}  // namespace skylark::plugin::testing
