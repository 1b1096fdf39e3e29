// The scripted game: larkbench's StateSource. Its answers are a pure function of the command
// line's flags and the current tick number; it keeps no memory between calls and may be asked
// any number of times per tick.
#pragma once

#include "runner/namespaces.h"

#include <cstdint>
#include <vector>

#include "game/records.h"
#include "plugin/options.h"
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
  explicit fakeState(const Flags& flags);

  std::int64_t tick = 0;  // 0 until the first tick; set by the runner at the start of each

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
  const Flags& f;

  // Filled once from the flags.
  game::Vitals life, mana, shield;
  bool shieldOK = false;
  float x = 0, y = 0;  // the scripted position, narrowed to 32 bits
  std::vector<game::Flask> flasks;
  bool serveEntities = false;
};

}  // namespace larkbench
