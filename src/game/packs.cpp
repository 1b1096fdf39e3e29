#include "game/packs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/saturate.h"

namespace skylark::game {

namespace {

constexpr double unknownDist = std::numeric_limits<float>::max();

// The key of the spatial hash: a cell one radius wide.
struct cell {
  std::int64_t x = 0, y = 0;
  bool operator==(const cell&) const = default;
};

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBULL;
  return h ^ (h >> 31);
}

std::uint64_t hashOf(const cell& c) {
  return mix(mix(static_cast<std::uint64_t>(c.x)) + static_cast<std::uint64_t>(c.y));
}

// Union-find over member indices; finding a root halves the path as it goes. Indices are
// 32-bit throughout: an entity list is far shorter than that.
struct forest {
  explicit forest(std::size_t n) : parent(n) {
    for (std::size_t i = 0; i < n; ++i) parent[i] = static_cast<std::uint32_t>(i);
  }
  std::uint32_t find(std::uint32_t i) {
    while (parent[i] != i) {
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  }
  // Joins the group of later into the group of earlier.
  void merge(std::uint32_t earlier, std::uint32_t later) {
    const std::uint32_t a = find(earlier), b = find(later);
    if (a != b) parent[b] = a;
  }
  std::vector<std::uint32_t> parent;
};

// The spatial hash: every member filed under its cell, each cell's members one run of `order`,
// ascending, so that filing and looking up allocate nothing per cell.
//
// Members near a player cover a compact block of cells, and then the cells are a dense grid over
// that block, numbered row by row, so that neighbouring cells sit side by side in memory. When
// the block would hold many more cells than there are members (outlying rows, a tiny radius,
// indices held at the ends of their range) the occupied cells go into an open-addressing table.
class cellIndex {
 public:
  explicit cellIndex(const std::vector<cell>& cells) {
    std::vector<std::uint32_t> cellOf(cells.size());
    if (!tryDense(cells, cellOf)) hashed(cells, cellOf);
    // Counts to run starts, then each member into its run in index order.
    std::vector<std::uint32_t> fill(count());
    for (std::uint32_t id : cellOf) ++fill[id];
    start.resize(count() + 1);
    std::uint32_t sum = 0;
    for (std::size_t id = 0; id < count(); ++id) {
      start[id] = sum;
      sum += fill[id];
      fill[id] = start[id];
    }
    start[count()] = sum;
    order.resize(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      order[fill[cellOf[i]]++] = static_cast<std::uint32_t>(i);
    }
  }

  // Cell ids run from 0 to count() - 1; in a dense grid some of them hold no member.
  std::size_t count() const { return dense ? width * height : keys.size(); }
  cell key(std::size_t id) const {
    if (!dense) return keys[id];
    return {origin.x + static_cast<std::int64_t>(id % width),
            origin.y + static_cast<std::int64_t>(id / width)};
  }
  // The run of order filed under a cell id: [first, last).
  std::pair<std::size_t, std::size_t> run(std::size_t id) const { return {start[id], start[id + 1]}; }
  // The cell id of c, or none when no member can be filed there.
  std::optional<std::size_t> find(const cell& c) const {
    if (dense) {
      if (c.x < origin.x || c.y < origin.y) return std::nullopt;
      const std::uint64_t dx = static_cast<std::uint64_t>(c.x) - static_cast<std::uint64_t>(origin.x);
      const std::uint64_t dy = static_cast<std::uint64_t>(c.y) - static_cast<std::uint64_t>(origin.y);
      if (dx >= width || dy >= height) return std::nullopt;
      return dy * width + dx;
    }
    const std::uint32_t id = slots[slotOf(c)];
    if (id == empty) return std::nullopt;
    return id;
  }
  // Member indices grouped by cell, ascending within each cell.
  const std::vector<std::uint32_t>& members() const { return order; }

 private:
  static constexpr std::uint32_t empty = UINT32_MAX;

