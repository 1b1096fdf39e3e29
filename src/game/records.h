// The records through which the game's state travels: a StateSource produces them, the host
// copies them once per tick pass into one Snapshot, and the plugin functions turn that copy
// into Lua values. All are plain values, copied freely.
//
// World units throughout; one terrain grid cell is 250/23 world units. Every value the game may
// fail to read travels with a companion readability flag.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace skylark::game {

// One grid cell in world units.
inline constexpr double GridCell = 250.0 / 23.0;

// A vital resource: "life", "mana" or "es".
using Resource = std::string;

struct Vitals {
  std::int32_t Current = 0;
  std::int32_t Max = 0;  // 0 or less: no pool
};

struct Res {
  std::int32_t Value = 0;
  std::int32_t Cap = 0;
  bool CapOK = false;
  bool OK = false;
};

// Cell values of a walkability grid.
inline constexpr std::uint8_t CellVoid = 0;
inline constexpr std::uint8_t CellMaxGrade = 5;

struct Terrain {
  std::uint64_t Addr = 0;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::vector<std::uint8_t> Data;  // row by row
};

struct Progress {
  std::int32_t Level = 0;
  std::int64_t XP = 0;
  std::int64_t LevelXP = 0;
  std::int64_t NextXP = 0;  // 0 at the level cap
  std::int32_t LevelMax = 0;
};

struct Buff {
  std::string Name;
  float TimeLeft = 0;
  float TotalTime = 0;
  bool Permanent = false;
  std::int64_t Charges = 0;
  // The buff definition's game identity: the live overlay's game reader's; never shown here.
  std::uint64_t Def = 0;
};

struct Flask {
  std::int32_t GridX = 0;
  // The belt row: the live overlay's game reader's; only GridX names a key, never shown here.
  std::int32_t GridY = 0;
  std::uint64_t Entity = 0;
  std::string Path;
  Resource Kind;
  std::int64_t Charges = 0;
  std::int64_t PerUse = 0;
};

struct PlayerStats {
  std::int32_t HPMax = 0;
  std::int32_t MPMax = 0;
  std::int32_t ESMax = 0;
  std::int32_t Armour = 0;
  std::int32_t Str = 0, Dex = 0, Int = 0;
  bool EvasionOK = false;
  std::int32_t Evasion = 0;
  bool KillCountOK = false;
  std::int32_t Spirit = 0;
  std::int32_t SpiritReserved = 0;
  bool SpiritOK = false;
  std::int32_t FireRes = 0, ColdRes = 0, LightRes = 0, ChaosRes = 0;
  bool ResOK = false;
  bool ResDisagreed = false;
  // Resistance entries the sheet's read met: the live overlay's game reader's; never shown here.
  bool fireSeen = false, coldSeen = false, lightSeen = false, chaosSeen = false;
  std::int32_t MoveSpeedPct = 0;
  std::int32_t ItemRarity = 0;
  std::int32_t ItemQuantity = 0;
  std::int32_t KillCount = 0;
  bool Fresh = false;  // set by the host: this snapshot re-read the sheet successfully
};

// One entity row as the host serves it.
struct Entity {
  std::uint64_t Addr = 0;
  std::string Path;
  float X = 0, Y = 0;
  std::string Rarity;
  bool Alive = false;
  bool IsMonster = false;
  std::uint32_t ID = 0;
  std::string Class;
  float Z = 0;
  float Dist = 0;
  bool Hostile = false;
  bool IsNamed = false;
  std::string Name;
  bool Asleep = false;
  bool Targetable = false;
  bool TargetableOK = false;
  bool LifeOK = false;
  std::int32_t HP = 0, HPMax = 0;
  std::int32_t ES = 0, ESMax = 0;
  bool ActorOK = false;
  bool UsingAbility = false;
  bool Moving = false;
  float Bearing = 0;
  bool BearingOK = false;
  float DestX = 0, DestY = 0;
  bool DestOK = false;
  float MoveSpeed = 0;
  bool MoveOK = false;
  std::int32_t AnimID = 0;  // -1 when no animation plays
  float AnimLen = 0;
  float AnimElapsed = 0;
  bool CastAtMe = false;
  float CastDestX = 0, CastDestY = 0;
  bool CastDestOK = false;
  float CastRadius = 0;
  bool CastRadiusOK = false;
  std::string CastSkill;
  std::string CastSkillLive;
  bool Detailed = false;
  bool Remembered = false;
  bool Approximate = false;
};

// One route to show on the map.
struct Route {
  std::string Kind;
  std::vector<double> Pts;  // flat x1, y1, x2, y2, ...
  double Length = 0;
};

}  // namespace skylark::game

namespace skylark::game {

// A grid exists with positive width and height and some cell data.
bool Valid(const Terrain* t);
// The cell at column x, row y; 0 outside the grid or past its data.
std::uint8_t At(const Terrain& t, std::int64_t x, std::int64_t y);
// Cell values 1 to 5 are walkable.
bool Walkable(std::uint8_t value);
// The number of walkable cells; 0 for a grid that is not valid.
std::size_t WalkableCells(const Terrain* t);

// The buff chosen among those named: a permanent match wins (the last one), otherwise the one
// with the most time left (the earliest on a tie). Found false with an empty Buff when none.
std::pair<Buff, bool> HasBuff(const std::vector<Buff>& buffs, const std::vector<std::string>& names);

// Resistances from the sheet; the sheet carries no caps.
Res Fire(const PlayerStats& s);
Res Cold(const PlayerStats& s);
Res Light(const PlayerStats& s);
Res Chaos(const PlayerStats& s);

// A monster that is asleep: an unspawned pack.
inline bool HiddenMonster(const Entity& e) { return e.IsMonster && e.Asleep; }

// "normal" 1, "magic" 2, "rare" 3, "unique" 4, anything else 0 (case-sensitive).
int rarityRank(const std::string& rarity);
// The rarity name for one of the game's rarity words, or empty.
std::string rarityName(const std::string& gameWord);

// The number key of a belt slot: "1" to "9" for slots 0 to 8, empty otherwise.
std::string flaskKey(std::int32_t slot);
// Remaining uses of a flask: Charges / PerUse rounded down, 0 when PerUse is below 1.
std::int64_t flaskUses(const Flask& f);

}  // namespace skylark::game
