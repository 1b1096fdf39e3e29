/*
 * Writes a run's progress as JSON Lines: each jsonLines method builds one ordered object whose
 * first key is "type" and passes it to write, which emits it as one ASCII line on the Output. Draw
 * ops and events become objects through opObject and eventObject, also offered as one-line strings
 * by opJSON and eventJSON. Texts go through setText, so text that is not valid UTF-8 also gets an
 * escaped "_q" copy, and an empty error text becomes null. Tick writes its tick line and then one
 * event line per event. Header writes the target line and then one line per companion.
 */
#include "runner/json_lines.h"

#include <nlohmann/json.hpp>

#include "base/format.h"
#include "base/quote.h"
#include "base/unicode.h"
#include "runner/feed.h"

namespace larkbench {

namespace {

// Insertion order is kept, so "type" comes first and every line reads in a fixed order.
using json = nlohmann::ordered_json;

// Sets o[key] to s, adding key + "_q" with the %q form when s is not valid UTF-8 (the writer
// then replaces each bad byte in o[key] by U+FFFD).
void setText(json& o, const std::string& key, std::string_view s) {
  o[key] = std::string(s);
  if (!base::ValidUTF8(s)) o[key + "_q"] = base::Quote(s);
}

// A list of texts, with key + "_q" holding every item in its %q form when any is not valid UTF-8.
void setTexts(json& o, const std::string& key, const std::vector<std::string>& items) {
  o[key] = items;
  bool valid = true;
  // One bad item quotes the whole list, so key_q lines up index by index with key.
  for (const std::string& s : items) valid = valid && base::ValidUTF8(s);
  if (valid) return;
  json quoted = json::array();
  for (const std::string& s : items) quoted.push_back(base::Quote(s));
  o[key + "_q"] = std::move(quoted);
}

// A text, or null when it is empty (an error that did not happen).
void setTextOrNull(json& o, const std::string& key, const std::string& s) {
  // Lets a reader tell "no error" (null) from an error text, and keeps "" apart from a real value.
  if (s.empty()) {
    o[key] = nullptr;
    return;
  }
  setText(o, key, s);
}

// Starts each line's object with "type", so, with ordered_json, it is always the first key.
json typed(const char* type) {
  json o = json::object();
  o["type"] = type;
  return o;
}

// Eight upper-case hex digits with leading zeros: 0xFF becomes "000000FF".
std::string hex8(std::uint32_t v) { return base::Sprintf("%08X", v); }

// The fields of a draw op, by the DrawOp member each one mirrors.
constexpr unsigned fX = 1u << 0, fY = 1u << 1, fX2 = 1u << 2, fY2 = 1u << 3, fZ = 1u << 4,
                   fZ2 = 1u << 5, fW = 1u << 6, fH = 1u << 7, fR = 1u << 8, fThick = 1u << 9,
                   fRound = 1u << 10, fText = 1u << 11, fSize = 1u << 12, fCorner = 1u << 13,
                   fPad = 1u << 14, fPts = 1u << 15, fDash = 1u << 16, fAlign = 1u << 17,
                   fPlate = 1u << 18, fAll = (1u << 19) - 1;

// What each kind uses: the fields its drawing functions fill. A camera op also carries its
// heights (and a rectangle its pixel size, a text its pixel offset).
unsigned fieldsOf(const draw::DrawOp& op) {
  using K = draw::Kind;
  // A camera-space op carries heights as well, so each case adds its z fields only when cam is
  // set.
  const bool cam = op.Space == draw::Space::Cam;
  switch (op.Kind) {
    case K::Text:
      return fX | fY | fText | fSize | fAlign | fPlate | (cam ? fZ | fX2 | fY2 : 0);
    case K::Line:
      return fX | fY | fX2 | fY2 | fThick | fDash | (cam ? fZ | fZ2 : 0);
    case K::Arrow:
      return fX | fY | fX2 | fY2 | fThick | fR | fDash | (cam ? fZ | fZ2 : 0);
    case K::Rect:
      return fX | fY | fX2 | fY2 | fThick | fRound | (cam ? fZ | fW | fH : 0);
    case K::RectFilled:
      return fX | fY | fX2 | fY2 | fRound | (cam ? fZ | fW | fH : 0);
    case K::Circle:
    case K::GroundCircle:
      return fX | fY | fR | fThick | (cam ? fZ : 0);
    case K::CircleFilled:
    case K::GroundCircleFilled:
      return fX | fY | fR | (cam ? fZ : 0);
    case K::Poly:
      return fPts | fThick | (cam ? fZ : 0);
    case K::PolyFilled:
      return fPts | (cam ? fZ : 0);
    case K::HUDLine:
      return fCorner | fText | fPad;
  }
  // Reached only for a Kind value outside the listed cases, and then every field is written so
  // nothing is hidden.
  return fAll;
}

json opObject(const draw::DrawOp& op) {
  json o = json::object();
  o["kind"] = kindName(op.Kind);
  // An unknown kind also writes its number so the line can still be traced to the value.
  if (std::string_view(kindName(op.Kind)) == "unknown") o["code"] = static_cast<int>(op.Kind);
  o["space"] = spaceName(op.Space);
  if (std::string_view(spaceName(op.Space)) == "unknown") o["space_code"] = static_cast<int>(op.Space);
  const unsigned f = fieldsOf(op);
  struct number {
    unsigned bit;
    const char* name;
    double value;
  };
  // The array's order fixes the key order in the output, as ordered_json keeps insertion order.
  const number numbers[] = {
      {fX, "x", op.X},   {fY, "y", op.Y},   {fX2, "x2", op.X2}, {fY2, "y2", op.Y2},
      {fZ, "z", op.Z},   {fZ2, "z2", op.Z2}, {fW, "w", op.W},   {fH, "h", op.H},
      {fR, "r", op.R},   {fThick, "thick", op.Thick},           {fRound, "round", op.Round},
  };
  for (const number& n : numbers) {
    if (f & n.bit) o[n.name] = n.value;
  }
  // Every op writes its colour, whatever its kind.
  o["colour"] = hex8(op.Colour);
  if (f & fText) setText(o, "text", op.Text);
  if (f & fSize) o["size"] = op.Size;
  if (f & fCorner) setText(o, "corner", op.Corner);
  if (f & fPad) o["pad"] = op.Pad;
  if (f & fPts) o["pts"] = op.Pts;
  if (f & fDash) o["dash"] = op.Dash;
  if (f & fAlign) setText(o, "align", op.Align);
  if (f & fPlate) o["plate"] = hex8(op.Plate);
  return o;
}

}  // namespace

std::string opJSON(const draw::DrawOp& op) {
  // No indent, so one line; ensure_ascii is on; bytes that are not valid UTF-8 are replaced rather
  // than throwing.
  return opObject(op).dump(-1, ' ', true, json::error_handler_t::replace);
}

const char* kindName(draw::Kind k) {
  using K = draw::Kind;
  switch (k) {
    case K::Text: return "text";
    case K::Line: return "line";
    case K::Rect: return "rect";
    case K::RectFilled: return "rect_filled";
    case K::Circle: return "circle";
    case K::CircleFilled: return "circle_filled";
    case K::HUDLine: return "hud.print";
    case K::GroundCircle: return "ground_circle";
    case K::GroundCircleFilled: return "ground_circle_filled";
    case K::Arrow: return "arrow";
    case K::Poly: return "poly";
    case K::PolyFilled: return "poly_filled";
  }
  // Any value outside the switch gets "unknown", which opObject checks to add the numeric code.
  return "unknown";
}

const char* spaceName(draw::Space s) {
  switch (s) {
    case draw::Space::Screen: return "screen";
    case draw::Space::World: return "world";
    case draw::Space::Cam: return "camera";
    case draw::Space::Tac: return "tac";
  }
  return "unknown";
}

namespace {

void write(Output& out, const json& o) {
  // ensure_ascii: every line is plain ASCII, so no character a line reader might split at
  // (U+0085, U+2028, U+2029) reaches the stream unescaped.
  out.Out(o.dump(-1, ' ', true, json::error_handler_t::replace));
  // Each object is followed by exactly one newline, which makes the stream one JSON value per
  // line.
  out.Out("\n");
}

json opList(const std::vector<draw::DrawOp>& ops) {
  json list = json::array();
  for (const draw::DrawOp& op : ops) list.push_back(opObject(op));
  return list;
}

json eventObject(int tick, const events::Event& ev) {
  json o = typed("event");
  o["tick"] = tick;
  // kind is written as held in ev.Kind, with label as its text form.
  o["kind"] = ev.Kind;
  setText(o, "label", eventLabel(ev));
  o["at"] = ev.At;
  o["zone"] = ev.Zone;
  o["id"] = ev.ID;
  o["addr"] = ev.Addr;
  setText(o, "name", ev.Name);
  setText(o, "path", ev.Path);
  setText(o, "class", ev.Class);
  setText(o, "rarity", ev.Rarity);
  o["x"] = ev.X;
  o["y"] = ev.Y;
  setText(o, "skill", ev.Skill);
  o["at_me"] = ev.AtMe;
  o["amount"] = ev.Amount;
  o["inferred"] = ev.Inferred;
  return o;
}

}  // namespace

std::string eventJSON(int tick, const events::Event& ev) {
  return eventObject(tick, ev).dump(-1, ' ', true, json::error_handler_t::replace);
}

void jsonLines::Notice(std::string_view text) {
  json o = typed("notice");
  setText(o, "text", text);
  write(out, o);
}

void jsonLines::Scenario(std::int64_t tick, std::string_view text) {
  json o = typed("scenario");
  o["tick"] = tick;
  setText(o, "text", text);
  write(out, o);
}

void jsonLines::Log(const std::string& plugin, std::string_view text) {
  json o = typed("log");
  setTextOrNull(o, "plugin", plugin);
  setText(o, "text", text);
  write(out, o);
}

void jsonLines::Header(const runHeader& h) {
  json target = typed("target");
  setText(target, "file", h.target.file);
  setText(target, "name", h.target.name);
  json rows = json::array();
  for (const settingRow& s : h.settings) {
    json r = json::object();
    setText(r, "id", s.id);
    r["type"] = s.type;
    setText(r, "value", s.value);
    rows.push_back(std::move(r));
  }
  target["settings"] = std::move(rows);
  write(out, target);
  for (const namedPlugin& c : h.companions) {
    json o = typed("companion");
    setText(o, "file", c.file);
    setText(o, "name", c.name);
    write(out, o);
  }
}

void jsonLines::Attempt(const plugin::InputAttempt& a) {
  json o = typed("attempt");
  setText(o, "plugin", a.Plugin);
  o["call"] = a.Call;
  // Which fields follow depends on the call. A key, button, position or override fields are
  // written only for the calls that use them, so other calls' lines stay short.
  if (a.Call == "keys.tap") setText(o, "key", a.Key);
  if (a.Call == "mouse.click") setText(o, "button", a.Key);
  if (a.Call == "mouse.move" || a.Call == "mouse.click") {
    o["x"] = a.X;
    o["y"] = a.Y;
  }
  if (a.Call == "override.begin") {
    o["ms"] = a.Ms;
    setTexts(o, "hold", a.Hold);
    setTexts(o, "suppress", a.Suppress);
    o["steer"] = a.Steer;
    if (a.Steer) {
      o["x"] = a.X;
      o["y"] = a.Y;
    }
    setText(o, "reason", a.Reason);
  }
  o["outcome"] = a.Outcome;
  // ok is derived from the code: an empty code means success, and then code and why are both null.
  o["ok"] = a.Code.empty();
  setTextOrNull(o, "code", a.Code);
  setTextOrNull(o, "why", a.Why);
  write(out, o);
}

void jsonLines::Input(const sinkEvent& ev) {
  json o = typed("input");
  const std::string_view op = ev.op;
  o["op"] = ev.op;
  // As in Attempt, ev.key is written as "key" or "button" by op.
  if (op == "press" || op == "hold" || op == "counter_release") setText(o, "key", ev.key);
  if (op == "hold_button" || op == "click") setText(o, "button", ev.key);
  if (op == "move" || op == "click") {
    o["x"] = ev.x;
    o["y"] = ev.y;
  }
  if (op == "hold" || op == "hold_button" || op == "release_owner") setText(o, "owner", ev.owner);
  if (op == "press" || op == "click") {
    o["refused"] = ev.refused;
    // held_by names the owner only when the press or click was refused, and is null otherwise.
    setTextOrNull(o, "held_by", ev.refused ? ev.owner : std::string());
  }
  if (op == "release_owner") {
    setTexts(o, "keys", ev.keys);
    setTexts(o, "buttons", ev.buttons);
  }
  write(out, o);
}

void jsonLines::Tick(const tickView& t) {
  json o = typed("tick");
  o["tick"] = t.tick;
  // took is optional. Its count is divided by 1000 as a double, so a count of 1500 writes 1.5, and
  // no time writes null.
  o["ms"] = t.took ? json(static_cast<double>(t.took->count()) / 1000) : json(nullptr);
  o["ops"] = opList(t.target.Ops());
  setTextOrNull(o, "error", t.target.Err());
  json comps = json::array();
  for (const plugin::PluginPtr& c : t.companions) {
    // Ops is read once so the count and the op_list written below come from the same list.
    const std::vector<draw::DrawOp> ops = c->Ops();
    json r = json::object();
    setText(r, "file", c->File);
    r["ops"] = ops.size();
    setTextOrNull(r, "error", c->Err());
    r["op_list"] = opList(ops);
    comps.push_back(std::move(r));
  }
  o["companions"] = std::move(comps);
  write(out, o);
  // Event lines follow their tick line and carry the same tick number.
  for (const events::Event& ev : t.events) write(out, eventObject(t.tick, ev));
}

// Writes the run's totals, then one row per plugin with its state, counters and last error (null
// when empty).
void jsonLines::Summary(const runSummary& s) {
  json o = typed("summary");
  setTexts(o, "keys_pressed", s.keysPressed);
  o["mouse_ops"] = s.mouseOps;
  o["override_holds"] = s.overrideHolds;
  o["counter_releases"] = s.counterReleases;
  o["allow_keys"] = s.allowKeys;
  o["allow_mouse"] = s.allowMouse;
  o["allow_override"] = s.allowOverride;
  o["kills"] = s.kills;
  o["casts"] = s.casts;
  o["damage"] = s.damage;
  json plugins = json::array();
  for (const pluginStanding& p : s.plugins) {
    json r = json::object();
    setText(r, "file", p.file);
    r["state"] = p.state;
    r["errors"] = p.errors;
    r["timeouts"] = p.timeouts;
    r["overdraws"] = p.overdraws;
    setTextOrNull(r, "error", p.err);
    plugins.push_back(std::move(r));
  }
  o["plugins"] = std::move(plugins);
  write(out, o);
}

}  // namespace larkbench
