#include "terraingen/generate.h"

#include <algorithm>
#include <cstdlib>

namespace skylark::terraingen {

namespace {

// Ground of 0 kept all round the grid.
constexpr std::int64_t border = 3;
// Rooms tried before a plan is given up as unfillable.
constexpr int maxRooms = 100000;

std::int64_t absI(std::int64_t v) { return v < 0 ? -v : v; }

struct Room {
  std::int64_t cx = 0, cy = 0, rx = 0, ry = 0;
  bool ellipse = false;
  bool pillars = false;
};

// Integer geometry only, so that the shapes are the same everywhere.
bool inRoom(const Room& r, std::int64_t x, std::int64_t y) {
  const std::int64_t dx = x - r.cx, dy = y - r.cy;
  if (absI(dx) > r.rx || absI(dy) > r.ry) return false;
  if (r.ellipse) {
    if (dx * dx * r.ry * r.ry + dy * dy * r.rx * r.rx > r.rx * r.rx * r.ry * r.ry) return false;
  } else {
    const std::int64_t chamfer = std::min(r.rx, r.ry) / 3;
    if (absI(dx) + absI(dy) > r.rx + r.ry - chamfer) return false;
  }
  if (r.pillars) {
    // Four 3 x 3 columns halfway between the centre and the walls.
    const std::int64_t px = r.rx / 2, py = r.ry / 2;
    if (absI(absI(dx) - px) <= 1 && absI(absI(dy) - py) <= 1) return false;
  }
  return true;
}

// Carves walkable cells until the plan's count is reached. Every carving step adds cells next
// to cells already carved, so whenever the count is reached the ground carved so far is one
// connected piece.
class Builder {
 public:
  explicit Builder(const Plan& p)
      : plan_(p), w_(p.width), h_(p.height), mask_(w_ * h_, 0), seen_(w_ * h_, 0) {}

  bool Full() const { return count_ >= plan_.walkable; }
  std::size_t Count() const { return count_; }
  std::vector<std::uint8_t>& Mask() { return mask_; }

  void Carve(std::int64_t x, std::int64_t y) {
    if (Full()) return;
    std::uint8_t& c = mask_[y * w_ + x];
    if (c == 0) {
      c = 1;
      ++count_;
    }
  }

  // The room's cells in breadth-first order from its centre.
  void CarveRoom(const Room& r) {
    ++epoch_;
    queue_.clear();
    queue_.push_back(r.cy * w_ + r.cx);
    seen_[r.cy * w_ + r.cx] = epoch_;
    for (std::size_t i = 0; i < queue_.size() && !Full(); ++i) {
      const std::int64_t at = queue_[i], x = at % w_, y = at / w_;
      Carve(x, y);
      const std::int64_t next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
      for (const auto& n : next) {
        if (!inBounds(n[0], n[1]) || !inRoom(r, n[0], n[1])) continue;
        std::uint32_t& s = seen_[n[1] * w_ + n[0]];
        if (s == epoch_) continue;
        s = epoch_;
        queue_.push_back(n[1] * w_ + n[0]);
      }
    }
  }

  // A corridor `width` cells wide from (ax, ay) to (bx, by), one leg along each axis: a square
  // of side `width` moved one cell at a time.
  void CarveCorridor(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                     std::int64_t width, bool acrossFirst) {
    const std::int64_t half = width / 2;
    auto square = [&](std::int64_t x, std::int64_t y) {
      for (std::int64_t sy = y - half; sy <= y + half; ++sy) {
        for (std::int64_t sx = x - half; sx <= x + half; ++sx) {
          if (inBounds(sx, sy)) Carve(sx, sy);
        }
      }
    };
    std::int64_t x = ax, y = ay;
    square(x, y);
    auto alongX = [&] {
      while (x != bx && !Full()) square(x += (bx > x ? 1 : -1), y);
    };
    auto alongY = [&] {
      while (y != by && !Full()) square(x, y += (by > y ? 1 : -1));
    };
    if (acrossFirst) {
      alongX();
      alongY();
    } else {
      alongY();
      alongX();
    }
  }

