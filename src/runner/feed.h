// The historian feed: before every host pass the runner feeds its historian the scripted game
// state, and prints the events that produced under the tick's output in the forms below.
#pragma once

#include "runner/namespaces.h"

#include <string>
#include <vector>

#include "events/historian.h"
#include "plugin/options.h"

namespace larkbench {

// Feeds h from src at time at (seconds): the entity list in the current zone (0 while the game
// cannot be read at all), then the player's life and energy shield. Returns the events produced,
// monster and zone events first, then the player's.
std::vector<events::Event> feedHistorian(events::Historian& h, plugin::StateSource& src,
                                         double at);
// One line of text for a list of events: one part per event, joined with ", ".
std::string describeEvents(const std::vector<events::Event>& evs);
// The short name of an event's monster: its name, else the last element of its path.
std::string eventLabel(const events::Event& ev);

}  // namespace larkbench
