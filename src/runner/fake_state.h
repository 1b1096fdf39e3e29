// The scripted game: larkbench's StateSource. Its answers are a pure function of the flags, the
// current tick number and what a scenario changed (nothing, in a run without one); it keeps no
// memory between calls and may be asked any number of times per tick. A scenario changes it
// only between ticks, through the operations below.
#pragma once

#include "runner/namespaces.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "game/records.h"
#include "plugin/options.h"
#include "runner/fixtures.h"
#include "runner/flags.h"

namespace larkbench {

inline constexpr std::uint64_t startAreaID = 41450;
inline constexpr std::uint64_t portalAreaID = 45803;

// A percent flag as a current amount of 1000: percent × 10, truncated toward zero (saturated;
// NaN reads 0).
std::int32_t pctOf(double percent);

// The two-flask belt of the fixture.
std::vector<game::Flask> fixtureFlasks();

class fakeState : public plugin::StateSource {
 public:
  // flags is read at every call, so a scenario's changes to it show; it must outlive the state.
  explicit fakeState(const Flags& flags);

  std::int64_t tick = 0;  // 0 until the first tick; set by the runner at the start of each

  // What a scenario does. Each takes effect at once; a rule that counts ticks counts them from
  // the current tick.
  // Reads the flag of that name (as the flag table spells it) again after it changed.
  void reread(std::string_view flag);
  // A portal taken at tick start: the area reads 0 for two ticks, then the next new zone.
  void portal(std::int64_t start);
  // Life down or up by pct percent of its maximum, or a new maximum with the life kept (cut to
  // it). A hit to 0 is a death: life reads 0 until healed or set, whatever --hit-every's floor.
  void hitPlayer(double pct);
  void healPlayer(double pct);
  void setLifeMax(std::int32_t max);
  // The buff list and the belt from now on.
  void setBuffs(std::vector<game::Buff> buffs) { buffList = std::move(buffs); }
  void setBelt(std::vector<game::Flask> belt) { flasks = std::move(belt); }
  // The rows' changes, kept here: what the next reads serve.
  entityScript rows;

  bool OK() override;
  std::uint64_t AreaID() override;
  std::pair<game::Vitals, bool> Vitals(const game::Resource& resource) override;
  Pos PlayerPos() override;
  std::pair<std::vector<game::Entity>, bool> Entities() override;
  std::pair<game::Progress, bool> Progress() override;
  std::pair<std::vector<game::Buff>, bool> Buffs() override;
  std::pair<game::PlayerStats, bool> Stats() override;
  std::pair<bool, bool> PanelOpen() override;
  std::pair<std::vector<game::Flask>, base::MaybeError> Flasks() override;

  // The host's Landmarks callback: the fixture landmarks around the scripted position, or
  // (none, false) while the entities are unreadable.
  std::pair<std::vector<game::Entity>, bool> Landmarks();
  // The host's Routes callback: the stub routes while the fixture serves entities.
  plugin::Options::RoutesAnswer Routes();

 private:
  game::Vitals lifeAfterHits() const;
  // The life read now, made the new base of --hit-every's count.
  void rebaseLife(std::int32_t current, std::int32_t max);
  const Flags& f;

  // Filled once from the flags.
  game::Vitals life, mana, shield;
  bool shieldOK = false;
  float x = 0, y = 0;  // the scripted position, narrowed to 32 bits
  std::vector<game::Flask> flasks;
  bool serveEntities = false;

  // A scenario's changes.
  std::int64_t hitFrom = 0;                // the tick --hit-every counts from
  bool dead = false;                       // killed by a hit, not healed since
  // The portals: how many the run has taken (--zone-at's the first), and the scenario's latest
  // two, each with its number among them (0: none). A scenario's portals start in its current or
  // next tick, never before an earlier one, so of them the latest that has started governs.
  struct portalTaken {
    std::int64_t start = 0;
    std::uint64_t number = 0;
  };
  std::uint64_t portalsTaken = 0;
  portalTaken lastPortal, previousPortal;
  std::optional<std::vector<game::Buff>> buffList;  // replaces the --buffs list
};

}  // namespace larkbench
