/*
 * Maps each world call's name to an op that checks its arguments, calls announce to print the
 * call's line, and then changes the run's world: the scripted game's flags and rows, the keyboard,
 * or the host. Every op makes its checks before announce, so a rejected call prints no line. Call
 * finds the op by name and hands it an announce that reports the line with the id the op may have
 * set. Handle calls share rowCall, which edits a copy of the row's change and stores it only once
 * the call's own checks pass. Work that should not count against a call's budget, such as a
 * terrain load or a reload, is only marked here and carried out by afterCall.
 */
#include "runner/world_calls.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "base/format.h"
#include "base/saturate.h"
#include "runner/fixtures.h"
#include "runner/world_args.h"

namespace larkbench {

namespace {

using namespace worldargs;
using base::MakeError;

// Every added row costs every later tick, so a scenario adds a bounded number.
constexpr std::size_t maxAddedRows = 1000;

// The flags world.set may change, by their names with "_" for "-".
const std::set<std::string>& settableFlags() {
  // Built once on first use; the names use "-", and callSet turns each "_" of a field name into
  // "-" before looking it up here.
  static const std::set<std::string> names = {
      "life",          "mana",          "shield",       "x",           "y",
      "level",         "xp",            "focused",      "map",         "tac",
      "panel-open",    "panel-unknown", "not-ok",       "pos-unreadable", "buffs",
      "buffs-unknown", "no-flasks",     "stats",        "entities",    "movement",
      "damage",        "hit-every",     "boss-dist",    "ability-at",  "ability-every",
      "anim-len",      "idle-ms",       "mouse-x",      "mouse-y",     "mouse-buttons",
      "held-keys",     "entity-rules",  "hide-hidden",  "terrain",
  };
  return names;
}

// Every flag is parsed into scratch, a copy of gameFlags, so a bad flag or the level cap rejects
// the whole call and leaves gameFlags as it was.
MaybeError callSet(worldCalls& s, const worldCall& c, std::int64_t&, const announceFn& announce) {
  if (MaybeError e = arity(c, 0, 1, 1)) return e;
  if (MaybeError e = want(c.args[0], K::table, "the argument")) return e;
  if (!c.args[0].items.empty()) return base::Error("takes named flags, not a list");
  world& w = s.w;
  Flags scratch = w.gameFlags;
  std::vector<std::string> flags;
  for (const auto& [name, v] : c.args[0].fields) {
    std::string flag = name;
    for (char& ch : flag) ch = ch == '_' ? '-' : ch;
    // Only the "_" spelling is accepted: hit_every becomes hit-every and passes, while a field
    // spelled hit-every is rejected even though its flag exists.
    if (!settableFlags().count(flag) || name.find('-') != std::string::npos) {
      return MakeError("no flag of the scripted game is called %q", name);
    }
    if (v.kind == K::table || v.kind == K::nil) {
      return MakeError("%s takes a value, not %s", name, kindName(v.kind));
    }
    // For example, hit_every = 3 is parsed as the single argument "-hit-every=3".
    ParseResult parsed = ParseFlags({"-" + flag + "=" + FlagText(v)}, scratch);
    if (parsed.outcome != ParseResult::Outcome::parsed) return base::Error(parsed.complaint);
    flags.push_back(flag);
  }
  // The cap is checked on the result of all the flags together, after each one has parsed.
  if (scratch.level > 100) {
    return MakeError("level %d is above the level cap of 100", scratch.level);
  }
  announce();
  w.gameFlags = scratch;
  // Only the flags this call named are reread; a terrain is recorded here and loaded later by
  // afterCall.
  for (const std::string& flag : flags) {
    w.scripted.reread(flag);
    // A fixture is loaded after the call, so that inflating it costs the scenario no budget.
    if (flag == "terrain") {
      s.pendingTerrain = scratch.terrain;
      s.terrainWhere = c.where;
    }
  }
  const Flags& g = w.gameFlags;
  // The keyboard is reread from the final flags on every call, whichever flags changed.
  w.keys.reread(splitList(g.heldKeys), splitList(g.mouseButtons), g.idleMs, g.mouseX, g.mouseY);
  return std::nullopt;
}

MaybeError callZone(worldCalls& s, const worldCall& c, std::int64_t&, const announceFn& announce) {
  if (MaybeError e = arity(c, 0, 0, 0)) return e;
  announce();
  // The portal takes the tick from startTick, so a call from on_input takes effect in the next
  // tick.
  s.w.scripted.portal(startTick(c));
  return std::nullopt;
}

// press, hold and release: one or more key names.
opFn keysCall(void (*apply)(worldCalls&, const worldCall&, const std::string&)) {
  // Between 1 and 16 key names; all are checked before any is applied, so an empty third key
  // applies none of them.
  return [apply](worldCalls& s, const worldCall& c, std::int64_t&, const announceFn& announce) -> MaybeError {
    if (MaybeError e = arity(c, 0, 1, 16)) return e;
    for (const scenarioValue& v : c.args) {
      if (MaybeError e = want(v, K::text, "a key")) return e;
      if (v.text.empty()) return base::Error("a key must not be empty");
    }
    announce();
    for (const scenarioValue& v : c.args) apply(s, c, v.text);
    return MaybeError{};
  };
}

// player.hit and player.heal: a percent of the maximum.
opFn lifeCall(void (fakeState::*apply)(double)) {
  return [apply](worldCalls& s, const worldCall& c, std::int64_t&,
                 const announceFn& announce) -> MaybeError {
    if (MaybeError e = arity(c, 0, 1, 1)) return e;
    double pct = 0;
    if (MaybeError e = finite(c.args[0], "the percent", pct)) return e;
    // Only negatives are refused here; any limit above 0 is left to the apply method.
    if (pct < 0) return MakeError("the percent must be 0 or more, not %v", pct);
    announce();
    (s.w.scripted.*apply)(pct);
    return MaybeError{};
  };
}

MaybeError callLifeMax(worldCalls& s, const worldCall& c, std::int64_t&,
                       const announceFn& announce) {
  if (MaybeError e = arity(c, 0, 1, 1)) return e;
  std::int64_t max = 0;
  // The range is 1 to int32Max, so the cast to std::int32_t below is exact.
  if (MaybeError e = whole(c.args[0], "the maximum", 1, int32Max, max)) return e;
  announce();
  s.w.scripted.setLifeMax(static_cast<std::int32_t>(max));
  return std::nullopt;
}

// id receives the new row's ID, and any absent field keeps the default set below.
MaybeError callAdd(worldCalls& s, const worldCall& c, std::int64_t& id,
                   const announceFn& announce) {
  if (MaybeError e = arity(c, 0, 0, 1)) return e;
  const scenarioValue& r = c.args.empty() ? emptyTable() : c.args[0];
  if (MaybeError e = record(r, "the monster", {"rarity", "dx", "dy", "life", "life_max", "es",
                                               "es_max", "name", "asleep", "hostile"})) {
    return e;
  }
  std::string rarity = "normal", name;
  double dx = 0, dy = 0;
  std::int64_t life = 120, lifeMax = 150, es = 0, esMax = 0;
  bool asleep = false, hostile = true;
  MaybeError e;
  // Each read runs only while no error has occurred, so the error returned is the first one met in
  // this order.
  if (!e) e = opt(r, "rarity", rarity, readText);
  if (!e && rarity != "normal" && rarity != "magic" && rarity != "rare" && rarity != "unique") {
    e = MakeError("rarity must be normal, magic, rare or unique, not %q", rarity);
  }
  if (!e) e = opt(r, "dx", dx, readFinite);
  if (!e) e = opt(r, "dy", dy, readFinite);
  if (!e) e = opt(r, "life", life, readWhole(0, int32Max));
  if (!e) e = opt(r, "life_max", lifeMax, readWhole(0, int32Max));
  if (!e) e = opt(r, "es", es, readWhole(0, int32Max));
  if (!e) e = opt(r, "es_max", esMax, readWhole(0, int32Max));
  if (!e) e = opt(r, "name", name, readText);
  if (!e) e = opt(r, "asleep", asleep, readBool);
  if (!e) e = opt(r, "hostile", hostile, readBool);
  if (e) return e;
  // The cap is checked only after every field is valid.
  if (s.w.scripted.rows.added.size() >= maxAddedRows) {
    return MakeError("the world holds at most %d added monsters", maxAddedRows);
  }
  // id is set before announce so that the line printed for the call can carry the new ID; IDs then
  // count up from nextID.
  id = s.nextID;
  announce();
  addedRow row{monsterTemplate(rarity), dx, dy};
  row.row.ID = s.nextID++;
  // The casts are exact because each of these values was read within 0 to int32Max.
  row.row.HP = static_cast<std::int32_t>(life);
  row.row.HPMax = static_cast<std::int32_t>(lifeMax);
  row.row.ES = static_cast<std::int32_t>(es);
  row.row.ESMax = static_cast<std::int32_t>(esMax);
  row.row.Name = name;
  row.row.IsNamed = !name.empty();
  row.row.Asleep = asleep;
  row.row.Hostile = hostile;
  // Entering the ID in rowIDs lets the monster: handle calls find this row.
  s.rowIDs.insert(row.row.ID);
  s.w.scripted.rows.added.push_back(std::move(row));
  return std::nullopt;
}

MaybeError callFixture(worldCalls&, const worldCall& c, std::int64_t& id,
                       const announceFn& announce) {
  if (MaybeError e = arity(c, 0, 1, 1)) return e;
  // id is set here, before the fixture check, and the call adds nothing: the fixture's IDs are
  // already in rowIDs from the constructor.
  if (MaybeError e = whole(c.args[0], "the ID", 0, int32Max, id)) return e;
  const std::vector<std::uint32_t>& ids = fixtureIDs();
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
    return MakeError("the fixture has no row with ID %d", id);
  }
  announce();
  return std::nullopt;
}

// A handle's call: the row it names, then its own checks and effect on the row's change.
opFn rowCall(std::size_t lo, std::size_t hi,
             std::function<MaybeError(worldCalls&, const worldCall&, rowChange&)> apply) {
  return [=](worldCalls& s, const worldCall& c, std::int64_t&,
             const announceFn& announce) -> MaybeError {
    // The handle's number goes through int64 into uint32, and the comparison below rejects any
    // value that changes on the way: 2.5 becomes 2 and -1 becomes 4294967295, so both fail.
    const std::uint32_t id = static_cast<std::uint32_t>(base::Saturate<std::int64_t>(c.args[0].n));
    if (c.args[0].n != id || !s.rowIDs.count(id)) {
      return MakeError("no row has ID %v", c.args[0].n);
    }
    // The counts exclude the handle: monster:move takes dx and dy, and monster:kill takes nothing.
    if (MaybeError e = arity(c, 1, lo, hi)) return e;
    // apply edits a copy, so a failing check leaves the stored change with its old values.
    rowChange change = s.w.scripted.rows.changes[id];
    if (MaybeError e = apply(s, c, change)) return e;
    announce();
    s.w.scripted.rows.changes[id] = change;
    return MaybeError{};
  };
}

MaybeError moveRow(worldCalls&, const worldCall& c, rowChange& r) {
  double dx = 0, dy = 0;
  if (MaybeError e = finite(c.args[1], "dx", dx)) return e;
  if (MaybeError e = finite(c.args[2], "dy", dy)) return e;
  // Moves add up: two moves by 1 and 2 leave dx at 3.
  r.dx += dx;
  r.dy += dy;
  return std::nullopt;
}

MaybeError hitRow(worldCalls&, const worldCall& c, rowChange& r) {
  std::int64_t n = 0;
  if (MaybeError e = whole(c.args[1], "the life taken", 0, int32Max, n)) return e;
  // The sum is taken in double and saturated, so repeated hits cannot overflow taken.
  r.taken = base::Saturate<std::int64_t>(static_cast<double>(r.taken) + static_cast<double>(n));
  return std::nullopt;
}

MaybeError staleRow(worldCalls&, const worldCall& c, rowChange& r) {
  bool on = true;
  // With no second argument, the call marks the row stale.
  if (c.args.size() > 1) {
    if (MaybeError e = readBool(c.args[1], "on", on)) return e;
  }
  r.stale = on;
  return std::nullopt;
}

MaybeError castRow(worldCalls& s, const worldCall& c, rowChange& r) {
  const scenarioValue& rec = c.args.size() > 1 ? c.args[1] : emptyTable();
  if (MaybeError e = record(rec, "the cast", {"skill", "ms", "at_me", "dest_x", "dest_y"})) {
    return e;
  }
  scriptedCast cast;
  cast.skill = "Fixture Overhead Smash";
  // Defaults: 1800 ms gives an animation of 1.8 seconds, cast with the fixture skill.
  double ms = 1800;
  MaybeError e;
  if (!e) e = opt(rec, "skill", cast.skill, readText);
  if (!e) e = opt(rec, "ms", ms, readFinite);
  if (!e && ms < 0) e = MakeError("ms must be 0 or more, not %v", ms);
  if (!e) e = opt(rec, "at_me", cast.atMe, readBool);
  if (!e) e = opt(rec, "dest_x", cast.destX, readFinite);
  if (!e) e = opt(rec, "dest_y", cast.destY, readFinite);
  if (e) return e;
  // Exactly one of the two fields present is an error; with both or neither, destOK tells which.
  if (!rec.field("dest_x") != !rec.field("dest_y")) {
    return base::Error("a landing point takes both dest_x and dest_y");
  }
  cast.destOK = rec.field("dest_x") != nullptr;
  cast.animLen = ms / 1000;
  cast.ticks = castTicks(cast.animLen);
  cast.start = startTick(c);
  // Each scripted cast has an animation of its own, so that one right after another is a new
  // cast to the historian.
  cast.animID = s.nextCastAnim;
  // Wraps at INT32_MAX back to 4243 rather than overflowing, which keeps clear of the fixture
  // cast's 4242.
  s.nextCastAnim = s.nextCastAnim == INT32_MAX ? 4243 : s.nextCastAnim + 1;
  r.cast = cast;
  return std::nullopt;
}

// buffs.set and flasks.set: a list of records, each read by one.
template <class T>
opFn listCall(std::set<std::string> fields, MaybeError (*read)(const scenarioValue&, T&),
              void (fakeState::*apply)(std::vector<T>)) {
  // The argument must be a pure list; each item is checked against fields and read into a new
  // element, and the list replaces the old one only once every item has been read.
  return [=](worldCalls& s, const worldCall& c, std::int64_t&,
             const announceFn& announce) -> MaybeError {
    if (MaybeError e = arity(c, 0, 1, 1)) return e;
    if (MaybeError e = want(c.args[0], K::table, "the list")) return e;
    if (!c.args[0].fields.empty()) return base::Error("takes a list of records");
    std::vector<T> list;
    for (const scenarioValue& item : c.args[0].items) {
      if (MaybeError e = record(item, "a record", fields)) return e;
      // If an item fails, the partly built list is dropped and nothing is applied.
      if (MaybeError e = read(item, list.emplace_back())) return e;
    }
    announce();
    (s.w.scripted.*apply)(std::move(list));
    return MaybeError{};
  };
}

MaybeError readBuff(const scenarioValue& r, game::Buff& b) {
  double left = 0, total = 0;
  MaybeError e;
  if (!e) e = opt(r, "name", b.Name, readText);
  if (!e) e = opt(r, "time_left", left, readFinite);
  if (!e) e = opt(r, "total_time", total, readFinite);
  if (!e) e = opt(r, "permanent", b.Permanent, readBool);
  if (!e) e = opt(r, "charges", b.Charges, readWhole(0, 9e15));
  b.TimeLeft = narrow(left);
  b.TotalTime = narrow(total);
  return e;
}

MaybeError readFlask(const scenarioValue& r, game::Flask& f) {
  std::int64_t slot = 1;
  std::string kind = "life";
  MaybeError e;
  if (!e) e = opt(r, "slot", slot, readWhole(1, int32Max));
  if (!e) e = opt(r, "kind", kind, readText);
  if (!e && kind != "life" && kind != "mana") {
    e = MakeError("kind must be life or mana, not %q", kind);
  }
  if (!e) e = opt(r, "charges", f.Charges, readWhole(0, 9e15));
  if (!e) e = opt(r, "per_use", f.PerUse, readWhole(0, 9e15));
  if (!e) e = opt(r, "path", f.Path, readText);
  // Slots count from 1 while GridX counts from 0: slot 3 gives GridX 2, and the default slot 1
  // gives 0.
  f.GridX = static_cast<std::int32_t>(slot - 1);
  f.Kind = kind;
  return e;
}

// Names with "." act on the world, and names with ":" are called through a monster handle whose ID
// comes first.
std::map<std::string, opFn> makeOps() {
  std::map<std::string, opFn> table = {
      {"set", callSet},
      {"zone", callZone},
      {"press", keysCall([](worldCalls& s, const worldCall& c, const std::string& k) {
         s.w.keys.press(k, c.afterPass);
       })},
      {"hold", keysCall([](worldCalls& s, const worldCall&, const std::string& k) {
         s.w.keys.hold(k);
       })},
      {"release", keysCall([](worldCalls& s, const worldCall&, const std::string& k) {
         s.w.keys.release(k);
       })},
      {"player.hit", lifeCall(&fakeState::hitPlayer)},
      {"player.heal", lifeCall(&fakeState::healPlayer)},
      {"player.max", callLifeMax},
      {"monsters.add", callAdd},
      {"monsters.fixture", callFixture},
      {"monster:move", rowCall(2, 2, moveRow)},
      {"monster:hit", rowCall(1, 1, hitRow)},
      {"monster:kill", rowCall(0, 0,
                               [](worldCalls&, const worldCall&, rowChange& r) -> MaybeError {
                                 r.killed = true;
                                 return MaybeError{};
                               })},
      {"monster:vanish", rowCall(0, 0,
                                 [](worldCalls&, const worldCall&, rowChange& r) -> MaybeError {
                                   r.vanished = true;
                                   return MaybeError{};
                                 })},
      {"monster:stale", rowCall(0, 1, staleRow)},
      {"monster:cast", rowCall(0, 1, castRow)},
      {"buffs.set", listCall<game::Buff>({"name", "time_left", "total_time", "permanent",
                                          "charges"},
                                         readBuff, &fakeState::setBuffs)},
      {"flasks.set", listCall<game::Flask>({"slot", "kind", "charges", "per_use", "path"},
                                           readFlask, &fakeState::setBelt)},
  };
  // The host's calls go in last, by assignment, so each of them replaces any entry of the same
  // name.
  addHostCalls(table);
  return table;
}

const std::map<std::string, opFn>& ops() {
  // Built once on first use and shared by every worldCalls.
  static const std::map<std::string, opFn> table = makeOps();
  return table;
}

}  // namespace

