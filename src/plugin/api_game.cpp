#include "plugin/api_game.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/records.h"
#include "game/snapshot.h"
#include "plugin/api.h"
#include "plugin/host_api.h"
#include "plugin/plugin.h"
#include "plugin/lua_read.h"
#include "plugin/record_fields.h"

namespace skylark::plugin {

namespace {

using game::Snapshot;

std::shared_ptr<const Snapshot> snap(Plugin& p) { return p.host().snapshot(); }


// game

template <bool Snapshot::*Field>
int flag(lua_State* L, Plugin& p) {
  lua_pushboolean(L, (*snap(p)).*Field);
  return 1;
}

int areaID(lua_State* L, Plugin& p) {
  lua_pushnumber(L, static_cast<double>(snap(p)->AreaID));
  return 1;
}

int panelOpen(lua_State* L, Plugin& p) {
  auto s = snap(p);
  lua_pushboolean(L, s->PanelOpen);
  lua_pushboolean(L, s->PanelStateOK);
  return 2;
}

const ApiReg gameFns[] = {
    {"ok", flag<&Snapshot::OK>},
    {"focused", flag<&Snapshot::Focused>},
    {"area_id", areaID},
    {"area_changed", flag<&Snapshot::AreaChanged>},
    {"panel_open", panelOpen},
    {"map_open", flag<&Snapshot::MapOpen>},
};

// player

// Current ÷ Max × 100, neither rounded nor clamped; 100 with no pool or when unreadable (the
// assume-healthy value a load screen shows).
double pct(const game::Vitals& v, bool ok) {
  if (!ok || v.Max <= 0) return 100;
  return static_cast<double>(v.Current) / static_cast<double>(v.Max) * 100;
}

template <game::Vitals Snapshot::*V, bool Snapshot::*OK>
int vitals(lua_State* L, Plugin& p) {
  auto s = snap(p);
  const bool ok = (*s).*OK;
  lua_pushnumber(L, ok ? ((*s).*V).Current : 0);
  lua_pushnumber(L, ok ? ((*s).*V).Max : 0);
  return 2;
}

template <game::Vitals Snapshot::*V, bool Snapshot::*OK>
int vitalsPct(lua_State* L, Plugin& p) {
  auto s = snap(p);
  lua_pushnumber(L, pct((*s).*V, (*s).*OK));
  return 1;
}

int pos(lua_State* L, Plugin& p) {
  auto s = snap(p);
  lua_pushnumber(L, s->X);
  lua_pushnumber(L, s->Y);
  lua_pushboolean(L, s->PosOK);
  return 3;
}

int grid(lua_State* L, Plugin& p) {
  auto s = snap(p);
  lua_pushnumber(L, static_cast<double>(s->X) / game::GridCell);
  lua_pushnumber(L, static_cast<double>(s->Y) / game::GridCell);
  lua_pushboolean(L, s->PosOK);
  return 3;
}

int level(lua_State* L, Plugin& p) {
  auto s = snap(p);
  lua_pushnumber(L, s->Progress.Level);
  lua_pushnumber(L, s->Progress.LevelMax);
  lua_pushboolean(L, s->ProgressOK);
  return 3;
}

int xp(lua_State* L, Plugin& p) {
  auto s = snap(p);
  lua_pushnumber(L, static_cast<double>(s->Progress.XP));
  lua_pushnumber(L, static_cast<double>(s->Progress.LevelXP));
  lua_pushnumber(L, static_cast<double>(s->Progress.NextXP));
  lua_pushboolean(L, s->ProgressOK);
  return 4;
}

const ApiReg playerFns[] = {
    {"life", vitals<&Snapshot::Life, &Snapshot::LifeOK>},
    {"life_pct", vitalsPct<&Snapshot::Life, &Snapshot::LifeOK>},
    {"mana", vitals<&Snapshot::Mana, &Snapshot::ManaOK>},
    {"mana_pct", vitalsPct<&Snapshot::Mana, &Snapshot::ManaOK>},
    {"shield", vitals<&Snapshot::Shield, &Snapshot::ShieldOK>},
    {"shield_pct", vitalsPct<&Snapshot::Shield, &Snapshot::ShieldOK>},
    {"pos", pos},
    {"grid", grid},
    {"level", level},
    {"xp", xp},
};

// buffs

void pushBuff(lua_State* L, const game::Buff& b) {
  lua_createtable(L, 0, 5);
  setText(L, "name", b.Name);
  setNumber(L, "time_left", b.TimeLeft);
  setNumber(L, "total_time", b.TotalTime);
  setBool(L, "permanent", b.Permanent);
  setNumber(L, "charges", static_cast<double>(b.Charges));
}

int buffsAvailable(lua_State* L, Plugin& p) {
  lua_pushboolean(L, snap(p)->BuffsOK);
  return 1;
}

int buffsAll(lua_State* L, Plugin& p) {
  auto s = snap(p);
  lua_createtable(L, static_cast<int>(s->Buffs.size()), 0);
  int i = 0;
  for (const game::Buff& b : s->Buffs) {
    pushBuff(L, b);
    lua_rawseti(L, -2, ++i);
  }
  lua_pushboolean(L, s->BuffsOK);
  return 2;
}

// The buff HasBuff chooses among those named name. A name of a length no buff has matches none,
// so a plugin's text is copied only when it is as short as some buff's name.
std::pair<game::Buff, bool> chosenBuff(const std::vector<game::Buff>& buffs, std::string_view name) {
  bool sized = false;
  for (const game::Buff& b : buffs) sized = sized || b.Name.size() == name.size();
  if (!sized) return {game::Buff{}, false};
  return game::HasBuff(buffs, {std::string(name)});
}

int buffsHas(lua_State* L, Plugin& p) {
  std::string_view name = reqTextView(L, 1);
  auto s = snap(p);
  auto [b, found] = chosenBuff(s->Buffs, name);
  lua_pushboolean(L, found && s->BuffsOK);
  lua_pushboolean(L, s->BuffsOK);
  return 2;
}

int buffsTimeLeft(lua_State* L, Plugin& p) {
  std::string_view name = reqTextView(L, 1);
  auto s = snap(p);
  auto [b, found] = chosenBuff(s->Buffs, name);
  lua_pushnumber(L, found ? b.TimeLeft : 0);
  lua_pushboolean(L, found && b.Permanent);
  lua_pushboolean(L, found);
  lua_pushboolean(L, s->BuffsOK);
  return 4;
}

const ApiReg buffsFns[] = {
    {"available", buffsAvailable},
    {"all", buffsAll},
    {"has", buffsHas},
    {"time_left", buffsTimeLeft},
};

// stats

void pushRes(lua_State* L, const game::Res& r) {
  lua_createtable(L, 0, 4);
  setNumber(L, "value", r.Value);
  setNumber(L, "cap", r.Cap);
  setBool(L, "cap_known", r.CapOK);
  setBool(L, "ok", r.OK);
}

void pushSheet(lua_State* L, const game::PlayerStats& st) {
  lua_createtable(L, 0, 23);
  setNumber(L, "hp_max", st.HPMax);
  setNumber(L, "mana_max", st.MPMax);
  setNumber(L, "es_max", st.ESMax);
  setNumber(L, "armour", st.Armour);
  setNumber(L, "evasion", st.Evasion);
  setBool(L, "evasion_ok", st.EvasionOK);
  setNumber(L, "str", st.Str);
  setNumber(L, "dex", st.Dex);
  setNumber(L, "int", st.Int);
  setNumber(L, "spirit", st.Spirit);
  setNumber(L, "spirit_reserved", st.SpiritReserved);
  setBool(L, "spirit_ok", st.SpiritOK);
  setBool(L, "res_disagreed", st.ResDisagreed);
  setNumber(L, "move_speed_pct", st.MoveSpeedPct);
  setNumber(L, "item_rarity", st.ItemRarity);
  setNumber(L, "item_quantity", st.ItemQuantity);
  setNumber(L, "kill_count", st.KillCount);
  setBool(L, "kill_count_ok", st.KillCountOK);
  setBool(L, "fresh", st.Fresh);
  pushRes(L, game::Fire(st));
  lua_setfield(L, -2, "fire");
  pushRes(L, game::Cold(st));
  lua_setfield(L, -2, "cold");
  pushRes(L, game::Light(st));
  lua_setfield(L, -2, "lightning");
  pushRes(L, game::Chaos(st));
  lua_setfield(L, -2, "chaos");
}

int statsAvailable(lua_State* L, Plugin& p) {
  lua_pushboolean(L, snap(p)->StatsOK);
  return 1;
}

int statsAll(lua_State* L, Plugin& p) {
  auto s = snap(p);
  pushSheet(L, s->Stats);
  lua_pushboolean(L, s->StatsOK);
  return 2;
}

int statsRes(lua_State* L, Plugin& p) {
  std::string_view element = reqTextView(L, 1);
  game::Res (*of)(const game::PlayerStats&) = nullptr;
  if (element == "fire") of = game::Fire;
  else if (element == "cold") of = game::Cold;
  else if (element == "lightning" || element == "light") of = game::Light;
  else if (element == "chaos") of = game::Chaos;
  if (!of) luaL_argerror(L, 1, "want \"fire\", \"cold\", \"lightning\" or \"chaos\"");
  auto s = snap(p);
  game::Res r = of(s->Stats);
  lua_pushnumber(L, r.Value);
  lua_pushnumber(L, r.Cap);
  lua_pushboolean(L, r.CapOK);
  lua_pushboolean(L, r.OK && s->StatsOK);
  return 4;
}

const ApiReg statsFns[] = {
    {"available", statsAvailable},
    {"all", statsAll},
    {"res", statsRes},
};

// flasks

void pushFlask(lua_State* L, const game::Flask& f) {
  lua_createtable(L, 0, 7);
  setText(L, "key", game::flaskKey(f.GridX));
  setNumber(L, "slot", static_cast<double>(f.GridX) + 1);  // in double: GridX may be the largest int
  setText(L, "kind", f.Kind);
  setNumber(L, "charges", static_cast<double>(f.Charges));
  setNumber(L, "per_use", static_cast<double>(f.PerUse));
  setText(L, "path", f.Path);
  setNumber(L, "uses", static_cast<double>(game::flaskUses(f)));
}

int flasksAll(lua_State* L, Plugin& p) {
  auto s = snap(p);
  lua_createtable(L, static_cast<int>(s->Flasks.size()), 0);
  int i = 0;
  for (const game::Flask& f : s->Flasks) {
    pushFlask(L, f);
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

int flasksForKind(lua_State* L, Plugin& p) {
  std::string_view kind = reqTextView(L, 1);
  auto s = snap(p);
  for (const game::Flask& f : s->Flasks) {
    if (f.Kind == kind) {
      pushFlask(L, f);
      return 1;
    }
  }
  lua_pushnil(L);
  return 1;
}

const ApiReg flasksFns[] = {
    {"all", flasksAll},
    {"for_kind", flasksForKind},
};

}  // namespace

void installGame(lua_State* L, Plugin& p) {
  Register(L, p, "game", gameFns);
  Register(L, p, "player", playerFns);
  Register(L, p, "buffs", buffsFns);
  Register(L, p, "stats", statsFns);
  Register(L, p, "flasks", flasksFns);
}

}  // namespace skylark::plugin
