#include "runner/feed.h"

#include "base/format.h"
#include "base/quote.h"
#include "base/text.h"

namespace larkbench {

std::vector<events::Event> feedHistorian(events::Historian& h, plugin::StateSource& src,
                                         double at) {
  auto [rows, ok] = src.Entities();
  // The zone is the area id, which a portal makes unreadable (0) for the ticks of its loading
  // screen; an unreadable game has no zone at all.
  std::uint64_t zone = src.OK() ? src.AreaID() : 0;
  std::vector<events::Event> out = h.ObserveEntities(rows, ok, zone, at);
  auto [life, lifeOK] = src.Vitals("life");
  auto [es, esOK] = src.Vitals("es");
  std::vector<events::Event> second =
      h.ObserveVitals(life.Current, life.Max, es.Current, es.Max, lifeOK, at);
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

std::string eventLabel(const events::Event& ev) {
  if (!ev.Name.empty()) return ev.Name;
  return std::string(base::AfterLast(ev.Path, '/'));
}

std::string describeEvents(const std::vector<events::Event>& evs) {
  std::string out;
  for (std::size_t i = 0; i < evs.size(); ++i) {
    const events::Event& ev = evs[i];
    if (i) out += ", ";
    std::string label = eventLabel(ev);
    if (ev.Kind == "cast") {
      out += "cast " + label;
      if (!ev.Skill.empty()) out += " " + base::Quote(ev.Skill);
      if (ev.AtMe) out += " at_me";
    } else if (ev.Kind == "died") {
      out += base::Sprintf("died %s (inferred=%v)", label, ev.Inferred);
    } else if (ev.Kind == "zone") {
      out += base::Sprintf("zone 0x%X", ev.Zone);
    } else if (ev.Kind == "damage") {
      out += base::Sprintf("damage %d", ev.Amount);
    } else {
      out += ev.Kind;
      if (!label.empty()) out += " " + label;
    }
  }
  return out;
}

}  // namespace larkbench
