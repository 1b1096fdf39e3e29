// Pictures larkbench draws with --png, read back with cairo's PNG reader and checked pixel by
// pixel: every kind in every space at known places, what --not-ok leaves out, the tick and the
// plugins a picture shows, hostile ops, a tick too costly to paint whole, the errors of --png,
// the flame graph of --profile-png, that cairo is loaded only for a picture, and that the
// README's picture still matches what larkbench draws.
#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/format.h"
#include "common/run_process.h"


namespace {

namespace fs = std::filesystem;

const std::string larkbench = LARKBENCH;
const std::string sourceDir = SOURCE_DIR;
constexpr std::uint32_t background = 0x15171C;

using larktest::Ran;
std::string slurp(const std::string& path) { return larktest::Slurp(path); }

// A fresh folder for one test's files.
std::string tempDir() {
  std::string pattern = (fs::temp_directory_path() / "larkbench_png_XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  return made ? std::string(made) : std::string();
}

// Runs a larkbench binary in the source folder with extra environment entries.
Ran run(const std::vector<std::string>& args, const std::string& bin = larkbench,
        const std::vector<std::string>& env = {}) {
  const std::string dir = tempDir();
  Ran r = larktest::RunProcess(bin, args, sourceDir, dir, env);
  fs::remove_all(dir);
  return r;
}

// A decoded picture: 0xRRGGBB per pixel.
struct Image {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

Image readPNG(const std::string& path) {
  Image img;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    img.w = cairo_image_surface_get_width(s);
    img.h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    img.px.resize(static_cast<std::size_t>(img.w) * img.h);
    for (int y = 0; y < img.h; ++y) {
      auto row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < img.w; ++x) img.px[static_cast<std::size_t>(y) * img.w + x] = row[x] & 0xFFFFFF;
    }
  }
  cairo_surface_destroy(s);
  return img;
}

int channel(std::uint32_t c, int i) { return static_cast<int>((c >> (16 - 8 * i)) & 0xFF); }

// The largest difference of one channel between two colours.
int distance(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int i = 0; i < 3; ++i) most = std::max(most, std::abs(channel(a, i) - channel(b, i)));
  return most;
}

std::string hex(std::uint32_t c) { return skylark::base::Sprintf("%06X", c); }

// How many pixels of the box [x0, x1) x [y0, y1) are within tol of the colour.
int count(const Image& img, int x0, int y0, int x1, int y1, std::uint32_t colour, int tol) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += distance(img.at(x, y), colour) <= tol;
  }
  return n;
}

// A pixel and the colour it must have.
struct Probe {
  const char* what;
  int x, y;
  bool drawn;  // the row's colour; else the background
};

const std::uint32_t rowColour[4] = {0xFF4040, 0x40FF40, 0x4080FF, 0xFFFF40};
const char* rowName[4] = {"screen", "map", "tac", "camera"};

// The probes of one row of the every-kind plugin, relative to each cell's origin.
std::vector<Probe> rowProbes(int row) {
  std::vector<Probe> p = {
      {"line", 1 * 200 + 80, 130, true},           {"line", 1 * 200 + 40, 115, true},
      {"beside the line", 1 * 200 + 80, 145, false},
      {"arrow shaft", 2 * 200 + 60, 100, true},    {"arrow head tip", 2 * 200 + 150, 100, true},
      {"arrow head side", 2 * 200 + 130, 110, true},
      {"beside the arrow head", 2 * 200 + 130, 125, false},
      {"rect edge", 3 * 200 + 80, 100, true},      {"inside the rect", 3 * 200 + 80, 160, false},
      {"above the rect", 3 * 200 + 80, 92, false}, {"rounded corner", 3 * 200 + 1, 101, false},
      {"circle ring right", 5 * 200 + 140, 160, true},
      {"circle ring top", 5 * 200 + 80, 100, true},
      {"circle centre", 5 * 200 + 80, 160, false},
      {"filled circle", 6 * 200 + 80, 160, true},  {"beside it", 6 * 200 + 135, 160, false},
      {"poly edge", 7 * 200 + 80, 220, true},      {"inside the poly", 7 * 200 + 80, 180, false},
      {"filled poly", 8 * 200 + 80, 180, true},    {"beside it", 8 * 200 + 10, 110, false},
  };
  if (row == 0 || row == 3) {
    p.push_back({"filled rect", 4 * 200 + 80, 160, true});
    p.push_back({"below it", 4 * 200 + 80, 222, false});
    p.push_back({"right of it", 4 * 200 + 162, 160, false});
  }
  if (row > 0) {
    p.push_back({"ground ring", 9 * 200 + 140, 160, true});
    p.push_back({"ground centre", 9 * 200 + 80, 160, false});
    p.push_back({"filled ground circle", 10 * 200 + 80, 160, true});
    p.push_back({"beside it", 10 * 200 + 135, 160, false});
  }
  return p;
}

