// Landmark kinds: the five kinds of point of interest an entity class can belong to, the ordered
// groups of classes behind them, the classification of one entity row (Of), and the length and
// end of a route polyline.
//
// A class is matched exactly and case-sensitively. Monsters, and anything whose path lies under
// "Metadata/Monsters/", are never landmarks, whatever their class.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/records.h"

namespace skylark::poikind {

// A landmark kind; the values are fixed, and any other value has the empty key.
enum class Kind : int {
  None = 0,
  Travel = 1,
  Chest = 2,
  Encounter = 3,
  Quest = 4,
  Utility = 5,
};

// "travel", "chests", "encounters", "quest", "utility"; empty for None and any other value.
std::string_view Key(Kind k);

// One entity class of a group, with a label for people.
struct Item {
  std::string Class;
  std::string Label;
};

// One landmark group: its kind, key, label for people and classes, in order.
struct Group {
  poikind::Kind Kind = Kind::None;
  std::string Key;
  std::string Label;
  std::vector<Item> Items;
};

// The landmark groups in order, travel first; built on first use and never changed.
const std::vector<Group>& Groups();

// Entity class -> kind, entered from Groups in order (a later group would win a class listed
// twice; none is). Built on first use and never changed.
const std::unordered_map<std::string, Kind>& Classes();

// The landmark kind of an entity row: None for a monster or a path under "Metadata/Monsters/",
// otherwise the kind of its class, None when the class is not listed.
Kind Of(const game::Entity& e);

// The length of a flat x1, y1, x2, y2, ... polyline: the sum of the straight-line distances
// between consecutive points in order, each computed as a hypotenuse (no intermediate
// overflow). A trailing odd number is not a point and is ignored; fewer than two points give 0.
double PathLength(std::span<const double> pts);

// A route's target: its last complete point, read as PathLength reads the points (a trailing
// odd number is not a point). (0, 0) when there is no point.
std::pair<double, double> LastPoint(std::span<const double> pts);

}  // namespace skylark::poikind