worldCalls::worldCalls(world& w, std::string scenarioPath)
    : w(w),
      scenarioPath(std::move(scenarioPath)),
      rowIDs(fixtureIDs().begin(), fixtureIDs().end()) {}

MaybeError worldCalls::Call(const worldCall& call, std::int64_t& id) {
  auto it = ops().find(call.name);
  if (it == ops().end()) return MakeError("no such call of the world: %s", call.name);
  // The op calls announce at most once; the lambda reads id at that moment, so it sees an ID the
  // op set before announcing.
  return it->second(*this, call, id,
                    [&] { w.report.Scenario(call.tick, lineOf(call, id)); });
}

MaybeError worldCalls::afterCall() {
  if (pendingTerrain) {
    // The request is taken and cleared before the load, so a failing load is reported once and not
    // retried after the next call.
    const std::string name = std::move(*pendingTerrain);
    pendingTerrain.reset();
    // The old grid is dropped first, so an empty name or a failed load leaves the world without
    // one.
    w.grid = nullptr;
    if (!name.empty()) {
      terrainfix::Loaded t = terrainfix::loadTerrainFixture(name);
      if (t.err) return MakeError("%sworld.set: terrain: %v", terrainWhere, *t.err);
      w.grid = t.grid;
      if (!w.f.quiet) w.report.Notice(terrainNotice(t));
    }
  }
  if (!reloadAsked) return std::nullopt;
  reloadAsked = false;
  w.host->Load();
  // The run's plugins are new records now: find them again by file.
  selection old = std::move(w.sel);
  w.sel = {};
  for (const plugin::PluginPtr& p : w.host->Plugins()) {
    // Plugins are matched by file alone; each companion must match one reloaded plugin, or the
    // counts below differ.
    if (p->File == old.target->File) w.sel.target = p;
    for (const plugin::PluginPtr& c : old.companions) {
      if (p->File == c->File) w.sel.companions.push_back(p);
    }
  }
  if (!w.sel.target || w.sel.companions.size() != old.companions.size()) {
    w.sel = std::move(old);
    return base::Error("host.reload: the target or a companion did not load again");
  }
  // The running list is rebuilt with the target first, then the companions in their old order.
  w.sel.running.push_back(w.sel.target);
  w.sel.running.insert(w.sel.running.end(), w.sel.companions.begin(), w.sel.companions.end());
  return std::nullopt;
}

}  // namespace larkbench