 private:
  bool inBounds(std::int64_t x, std::int64_t y) const {
    return x >= border && y >= border && x < w_ - border && y < h_ - border;
  }

  const Plan& plan_;
  std::int64_t w_, h_;
  std::vector<std::uint8_t> mask_;
  std::size_t count_ = 0;
  std::vector<std::uint32_t> seen_;
  std::uint32_t epoch_ = 0;
  std::vector<std::int64_t> queue_;
};

Room makeRoom(const Plan& p, Random& rnd) {
  Room r;
  r.rx = rnd.Between(p.roomMin, p.roomMax);
  r.ry = rnd.Between(p.roomMin, p.roomMax);
  r.ellipse = rnd.Chance(40);
  r.pillars = r.rx >= 12 && r.ry >= 12 && rnd.Chance(30);
  return r;
}

bool fits(const Plan& p, const Room& r) {
  return r.cx - r.rx >= border + 1 && r.cy - r.ry >= border + 1 &&
         r.cx + r.rx < p.width - border - 1 && r.cy + r.ry < p.height - border - 1;
}

// The first room: somewhere in the middle third of one side.
void placeFirst(const Plan& p, Room& r, Random& rnd) {
  r.cx = border + 1 + r.rx + rnd.Between(0, p.width / 8);
  r.cy = rnd.Between(p.height / 3, 2 * p.height / 3);
}

std::int64_t corridorWidth(const Plan& p, Random& rnd) {
  return rnd.Between(p.corridorMin / 2, p.corridorMax / 2) * 2 + 1;
}

// Walkability grades: 1 on the cells beside the void, rising by one a cell inwards up to 5,
// with a few rougher patches graded lower.
void grade(const Plan& p, std::vector<std::uint8_t>& cells, const std::vector<Room>& rooms,
           Random& rnd) {
  const std::int64_t w = p.width, h = p.height;
  constexpr std::uint8_t unknown = 255;
  std::vector<std::int64_t> queue;
  for (std::int64_t i = 0; i < w * h; ++i) {
    if (cells[i] == 0) continue;
    // A border of void surrounds every walkable cell, so the neighbours are inside the grid.
    const bool edge = cells[i - 1] == 0 || cells[i + 1] == 0 || cells[i - w] == 0 ||
                      cells[i + w] == 0;
    cells[i] = edge ? 1 : unknown;
    if (edge) queue.push_back(i);
  }
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const std::int64_t i = queue[q];
    if (cells[i] >= game::CellMaxGrade) continue;
    for (std::int64_t n : {i - 1, i + 1, i - w, i + w}) {
      if (cells[n] != unknown) continue;
      cells[n] = static_cast<std::uint8_t>(cells[i] + 1);
      queue.push_back(n);
    }
  }
  for (std::uint8_t& c : cells) {
    if (c == unknown) c = game::CellMaxGrade;
  }
  const std::size_t patches = rooms.size() / 2 + 1;
  for (std::size_t k = 0; k < patches; ++k) {
    const Room& r = rooms[rnd.Between(0, static_cast<std::int64_t>(rooms.size()) - 1)];
    const std::int64_t px = r.cx + rnd.Between(-r.rx, r.rx), py = r.cy + rnd.Between(-r.ry, r.ry);
    const std::int64_t radius = rnd.Between(2, 5), drop = rnd.Between(1, 2);
    for (std::int64_t y = py - radius; y <= py + radius; ++y) {
      for (std::int64_t x = px - radius; x <= px + radius; ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h || absI(x - px) + absI(y - py) > radius) continue;
        std::uint8_t& c = cells[y * w + x];
        if (c != 0) c = static_cast<std::uint8_t>(std::max<std::int64_t>(1, c - drop));
      }
    }
  }
}

}  // namespace

std::uint64_t Random::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::int64_t Random::Between(std::int64_t lo, std::int64_t hi) {
  const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
  return lo + static_cast<std::int64_t>(Next() % span);
}

bool Random::Chance(int percent) { return Between(0, 99) < percent; }

