// The historian feed: before every host pass the runner feeds the historian the scripted state
// and prints the events it produced.
#pragma once

#include "runner/namespaces.h"

#include <string>
#include <vector>

#include "events/historian.h"
#include "runner/fake_state.h"

namespace larkbench {

// Feeds h from src at time at (seconds); returns the events produced, monster and zone events
// first, then the player's.
std::vector<events::Event> feedHistorian(events::Historian& h, fakeState& src, double at);
// One line of text for a list of events.
std::string describeEvents(const std::vector<events::Event>& evs);
// The short name of an event's monster.
std::string eventLabel(const events::Event& ev);

}  // namespace larkbench
