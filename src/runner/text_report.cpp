#include "runner/text_report.h"

#include "base/format.h"
#include "base/text.h"
#include "runner/describe.h"
#include "runner/feed.h"

namespace larkbench {

using base::Sprintf;

namespace {

// The sink's line for what it did, without its line end.
std::string sinkLine(const sinkEvent& ev) {
  const std::string_view op = ev.op;
  if (op == "press" && ev.refused) {
    return Sprintf("  KEY PRESS  %q REFUSED (held by %s, as the real keyboard would refuse)",
                   ev.key, ev.owner);
  }
  if (op == "press") return Sprintf("  KEY PRESS  %q", ev.key);
  if (op == "hold") return Sprintf("  KEY HOLD   %q (by %s)", ev.key, ev.owner);
  if (op == "hold_button") return Sprintf("  MOUSE HOLD  %s (by %s)", ev.key, ev.owner);
  if (op == "move") return Sprintf("  MOUSE MOVE  %d,%d", ev.x, ev.y);
  if (op == "click" && ev.refused) {
    return Sprintf("  MOUSE CLICK %s REFUSED (held by %s, as the real pointer would refuse)",
                   ev.key, ev.owner);
  }
  if (op == "click") return Sprintf("  MOUSE CLICK %s at %d,%d", ev.key, ev.x, ev.y);
  if (op == "counter_release") return Sprintf("  COUNTER-RELEASE %q", ev.key);
  if (op == "release_owner") {
    return Sprintf("  RELEASE ALL of %s: keys %v buttons %v", ev.owner, ev.keys, ev.buttons);
  }
  return "  RELEASE EVERYTHING";
}

}  // namespace

void textReport::Notice(std::string_view text) {
  out.Out("· ");
  out.Out(text);
  out.Out("\n");
}

void textReport::Log(const std::string&, std::string_view text) { Notice(text); }

void textReport::Scenario(std::int64_t, std::string_view text) {
  out.Out("scenario: ");
  out.Out(text);
  out.Out("\n");
}

void textReport::Input(const sinkEvent& ev) {
  out.Out(sinkLine(ev));
  out.Out("\n");
}

void textReport::Header(const runHeader& h) {
  out.Out(Sprintf("\n%s — %s\n", h.target.file, h.target.name));
  for (const namedPlugin& c : h.companions) out.Out(Sprintf("with %s — %s\n", c.file, c.name));
  if (!h.settings.empty()) {
    out.Out("settings (id, type, current value):\n");
    for (const settingRow& s : h.settings) {
      out.Out(Sprintf("  %-14s %-8s %s\n", s.id, s.type, s.value));
    }
  }
  out.Out("\n");
}

void textReport::Tick(const tickView& t) {
  // The published list is described where it lies, under the plugin's lock, straight into the
  // output buffer: no copy of the ops, no text of a line of its own.
  std::size_t drawn = 0;
  t.target.withPublished([&](const std::vector<draw::DrawOp>& ops) {
    drawn = ops.size();
    out.Write([&](std::string& text) {
      if (t.took) {
        base::Appendf(text, "tick %d (%.2fms, %d draw call(s))\n", t.tick,
                      static_cast<double>(t.took->count()) / 1000, drawn);
      } else {
        base::Appendf(text, "tick %d (%s, %d draw call(s))\n", t.tick, measuredPlaceholder, drawn);
      }
      for (const draw::DrawOp& op : ops) {
        text += "  ";
        describeTo(text, op);
        text += '\n';
      }
    });
  });
  std::string err = t.target.Err();
  if (!err.empty()) out.Out(Sprintf("  ERROR: %s\n", err));
  if (drawn == 0 && err.empty()) out.Out("  (drew nothing)\n");
  if (!t.events.empty()) out.Out("  events: " + describeEvents(t.events) + "\n");
  for (const plugin::PluginPtr& c : t.companions) {
    std::size_t theirs = 0;
    c->withPublished([&](const std::vector<draw::DrawOp>& ops) { theirs = ops.size(); });
    std::string cerr = c->Err();
    out.Write([&](std::string& text) {
      base::Appendf(text, "  (with %s: %d draw call(s)", c->File, theirs);
      if (!cerr.empty()) text.append(", ERROR: ").append(cerr);
      text += ")\n";
    });
  }
  out.Out("\n");
}

void textReport::Summary(const runSummary& s) {
  if (!s.keysPressed.empty()) {
    out.Out(Sprintf("keys pressed: %s\n", base::Join(s.keysPressed, ", ")));
  } else if (s.allowKeys) {
    out.Out("keys pressed: none\n");
  } else {
    out.Out("keys pressed: none (--allow-keys not set, so any attempts were refused)\n");
  }
  if (s.mouseOps > 0) {
    out.Out(Sprintf("mouse: %d operation(s) — see the MOUSE lines above\n", s.mouseOps));
  } else if (s.allowMouse) {
    out.Out("mouse: never used\n");
  } else {
    out.Out("mouse: never used (--allow-mouse not set, so any attempts were refused)\n");
  }
  if (s.overrideHolds > 0 || s.counterReleases > 0) {
    out.Out(Sprintf("override: %d hold(s), %d counter-release(s) — see the OVERRIDE lines above\n",
                    s.overrideHolds, s.counterReleases));
  } else if (s.allowOverride) {
    out.Out("override: never used\n");
  } else {
    out.Out("override: never used (--allow-override not set, so any attempts were refused)\n");
  }
  out.Out(Sprintf("events: kills %d, casts %d, damage %d\n", s.kills, s.casts, s.damage));
}

}  // namespace larkbench