constexpr int cellX(int col) { return 80 + col * 200; }
constexpr int rowY(int row) { return 80 + row * 380; }

// Checks one row: each probe drawn or not as `shown` says, and the text cell's ink.
void checkRow(const Image& img, int row, bool shown) {
  SCOPED_TRACE(rowName[row]);
  const std::uint32_t c = rowColour[row];
  for (const Probe& p : rowProbes(row)) {
    const int x = 80 + p.x, y = rowY(row) + p.y;
    const std::uint32_t want = p.drawn && shown ? c : background;
    EXPECT_LE(distance(img.at(x, y), want), 3)
        << p.what << " at " << x << "," << y << ": " << hex(img.at(x, y)) << ", want " << hex(want);
  }
  // Text: ink inside its box, none just above it.
  const int tx = cellX(0), ty = rowY(row);
  if (shown) {
    EXPECT_GT(count(img, tx, ty, tx + 80, ty + 50, c, 40), 150);
  } else {
    EXPECT_EQ(count(img, tx, ty, tx + 80, ty + 50, background, 0), 80 * 50);
  }
  EXPECT_EQ(count(img, tx, ty - 12, tx + 80, ty - 2, background, 0), 80 * 10);
}

std::string picturePath(const std::string& dir) { return dir + "/every.png"; }

Image everyKind(const std::vector<std::string>& extra, std::string* out = nullptr) {
  const std::string dir = tempDir();
  std::vector<std::string> args = {"--tac", "--entities", "--ticks", "1", "--png",
                                   picturePath(dir)};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("tests/png/every_kind/every.lua");
  Ran r = run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  if (out) *out = r.out;
  Image img = readPNG(picturePath(dir));
  fs::remove_all(dir);
  return img;
}

TEST(Png, EveryKindInEverySpaceAtItsPlace) {
  std::string out;
  Image img = everyKind({}, &out);
  ASSERT_EQ(img.w, 2560);
  ASSERT_EQ(img.h, 1600);
  EXPECT_NE(out.find("\n· png: tick 1 drawn to "), std::string::npos) << out;
  for (int row = 0; row < 4; ++row) checkRow(img, row, true);

  // The screen's last cell: a dashed line, white blended half over the background, a plate.
  const int ox = cellX(11), oy = rowY(0);
  EXPECT_EQ(img.at(ox + 10, oy + 50), 0xFFFFFFu);
  EXPECT_EQ(img.at(ox + 30, oy + 50), background);
  EXPECT_EQ(img.at(ox + 50, oy + 50), 0xFFFFFFu);
  // 0x80 of 0xFF over 15 17 1C.
  auto blend = [](int bg) { return bg + (255 - bg) * 128 / 255; };
  const std::uint32_t half = static_cast<std::uint32_t>(blend(0x15) << 16 | blend(0x17) << 8 | blend(0x1C));
  EXPECT_LE(distance(img.at(ox + 80, oy + 160), half), 1) << hex(img.at(ox + 80, oy + 160));
  EXPECT_EQ(img.at(ox + 80, oy + 245), 0xFF8000u);
  EXPECT_GT(count(img, ox + 50, oy + 250, ox + 110, oy + 288, 0x000000, 40), 60);

  // HUD: top-left, and the bottom-right corner's first line below its second.
  EXPECT_GT(count(img, 10, 10, 200, 30, 0xFFFFFF, 40), 60);
  EXPECT_GT(count(img, 2400, 1570, 2550, 1590, 0xFF0000, 40), 30);
  EXPECT_EQ(count(img, 2400, 1550, 2550, 1570, 0xFF0000, 120), 0);
  EXPECT_GT(count(img, 2400, 1550, 2550, 1570, 0x00FF00, 40), 30);
  EXPECT_EQ(count(img, 2400, 1570, 2550, 1590, 0x00FF00, 120), 0);

  // The faint marks: the centre's cross and the player on the map.
  for (auto [x, y] : {std::pair{1285, 800}, std::pair{1288, 720}}) {
    const int lift = channel(img.at(x, y), 0) - 0x15;
    EXPECT_GT(lift, 10) << x << "," << y;
    EXPECT_LT(lift, 80) << x << "," << y;
  }
}

