// Packs: the hostile, living, awake monsters of an entity list grouped by proximity. Two members
// share a pack exactly when a chain of members leads from one to the other with every step at
// most the radius long (single linkage, the boundary included). A radius of 0 or less, or one
// that is not a finite number, links nothing: every member is a pack of one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/records.h"

namespace skylark::game {

struct Pack {
  std::int64_t Count = 0;
  float CX = 0, CY = 0;  // mean member position
  float MinX = 0, MinY = 0;
  float MaxX = 0, MaxY = 0;
  std::string MaxRarity;  // the rarity of the earliest member of the highest rank
  bool Named = false;     // some member IsNamed
  // Sums over the members with LifeOK.
  std::int64_t HP = 0, HPMax = 0;
  std::int64_t ES = 0, ESMax = 0;
  std::int64_t Casting = 0;  // members with UsingAbility
  float NearestDist = 0;
  std::vector<std::uint64_t> Members;  // member addresses, ascending
};

// A row lacks a position when it sits at (0, 0) with a Dist of at least the largest 32-bit
// float, or when X, Y or Dist is not a finite number.
bool lacksPosition(const Entity& e);

// A row is a pack member when it is a monster, alive, hostile, not hidden (asleep) and does not
// lack a position.
bool packMember(const Entity& e);

// The packs of rows for radius, ordered by NearestDist, then CX, then CY, ties in the order the
// packs were opened (the row order of their first members). Empty when no row is a member.
std::vector<Pack> Packs(const std::vector<Entity>& rows, double radius);

}  // namespace skylark::game
