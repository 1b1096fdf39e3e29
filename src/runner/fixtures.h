// The scripted game's landmark and route fixtures, built around the scripted player position.
#pragma once

#include "runner/namespaces.h"

#include <vector>

#include "game/records.h"

namespace larkbench {

// The landmark rows among rows, followed by the two map-layout rows.
std::vector<skylark::game::Entity> fixtureLandmarks(const std::vector<skylark::game::Entity>& rows,
                                                    float x, float y);
// The two stub routes, "travel" and "chests".
std::vector<skylark::game::Route> fixtureRoutes(float x, float y);
// The length of a flat x1, y1, x2, y2, ... polyline.
double PathLength(const std::vector<double>& pts);

}  // namespace larkbench