TEST(Png, NotOkLeavesTheRefusedViewsOut) {
  Image img = everyKind({"--not-ok"});
  ASSERT_EQ(img.w, 2560);
  checkRow(img, 0, true);
  for (int row = 1; row < 4; ++row) checkRow(img, row, false);
  // The centre is still marked; the player is not, as no view projects him.
  EXPECT_GT(channel(img.at(1285, 800), 0), 0x15 + 10);
  EXPECT_EQ(img.at(1288, 720), background);
}

TEST(Png, ShowsTheChosenTickWithTheTargetOverItsCompanions) {
  const std::string dir = tempDir();
  const std::string pic = dir + "/t.png";
  struct Case {
    std::vector<std::string> args;
    int tick;
  };
  for (const Case& c : std::vector<Case>{{{}, 3}, {{"--png-tick", "2"}, 2}, {{"--png-tick=1"}, 1}}) {
    std::vector<std::string> args = {"--quiet", "--with=c.lua", "--png", pic};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("tests/png/ticks/t.lua");
    Ran r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    SCOPED_TRACE(c.tick);
    EXPECT_EQ(r.out.find("· png"), std::string::npos) << "--quiet keeps the png line out";
    Image img = readPNG(pic);
    ASSERT_EQ(img.w, 2560);
    for (int t = 1; t <= 3; ++t) {
      EXPECT_EQ(img.at(t * 200 + 50, 150), t == c.tick ? 0x00FF00u : background) << t;
      EXPECT_EQ(img.at(t * 200 + 50, 350), t == c.tick ? 0x0000FFu : background) << t;
    }
  }
  fs::remove_all(dir);
}

TEST(Png, HostileOpsArePaintedAndTheRestStillShows) {
  const std::string dir = tempDir();
  const std::string pic = dir + "/h.png";
  for (const char* x : {"1000", "1e300"}) {
    SCOPED_TRACE(x);
    Ran r = run({"--ticks", "1", "--entities", "--x", x, "--png", pic, "tests/png/hostile/h.lua"});
    ASSERT_EQ(r.status, 0) << r.err;
    Image img = readPNG(pic);
    ASSERT_EQ(img.w, 2560);
    EXPECT_EQ(img.at(2425, 1425), 0xFFFFFFu);
  }
  fs::remove_all(dir);
}

// A tick costing far more than a picture affords: painting it takes bounded work, and what
// is left out are the costliest shapes, never the cheap ones drawn after them.
TEST(Png, ACostlyTickPaintsItsCheapShapes) {
  const std::string dir = tempDir();
  const std::string pic = dir + "/c.png";
  Ran r = run({"--ticks", "3", "--png", pic, "tests/png/costly/costly.lua"});
  ASSERT_EQ(r.status, 0) << r.err;
  Image img = readPNG(pic);
  ASSERT_EQ(img.w, 2560);
  // Its last tick drew all its ops, or, on a machine too slow for its budget, timed out.
  if (r.out.find("tick 3 (") != std::string::npos &&
      r.out.find("  ERROR: on_tick ran longer") == std::string::npos) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(img.at(2430, 130 + i * 140), 0xFFFFFFu) << i;
    // The glyphs of texts running off the left and the top edge show where they reach in.
    EXPECT_GT(count(img, 0, 425, 25, 470, 0x00FF00, 60), 100);
    EXPECT_GT(count(img, 600, 0, 900, 15, 0x00FF00, 60), 300);
    // Some of the dashed fan is painted.
    EXPECT_GT(count(img, 0, 0, 2560, 1600, 0x1010FF, 100), 10000);
  }
  fs::remove_all(dir);
}