  // Files the cells in a dense grid over their bounding block, when the block holds at most a
  // few cells per member.
  bool tryDense(const std::vector<cell>& cells, std::vector<std::uint32_t>& cellOf) {
    cell lo = cells[0], hi = cells[0];
    for (const cell& c : cells) {
      lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
      hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    // Spans as unsigned, so that a block across the whole range cannot overflow.
    const std::uint64_t spanX = static_cast<std::uint64_t>(hi.x) - static_cast<std::uint64_t>(lo.x);
    const std::uint64_t spanY = static_cast<std::uint64_t>(hi.y) - static_cast<std::uint64_t>(lo.y);
    const std::uint64_t limit = 4 * static_cast<std::uint64_t>(cells.size()) + 64;
    if (spanX >= limit || spanY >= limit || (spanX + 1) * (spanY + 1) > limit) return false;
    dense = true;
    origin = lo;
    width = spanX + 1;
    height = spanY + 1;
    for (std::size_t i = 0; i < cells.size(); ++i) cellOf[i] = static_cast<std::uint32_t>(*find(cells[i]));
    return true;
  }

  void hashed(const std::vector<cell>& cells, std::vector<std::uint32_t>& cellOf) {
    std::size_t size = 16;
    while (size < 2 * cells.size()) size *= 2;
    slots.assign(size, empty);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::size_t at = slotOf(cells[i]);
      if (slots[at] == empty) {
        slots[at] = static_cast<std::uint32_t>(keys.size());
        keys.push_back(cells[i]);
      }
      cellOf[i] = slots[at];
    }
  }

  // The slot holding c, or the empty slot where it would go.
  std::size_t slotOf(const cell& c) const {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hashOf(c) & mask;; at = (at + 1) & mask) {
      if (slots[at] == empty || keys[slots[at]] == c) return at;
    }
  }

  bool dense = false;
  cell origin;                // dense: the block's lowest cell
  std::uint64_t width = 0;    // dense: cells per row of the block
  std::uint64_t height = 0;   // dense: rows of the block
  std::vector<std::uint32_t> slots;  // hashed: cell id, or empty
  std::vector<cell> keys;            // hashed: by cell id
  std::vector<std::uint32_t> start;  // by cell id: where its run of order begins; one extra end
  std::vector<std::uint32_t> order;  // member indices grouped by cell
};

// What the clustering needs of a member row, side by side, so that linking and summing read a
// few compact arrays instead of whole entity rows.
struct member {
  float x = 0, y = 0, dist = 0;
  std::int32_t hp = 0, hpMax = 0, es = 0, esMax = 0;
  std::int8_t rank = 0;
  bool named = false, lifeOK = false, casting = false;
  std::uint64_t addr = 0;
  const std::string* rarity = nullptr;
};

void link(const std::vector<member>& members, double radius, forest& groups) {
  const double r2 = radius * radius;
  std::vector<cell> cells(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    cells[i] = {base::SaturateFloor<std::int64_t>(static_cast<double>(members[i].x) / radius),
                base::SaturateFloor<std::int64_t>(static_cast<double>(members[i].y) / radius)};
  }
  const cellIndex index(cells);
  // Positions in the index's order, so that comparing the members of two cells reads two short
  // runs of memory.
  const std::vector<std::uint32_t>& order = index.members();
  std::vector<float> xs(order.size()), ys(order.size());
  for (std::size_t p = 0; p < order.size(); ++p) {
    xs[p] = members[order[p]].x;
    ys[p] = members[order[p]].y;
  }
  // Every pair of members in one cell or in two neighbouring cells is compared once: each cell
  // with itself and with the four neighbours that follow it (right, and the three of the next
  // row), which between them reach every neighbouring pair of cells exactly once. A neighbour
  // beyond the end of the index range does not exist. The pairs within the radius are collected
  // without branching on the distance, then merged, the later member's group into the earlier's.
  static constexpr int forward[4][2] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}};
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> near;
  auto compare = [&](std::size_t a, std::size_t b, std::size_t from, std::size_t to, bool same) {
    if (const std::size_t need = (b - a) * (to - from) + 1; near.size() < need) near.resize(need);
    std::size_t k = 0;
    for (std::size_t p = a; p < b; ++p) {
      const double xa = xs[p], ya = ys[p];
      for (std::size_t q = same ? p + 1 : from; q < to; ++q) {
        const double ddx = xa - xs[q], ddy = ya - ys[q];
        near[k] = {order[p], order[q]};
        k += ddx * ddx + ddy * ddy <= r2;
      }
    }
    for (std::size_t n = 0; n < k; ++n) {
      const auto [i, j] = near[n];
      groups.merge(std::min(i, j), std::max(i, j));
    }
  };
  for (std::size_t id = 0; id < index.count(); ++id) {
    const auto [a, b] = index.run(id);
    if (a == b) continue;
    compare(a, b, a, b, true);
    const cell c = index.key(id);
    for (const auto& [dx, dy] : forward) {
      if ((dx > 0 && c.x == most) || (dy > 0 && c.y == most) || (dy < 0 && c.y == least)) continue;
      const std::optional<std::size_t> other = index.find(cell{c.x + dx, c.y + dy});
      if (!other) continue;
      const auto [from, to] = index.run(*other);
      compare(a, b, from, to, false);
    }
  }
}

}  // namespace

