#include "render/flame.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace skylark::render {

namespace {

// Stacks in the order of their frames, frame by frame: a ";" sorts before every other byte,
// so a frame sorts before every longer frame it begins.
bool frameLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = a[i] == ';' ? 0 : static_cast<unsigned char>(a[i]) + 1;
    const int cb = b[i] == ';' ? 0 : static_cast<unsigned char>(b[i]) + 1;
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

// The frames of a stack, outermost first, empty ones left out, at most maxFlameRows.
void split(std::string_view stack, std::vector<std::string_view>& frames) {
  frames.clear();
  while (frames.size() < static_cast<std::size_t>(maxFlameRows)) {
    const std::size_t semi = stack.find(';');
    std::string_view frame = stack.substr(0, semi);
    if (!frame.empty()) frames.push_back(frame);
    if (semi == std::string_view::npos) break;
    stack.remove_prefix(semi + 1);
  }
}

double scaleOf(const Flame& f) {
  return f.Total > 0 ? double(flameWidth - 2 * flameMargin) / double(f.Total) : 0;
}

}  // namespace

Flame FlameOf(const std::map<std::string, std::int64_t>& folded, std::string title) {
  Flame f;
  f.Title = std::move(title);
  std::vector<const std::pair<const std::string, std::int64_t>*> order;
  for (const auto& e : folded) {
    if (e.second <= 0) continue;
    f.Total += e.second;
    order.push_back(&e);
  }
  if (f.Total == 0) return f;
  std::sort(order.begin(), order.end(),
            [](const auto* a, const auto* b) { return frameLess(a->first, b->first); });
  const double scale = scaleOf(f);
  // The boxes of the stack being walked, from the bottom row up, still growing.
  struct growing {
    std::string_view label;
    std::int64_t start = 0, count = 0;
  };
  std::vector<growing> open;
  std::vector<std::string_view> frames;
  std::int64_t cursor = 0;
  // Ends the boxes from row `rows` up; those at least a pixel wide are kept.
  auto closeFrom = [&](std::size_t rows) {
    while (open.size() > rows) {
      const growing& g = open.back();
      if (double(g.count) * scale >= 1) {
        const int depth = static_cast<int>(open.size()) - 1;
        f.Boxes.push_back({std::string(g.label), depth, g.start, g.count});
        f.Rows = std::max(f.Rows, depth + 1);
      }
      open.pop_back();
    }
  };
  for (const auto* e : order) {
    split(e->first, frames);
    std::size_t same = 0;
    while (same < open.size() && same < frames.size() && open[same].label == frames[same]) ++same;
    closeFrom(same);
    for (std::size_t d = same; d < frames.size(); ++d) open.push_back({frames[d], cursor, 0});
    for (growing& g : open) g.count += e->second;
    cursor += e->second;
  }
  closeFrom(0);
  return f;
}

int FlameHeight(const Flame& f) { return flameTop + f.Rows * flameRowHeight + flameMargin; }

FlameRect FlameRectOf(const Flame& f, const FlameBox& b) {
  const double scale = scaleOf(f);
  const int x0 = flameMargin + static_cast<int>(std::lround(double(b.Start) * scale));
  const int x1 = flameMargin + static_cast<int>(std::lround(double(b.Start + b.Count) * scale));
  FlameRect r;
  r.X = x0;
  // One blank pixel between neighbours, where the box has room for it.
  r.W = std::max(1, x1 - x0 - 1);
  r.Y = flameTop + (f.Rows - 1 - b.Depth) * flameRowHeight;
  r.H = flameRowHeight - 1;
  return r;
}

std::uint32_t FlameColour(const std::string& label) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (char c : label) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  std::uint32_t r, g, b;
  if (!label.empty() && label[0] == '[') {
    // The host's frames (API calls, C functions): blue and green.
    r = 40 + h % 50;
    g = 140 + (h >> 8) % 70;
    b = 180 + (h >> 16) % 60;
  } else {
    // Plugin code: red through orange to yellow.
    r = 205 + h % 50;
    g = 60 + (h >> 8) % 150;
    b = 30 + (h >> 16) % 40;
  }
  return (r << 24) | (g << 16) | (b << 8) | 0xFF;
}

}  // namespace skylark::render
