#include "game/records.h"

namespace skylark::game {

bool Valid(const Terrain* t) { return t && t->Width > 0 && t->Height > 0 && !t->Data.empty(); }

std::uint8_t At(const Terrain& t, std::int64_t x, std::int64_t y) {
  if (x < 0 || y < 0 || x >= t.Width || y >= t.Height) return 0;
  // Width and Height are positive here; the product is checked against the data length.
  unsigned __int128 idx = static_cast<unsigned __int128>(y) * static_cast<std::uint64_t>(t.Width) +
                          static_cast<std::uint64_t>(x);
  return idx < t.Data.size() ? t.Data[static_cast<std::size_t>(idx)] : 0;
}

bool Walkable(std::uint8_t v) { return v >= 1 && v <= CellMaxGrade; }

std::size_t WalkableCells(const Terrain* t) {
  if (!Valid(t)) return 0;
  std::size_t n = 0;
  for (std::uint8_t v : t->Data) n += Walkable(v);
  return n;
}

std::pair<Buff, bool> HasBuff(const std::vector<Buff>& buffs, const std::vector<std::string>& names) {
  const Buff* chosen = nullptr;
  for (const Buff& b : buffs) {
    bool named = false;
    for (const std::string& n : names) named = named || b.Name == n;
    if (!named) continue;
    if (!chosen || b.Permanent || (!chosen->Permanent && b.TimeLeft > chosen->TimeLeft)) {
      chosen = &b;
    }
  }
  if (!chosen) return {Buff{}, false};
  return {*chosen, true};
}

namespace {
Res res(std::int32_t v, bool ok) { return Res{v, 0, false, ok}; }
}  // namespace

Res Fire(const PlayerStats& s) { return res(s.FireRes, s.ResOK); }
Res Cold(const PlayerStats& s) { return res(s.ColdRes, s.ResOK); }
Res Light(const PlayerStats& s) { return res(s.LightRes, s.ResOK); }
Res Chaos(const PlayerStats& s) { return res(s.ChaosRes, s.ResOK); }

int rarityRank(const std::string& r) {
  if (r == "normal") return 1;
  if (r == "magic") return 2;
  if (r == "rare") return 3;
  if (r == "unique") return 4;
  return 0;
}

std::string rarityName(const std::string& w) {
  if (w == "White") return "normal";
  if (w == "Magic") return "magic";
  if (w == "Rare") return "rare";
  if (w == "Unique") return "unique";
  return "";
}

std::string flaskKey(std::int32_t slot) {
  if (slot < 0 || slot > 8) return "";
  return std::string(1, static_cast<char>('1' + slot));
}

std::int64_t flaskUses(const Flask& f) {
  if (f.PerUse < 1) return 0;
  // Rounded down, not toward zero: a flask in debt of charges has negative uses.
  std::int64_t q = f.Charges / f.PerUse;
  if (f.Charges % f.PerUse < 0) --q;
  return q;
}

}  // namespace skylark::game