bool lacksPosition(const Entity& e) {
  if (!std::isfinite(e.X) || !std::isfinite(e.Y) || !std::isfinite(e.Dist)) return true;
  return e.X == 0 && e.Y == 0 && static_cast<double>(e.Dist) >= unknownDist;
}

bool packMember(const Entity& e) {
  return e.IsMonster && e.Alive && e.Hostile && !HiddenMonster(e) && !lacksPosition(e);
}

std::vector<Pack> Packs(const std::vector<Entity>& rows, double radius) {
  std::vector<member> members;
  members.reserve(rows.size());
  for (const Entity& e : rows) {
    if (!packMember(e)) continue;
    members.push_back(member{e.X, e.Y, e.Dist, e.HP, e.HPMax, e.ES, e.ESMax,
                             static_cast<std::int8_t>(rarityRank(e.Rarity)), e.IsNamed, e.LifeOK,
                             e.UsingAbility, e.Addr, &e.Rarity});
  }
  if (members.empty()) return {};

  forest groups(members.size());
  // NaN and the infinities are refused by the callers; here they group nothing, like 0.
  if (radius > 0 && std::isfinite(radius)) link(members, radius, groups);

  // The packs in the order their first members open them, with what the finish needs.
  struct opened {
    double sumX = 0, sumY = 0;
    int bestRank = -1;
    std::size_t rarest = 0;  // member index of the rarest member
    Pack pack;
  };
  std::vector<opened> packs;
  std::vector<std::uint32_t> packOf(members.size());  // by member
  {
    std::vector<std::uint32_t> byRoot(members.size(), UINT32_MAX);
    for (std::size_t i = 0; i < members.size(); ++i) {
      std::uint32_t& at = byRoot[groups.find(static_cast<std::uint32_t>(i))];
      if (at == UINT32_MAX) {
        at = static_cast<std::uint32_t>(packs.size());
        opened o;
        o.pack.MinX = o.pack.MaxX = members[i].x;
        o.pack.MinY = o.pack.MaxY = members[i].y;
        o.pack.NearestDist = members[i].dist;
        packs.push_back(std::move(o));
      }
      packOf[i] = at;
      ++packs[at].pack.Count;
    }
  }
  for (opened& o : packs) o.pack.Members.reserve(static_cast<std::size_t>(o.pack.Count));
  for (std::size_t i = 0; i < members.size(); ++i) {
    const member& m = members[i];
    opened& o = packs[packOf[i]];
    Pack& p = o.pack;
    o.sumX += m.x;
    o.sumY += m.y;
    p.MinX = std::min(p.MinX, m.x);
    p.MinY = std::min(p.MinY, m.y);
    p.MaxX = std::max(p.MaxX, m.x);
    p.MaxY = std::max(p.MaxY, m.y);
    p.NearestDist = std::min(p.NearestDist, m.dist);
    if (m.rank > o.bestRank) {  // strictly: the earliest member of the highest rank wins
      o.bestRank = m.rank;
      o.rarest = i;
    }
    p.Named = p.Named || m.named;
    if (m.lifeOK) {
      p.HP += m.hp;
      p.HPMax += m.hpMax;
      p.ES += m.es;
      p.ESMax += m.esMax;
    }
    if (m.casting) ++p.Casting;
    p.Members.push_back(m.addr);
  }
  for (opened& o : packs) {
    Pack& p = o.pack;
    p.CX = static_cast<float>(o.sumX / static_cast<double>(p.Count));
    p.CY = static_cast<float>(o.sumY / static_cast<double>(p.Count));
    p.MaxRarity = *members[o.rarest].rarity;
    std::sort(p.Members.begin(), p.Members.end());
  }
  // Sorting indices moves no pack; each is moved once into its place.
  std::vector<std::uint32_t> rank(packs.size());
  for (std::size_t k = 0; k < rank.size(); ++k) rank[k] = static_cast<std::uint32_t>(k);
  std::stable_sort(rank.begin(), rank.end(), [&packs](std::uint32_t ka, std::uint32_t kb) {
    const Pack& a = packs[ka].pack;
    const Pack& b = packs[kb].pack;
    if (a.NearestDist != b.NearestDist) return a.NearestDist < b.NearestDist;
    if (a.CX != b.CX) return a.CX < b.CX;
    return a.CY < b.CY;
  });
  std::vector<Pack> out;
  out.reserve(packs.size());
  for (std::uint32_t k : rank) out.push_back(std::move(packs[k].pack));
  return out;
}

}  // namespace skylark::game
