#include "poikind/poikind.h"

#include <cmath>

namespace skylark::poikind {

std::string_view Key(Kind k) {
  switch (k) {
    case Kind::Travel:
      return "travel";
    case Kind::Chest:
      return "chests";
    case Kind::Encounter:
      return "encounters";
    case Kind::Quest:
      return "quest";
    case Kind::Utility:
      return "utility";
    case Kind::None:
      break;
  }
  return "";
}

const std::vector<Group>& Groups() {
  static const std::vector<Group> groups = {
      {Kind::Travel,
       "travel",
       "travel",
       {{"AreaTransition", "area transitions"},
        {"Waypoint", "waypoints"},
        {"Checkpoint", "checkpoints"},
        {"Portal", "portals"},
        {"MapTravel", "map layout: ways onward (approximate)"}}},
      {Kind::Chest,
       "chests",
       "chests",
       {{"Chest", "chests"}, {"Strongbox", "strongboxes"}, {"AbyssChest", "abyssal chests"}}},
      {Kind::Encounter,
       "encounters",
       "encounters",
       {{"Shrine", "shrines"},
        {"Ritual", "ritual altars"},
        {"Expedition", "expedition markers"},
        {"Abyss", "abyss cracks"},
        {"AbyssNode", "abyss nodes"},
        {"Monolith", "monoliths"},
        {"VaalBeacon", "Vaal beacons"},
        {"MapArena", "map layout: arenas (approximate)"}}},
      {Kind::Quest,
       "quest",
       "quest objects",
       {{"QuestObject", "quest objects, levers, gates, doors"},
        {"Glyph", "glyphs"},
        {"MapQuest", "map layout: quest areas (approximate)"}}},
      {Kind::Utility,
       "utility",
       "utility",
       {{"Stash", "stash"},
        {"Well", "wells"},
        {"Locker", "lockers"},
        {"MapUtility", "map layout: utility (approximate)"}}},
  };
  return groups;
}

const std::unordered_map<std::string, Kind>& Classes() {
  static const std::unordered_map<std::string, Kind> classes = [] {
    std::unordered_map<std::string, Kind> m;
    for (const Group& g : Groups()) {
      for (const Item& it : g.Items) m[it.Class] = g.Kind;
    }
    return m;
  }();
  return classes;
}

Kind Of(const game::Entity& e) {
  if (e.IsMonster || e.Path.starts_with("Metadata/Monsters/")) return Kind::None;
  const auto& classes = Classes();
  const auto it = classes.find(e.Class);
  return it == classes.end() ? Kind::None : it->second;
}

double PathLength(std::span<const double> pts) {
  double total = 0;
  for (std::size_t i = 2; i + 1 < pts.size(); i += 2) {
    total += std::hypot(pts[i] - pts[i - 2], pts[i + 1] - pts[i - 1]);
  }
  return total;
}

std::pair<double, double> LastPoint(std::span<const double> pts) {
  const std::size_t whole = pts.size() - pts.size() % 2;
  if (whole < 2) return {0, 0};
  return {pts[whole - 2], pts[whole - 1]};
}

}  // namespace skylark::poikind