const std::vector<Plan>& Plans() {
  static const std::vector<Plan> plans = {
      {"town", "c_g1_town.terrain.gz", "C_G1_town", 760, 690, 20562, 0x70776E1ull,
       /*room*/ 7, 18, /*corridor*/ 3, 5, /*step*/ 30, 70},
      {"large", "g1_6.terrain.gz", "G1_6", 1726, 1725, 269164, 0x6C61726765ull,
       /*room*/ 10, 36, /*corridor*/ 3, 7, /*step*/ 90, 200},
  };
  return plans;
}

game::Terrain Generate(const Plan& plan) {
  Random rnd(plan.seed);
  Builder b(plan);
  std::vector<Room> rooms;

  Room first = makeRoom(plan, rnd);
  placeFirst(plan, first, rnd);
  b.CarveRoom(first);
  rooms.push_back(first);

  // First a main path of rooms across the zone towards a far corner, then side rooms off random
  // earlier ones, each put where it is farthest from the rooms already there, so the ground
  // spreads over the zone; now and then a second corridor closes a loop.
  const std::int64_t goalX = first.cx < plan.width / 2 ? plan.width - 1 : 0;
  const std::int64_t goalY = first.cy < plan.height / 2 ? plan.height - 1 : 0;
  bool mainPath = true;
  auto manhattan = [](const Room& r, std::int64_t x, std::int64_t y) {
    return absI(r.cx - x) + absI(r.cy - y);
  };
  for (int tries = 0; !b.Full() && tries < maxRooms; ++tries) {
    const std::int64_t last = static_cast<std::int64_t>(rooms.size()) - 1;
    Room r = makeRoom(plan, rnd);
    Room best = r;
    std::int64_t bestScore = -1, bestAnchor = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
      const std::int64_t a = mainPath ? last : rnd.Between(0, last);
      const std::int64_t dist = rnd.Between(plan.stepMin, plan.stepMax);
      const std::int64_t dx = rnd.Between(-dist, dist);
      const std::int64_t dy = rnd.Chance(50) ? dist - absI(dx) : absI(dx) - dist;
      Room c = r;
      c.cx = rooms[a].cx + dx;
      c.cy = rooms[a].cy + dy;
      if (!fits(plan, c)) continue;
      std::int64_t score;
      if (mainPath) {
        score = plan.width + plan.height - manhattan(c, goalX, goalY);
      } else {
        score = plan.width + plan.height;
        for (const Room& o : rooms) score = std::min(score, manhattan(o, c.cx, c.cy));
      }
      if (score > bestScore) {
        bestScore = score;
        best = c;
        bestAnchor = a;
      }
    }
    if (bestScore < 0) continue;  // nothing fitted: try again
    r = best;
    const Room anchor = rooms[bestAnchor];
    b.CarveCorridor(anchor.cx, anchor.cy, r.cx, r.cy, corridorWidth(plan, rnd), rnd.Chance(50));
    b.CarveRoom(r);
    if (rnd.Chance(20)) {
      // A loop to the nearest other room, when it is close.
      std::int64_t near = -1, nearDist = 2 * plan.stepMax;
      for (std::int64_t i = 0; i <= last; ++i) {
        const std::int64_t d = manhattan(rooms[i], r.cx, r.cy);
        if (i != bestAnchor && d < nearDist) near = i, nearDist = d;
      }
      if (near >= 0) {
        b.CarveCorridor(r.cx, r.cy, rooms[near].cx, rooms[near].cy, corridorWidth(plan, rnd),
                        rnd.Chance(50));
      }
    }
    rooms.push_back(r);
    if (mainPath && manhattan(r, goalX, goalY) < (plan.width + plan.height) / 6) mainPath = false;
  }
  if (b.Count() != plan.walkable) return {};

  game::Terrain t;
  t.Width = plan.width;
  t.Height = plan.height;
  t.Data = std::move(b.Mask());
  grade(plan, t.Data, rooms, rnd);
  return t;
}

}  // namespace skylark::terraingen
