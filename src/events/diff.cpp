#include "events/diff.h"

#include "base/saturate.h"

namespace skylark::events {

const entLite* tracked::find(const entKey& k) const {
  auto it = index.find(k);
  return it == index.end() ? nullptr : &list[it->second].second;
}

namespace {

bool isTracked(const game::Entity& e) {
  return e.IsMonster && e.Hostile && !game::HiddenMonster(e);
}

bool isFresh(const game::Entity& e) { return e.Detailed && (e.LifeOK || e.ActorOK); }

// A row that reads alive while its life is read as empty is dead.
bool rowAlive(const game::Entity& e) { return e.Alive && !(e.LifeOK && e.HP <= 0 && e.ES <= 0); }

entLite fromRow(const game::Entity& e) {
  entLite l;
  l.alive = rowAlive(e);
  l.everAlive = l.alive;
  l.lifeOK = e.LifeOK;
  l.hp = e.HP;
  l.hpMax = e.HPMax;
  l.usingAbility = e.UsingAbility;
  l.animID = e.AnimID;
  l.name = e.Name;
  l.path = e.Path;
  l.klass = e.Class;
  l.rarity = e.Rarity;
  l.x = e.X;
  l.y = e.Y;
  return l;
}

Event monsterEvent(std::string_view kind, const entKey& k, const entLite& l, double at,
                   std::uint64_t zone) {
  Event ev;
  ev.Kind = kind;
  ev.At = at;
  ev.Addr = k.addr;
  ev.ID = k.id;
  ev.Name = l.name;
  ev.Path = l.path;
  ev.Class = l.klass;
  ev.Rarity = l.rarity;
  ev.X = l.x;
  ev.Y = l.y;
  ev.Zone = zone;
  return ev;
}

}  // namespace

entDiff diffEntities(const tracked& prev, const std::vector<game::Entity>& cur, double at,
                     std::uint64_t zone) {
  entDiff d;
  for (const game::Entity& row : cur) {
    if (!isTracked(row)) continue;
    entKey k{row.Addr, row.ID};
    if (d.next.index.contains(k)) continue;
    const entLite* p = prev.find(k);
    bool fresh = isFresh(row);

    entLite l;
    if (!p || fresh) {
      l = fromRow(row);
      if (p) l.everAlive = l.alive || p->everAlive;
    } else {
      l = *p;
      l.x = row.X;
      l.y = row.Y;
    }

    if (l.alive && (!p || !p->everAlive)) d.events.push_back(monsterEvent(kindAppeared, k, l, at, zone));
    if (p && fresh) {
      if (p->alive && !l.alive) d.events.push_back(monsterEvent(kindDied, k, l, at, zone));
      bool sameCast = p->usingAbility && row.AnimID == p->animID;
      if (row.ActorOK && row.UsingAbility && !sameCast) {
        Event ev = monsterEvent(kindCast, k, l, at, zone);
        ev.Skill = row.CastSkillLive.empty() ? row.CastSkill : row.CastSkillLive;
        ev.AtMe = row.CastAtMe;
        d.events.push_back(std::move(ev));
      }
    }

    d.next.index.emplace(k, d.next.list.size());
    d.next.list.emplace_back(k, std::move(l));
  }

  for (const auto& [k, a] : prev.list) {
    if (d.next.index.contains(k)) continue;
    if (a.alive && a.lifeOK && a.hpMax > 0 &&
        static_cast<double>(a.hp) <= inferredDeathShare * static_cast<double>(a.hpMax)) {
      Event ev = monsterEvent(kindDied, k, a, at, zone);
      ev.Inferred = true;
      d.events.push_back(std::move(ev));
    }
  }
  return d;
}

std::vector<Event> diffVitals(const vitals& prev, const vitals& cur, double at) {
  std::vector<Event> out;
  if (!prev.ok || !cur.ok || prev.zone != cur.zone) return out;
  if (prev.lifeMax == cur.lifeMax && prev.esMax == cur.esMax) {
    std::int64_t drop = (std::int64_t{prev.life} + prev.es) - (std::int64_t{cur.life} + cur.es);
    if (drop > 0) {
      Event ev;
      ev.Kind = kindDamage;
      ev.At = at;
      // The drop is exact in a double (|drop| < 2^34), and Saturate keeps it within Amount.
      ev.Amount = base::Saturate<std::int32_t>(static_cast<double>(drop));
      ev.Zone = cur.zone;
      out.push_back(std::move(ev));
    }
  }
  if (prev.life > 0 && cur.life <= 0 && cur.lifeMax > 0) {
    Event ev;
    ev.Kind = kindPlayerDied;
    ev.At = at;
    ev.Zone = cur.zone;
    out.push_back(std::move(ev));
  }
  return out;
}

}  // namespace skylark::events