TEST(Png, WriteErrorsEndTheRunWithStatus3) {
  const std::string dir = tempDir();
  struct Case {
    std::string path, why;
  };
  for (const Case& c : std::vector<Case>{{dir + "/none/x.png", "No such file or directory"},
                                         {dir, "Is a directory"}}) {
    Ran r = run({"--ticks", "1", "--quiet", "--png", c.path, "examples/plugins/hello.lua"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "--png: cannot write " + c.path + ": " + c.why + "\n");
    EXPECT_NE(r.out.find("events: kills 0, casts 0, damage 0\n"), std::string::npos);
  }
  fs::remove_all(dir);
}

// Where larkbench finds its renderer: beside it, then in ../lib/larkbench/ (the installed tree),
// from copies of the two in a fresh folder. The first place that holds a file is used, so a
// broken one beside the executable is reported rather than passed over.
TEST(Png, TheRendererIsFoundBesideTheExecutableOrInLibLarkbench) {
  const std::string so = fs::path(larkbench).parent_path() / "larkbench-render.so";
  struct Case {
    std::string name;
    std::string beside;  // "": nothing beside bin/larkbench; "so", "empty", "folder"
    bool inLib;          // the renderer in lib/larkbench/
    int status;
    std::string err;     // with DIR for the case's folder
  };
  const std::vector<Case> cases = {
      {"none", "", false, 2,
       "--png: the renderer cannot be found (it is built where libcairo2-dev is installed): "
       "neither DIR/bin/larkbench-render.so nor DIR/lib/larkbench/larkbench-render.so exists\n"},
      {"installed", "", true, 0, ""},
      {"beside", "so", false, 0, ""},
      {"broken beside", "empty", true, 2,
       "--png: the renderer DIR/bin/larkbench-render.so cannot be loaded (it is built where "
       "libcairo2-dev is installed): DIR/bin/larkbench-render.so: file too short\n"},
      {"folder beside", "folder", true, 2,
       "--png: the renderer DIR/bin/larkbench-render.so cannot be loaded: not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The executable's own path has every link resolved, so the folder is named the same way.
    const std::string dir = fs::canonical(tempDir()).string();
    fs::create_directories(dir + "/bin");
    fs::copy_file(larkbench, dir + "/bin/larkbench");
    if (c.beside == "so") fs::copy_file(so, dir + "/bin/larkbench-render.so");
    if (c.beside == "empty") std::ofstream(dir + "/bin/larkbench-render.so");
    if (c.beside == "folder") fs::create_directories(dir + "/bin/larkbench-render.so");
    if (c.inLib) {
      fs::create_directories(dir + "/lib/larkbench");
      fs::copy_file(so, dir + "/lib/larkbench/larkbench-render.so");
    }
    Ran r = run({"--ticks", "1", "--quiet", "--png", dir + "/x.png", "examples/plugins/hello.lua"},
                dir + "/bin/larkbench");
    EXPECT_EQ(r.status, c.status);
    std::string want = c.err;
    for (std::size_t at; (at = want.find("DIR")) != std::string::npos;) want.replace(at, 3, dir);
    EXPECT_EQ(r.err, want);
    if (c.status == 0) {
      EXPECT_EQ(readPNG(dir + "/x.png").w, 2560);
    } else {
      EXPECT_TRUE(r.out.empty());
      EXPECT_FALSE(fs::exists(dir + "/x.png"));
    }
    fs::remove_all(dir);
  }
}

// --profile-png: the flame graph of the hot and the cold function. Each row's boxes are read
// along a pixel line above their text: runs of colour with a blank pixel between neighbours.
std::vector<std::pair<int, int>> runsAlong(const Image& img, int y) {
  std::vector<std::pair<int, int>> runs;  // (start, width)
  for (int x = 0; x < img.w;) {
    if (distance(img.at(x, y), background) <= 8) {
      ++x;
      continue;
    }
    int start = x;
    while (x < img.w && distance(img.at(x, y), background) > 8) ++x;
    runs.emplace_back(start, x - start);
  }
  return runs;
}

TEST(Png, TheFlameGraphShowsTheHotFunctionWidestUnderItsCaller) {
  const std::string dir = tempDir();
  const std::string pic = dir + "/flame.png", folded = dir + "/p.folded";
  Ran r = run({"--virtual-time", "--quiet", "--ticks", "40", "--profile", folded, "--profile-png",
               pic, "tests/profile/hot/hot.lua"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The samples, from the folded file: on_tick's and hot's.
  std::int64_t all = 0, hot = 0;
  std::istringstream in(slurp(folded));
  for (std::string line; std::getline(in, line);) {
    const std::int64_t n = std::stoll(line.substr(line.rfind(' ') + 1));
    all += n;
    if (line.rfind("on_tick (hot.lua:16);hot (hot.lua:4) ", 0) == 0) hot = n;
  }
  ASSERT_GT(all, 10);
  Image img = readPNG(pic);
  ASSERT_EQ(img.w, 1200);
  // The title band, two rows of 18 pixels (on_tick at the bottom, its callees above), the margin.
  ASSERT_EQ(img.h, 36 + 2 * 18 + 10);
  const auto bottom = runsAlong(img, 36 + 18 + 1), top = runsAlong(img, 36 + 1);
  ASSERT_EQ(bottom.size(), 1u);
  EXPECT_EQ(bottom[0].first, 10);
  EXPECT_GE(bottom[0].second, 1179);
  ASSERT_FALSE(top.empty());
  std::size_t widest = 0;
  for (std::size_t i = 0; i < top.size(); ++i) {
    if (top[i].second > top[widest].second) widest = i;
  }
  // hot's box: as wide as its share of the samples, and wider than anything beside it.
  EXPECT_NEAR(top[widest].second, 1180.0 * double(hot) / double(all), 3);
  EXPECT_GT(top[widest].second * 2, bottom[0].second);
  for (std::size_t i = 0; i < top.size(); ++i) {
    if (i != widest) {
      EXPECT_GT(top[widest].second, 3 * top[i].second) << i;
    }
  }
  // Its name is written inside it, in black.
  const int x0 = top[widest].first, x1 = x0 + top[widest].second;
  EXPECT_GT(count(img, x0, 36, std::min(x1, x0 + 120), 36 + 17, 0x000000, 40), 20);
  fs::remove_all(dir);
}

TEST(Png, CairoIsLoadedOnlyForPng) {
  const std::string dir = tempDir();
  // LD_DEBUG=files names every shared object the dynamic linker loads, at start-up or later.
  Ran plain = run({"--ticks", "1", "examples/plugins/hello.lua"}, larkbench, {"LD_DEBUG=files"});
  Ran png = run({"--ticks", "1", "--png", dir + "/x.png", "examples/plugins/hello.lua"}, larkbench,
                {"LD_DEBUG=files"});
  // A profile without its picture needs no renderer either.
  Ran profiled = run({"--ticks", "1", "--profile", dir + "/p.folded", "examples/plugins/hello.lua"},
                     larkbench, {"LD_DEBUG=files"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(png.status, 0);
  EXPECT_EQ(profiled.status, 0);
  for (const char* lib : {"file=libcairo.so", "file=libfreetype.so", "file=libpng16.so"}) {
    EXPECT_EQ(plain.err.find(lib), std::string::npos) << lib;
    EXPECT_NE(png.err.find(lib), std::string::npos) << lib;
    EXPECT_EQ(profiled.err.find(lib), std::string::npos) << lib;
  }
  fs::remove_all(dir);
}

// The README's picture is the one larkbench draws of the example plugin today, give or take
// small differences of antialiasing between library versions. After a deliberate change of the
// picture, rewrite it with:
//   build/larkbench --png docs/hello.png examples/plugins/hello.lua
TEST(Png, TheReadmePictureStillMatches) {
  const std::string dir = tempDir();
  const std::string pic = dir + "/hello.png";
  Ran r = run({"--png", pic, "examples/plugins/hello.lua"});
  ASSERT_EQ(r.status, 0) << r.err;
  Image now = readPNG(pic), readme = readPNG(sourceDir + "/docs/hello.png");
  ASSERT_EQ(readme.w, now.w);
  ASSERT_EQ(readme.h, now.h);
  constexpr int tolerance = 16;
  int off = 0, worst = 0;
  for (std::size_t i = 0; i < now.px.size(); ++i) {
    const int d = distance(now.px[i], readme.px[i]);
    off += d > tolerance;
    worst = std::max(worst, d);
  }
  EXPECT_EQ(off, 0) << off << " pixels differ by more than " << tolerance << " (at most " << worst
                    << "); rewrite docs/hello.png if the change is meant";
  fs::remove_all(dir);
}

}  // namespace
