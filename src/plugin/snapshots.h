// The game copy served to plugins. Once per tick pass refresh builds a new Snapshot from the
// game source and the embedder's callbacks, keeping what lives across passes: the character
// sheet read at most every 2 s, the belt read at most every 500 ms (a failed read keeps the last
// good one), the last non-zero area id and the focus of the previous pass. Readers take the
// current snapshot as a whole; it is replaced as a whole, so a reader never sees a mixture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <mutex>
#include <vector>

#include "base/chrono.h"
#include "base/clock.h"
#include "game/packs.h"
#include "game/records.h"
#include "game/snapshot.h"
#include "plugin/options.h"

namespace skylark::plugin {

inline constexpr std::chrono::seconds statsInterval{2};
inline constexpr std::chrono::milliseconds flaskInterval{500};
// The most radii whose packs one snapshot remembers.
inline constexpr std::size_t packMemoCap = 16;

using PackList = std::shared_ptr<const std::vector<game::Pack>>;

class snapshots {
 public:
  // Uptime counts from now on gameClock.
  explicit snapshots(base::Clock& gameClock);

  // Builds the next snapshot from opt's game and callbacks and makes it current. focusLost is
  // called, before the snapshot is complete, when the previous refresh saw focus and this one
  // does not. now is the game time of the refresh, a reading the caller has just taken.
  void refresh(const Options& opt, const std::function<void()>& focusLost, base::TimePoint now);
  // The same at the game clock's present time.
  void refresh(const Options& opt, const std::function<void()>& focusLost) {
    refresh(opt, focusLost, clock.Now());
  }
  // The current snapshot; all-empty before the first refresh.
  std::shared_ptr<const game::Snapshot> current() const;
  // The packs of the current snapshot's entities for radius, with its EntitiesOK. Each radius
  // (the exact value) is computed once per snapshot, for the first packMemoCap radii; later
  // ones are computed on every call.
  std::pair<PackList, bool> packs(double radius);

 private:
  base::Clock& clock;
  base::TimePoint started;

  // A plain mutex: readers hold it only to copy the pointer, and a reader-writer lock cost the
  // tick pass more than concurrent readers could save. packs holds it through a computation.
  mutable std::mutex mu;
  std::shared_ptr<const game::Snapshot> snap;
  std::vector<std::pair<double, PackList>> packMemo;  // emptied at every refresh
  // The snapshot the last refresh replaced, built into again by the next one unless a reader
  // still holds it; touched only by refresh.
  std::shared_ptr<game::Snapshot> spare;

  // Touched only by refresh, which runs in the tick pass.
  std::uint64_t lastArea = 0;
  std::optional<base::TimePoint> lastFlasks;
  std::optional<base::TimePoint> lastStats;
  game::PlayerStats statsCache;
  bool statsOK = false;
  std::vector<game::Flask> flaskCache;
  bool lastFocused = false;
};

}  // namespace skylark::plugin
