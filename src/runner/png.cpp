#include "runner/png.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "base/format.h"
#include "runner/views.h"

namespace larkbench {

namespace {

render::Projector2 adapt(plugin::Projector p) {
  return [p = std::move(p)](double x, double y) {
    plugin::Projected r = p(x, y);
    return render::Point{r.x, r.y, r.ok};
  };
}

// The folder of the running executable, where the renderer is built and installed beside it.
std::string selfFolder() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return ".";
  std::string path(buf, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> pngFlagsError(const Flags& f) {
  if (f.png.empty()) {
    if (f.pngTick != 0) return std::string("--png-tick needs --png FILE, the picture to write\n");
    return std::nullopt;
  }
  if (f.ticks < 1) {
    return base::Sprintf("--png: --ticks %d runs no tick, so there is no tick to draw\n", f.ticks);
  }
  if (f.pngTick < 0 || f.pngTick > f.ticks) {
    return base::Sprintf("--png-tick %d is not a tick of this run (1 to %d, or 0 for the last)\n",
                         f.pngTick, f.ticks);
  }
  return std::nullopt;
}

int pngTick(const Flags& f) { return f.pngTick == 0 ? f.ticks : f.pngTick; }

render::Scene pngScene(const Flags& f) {
  StubViews views = stubViews(f);
  render::Scene s;
  s.Width = screenW;
  s.Height = screenH;
  s.Map = adapt(views.Project);
  s.Tac = adapt(views.TacProject);
  s.Camera = [cam = views.Camera](double x, double y, double z) {
    plugin::Projected r = cam(x, y, z);
    return render::Point{r.x, r.y, r.ok};
  };
  s.PlayerX = f.x;
  s.PlayerY = f.y;
  return s;
}

std::pair<const render::Entry*, base::MaybeError> loadRenderer() {
  const std::string path = selfFolder() + "/" + render::rendererFile;
  void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = ::dlerror();
    return {nullptr, base::MakeError("the renderer %s cannot be loaded (it is built where "
                                     "libcairo2-dev is installed): %s",
                                     path, why ? why : "unknown reason")};
  }
  auto entry = reinterpret_cast<render::EntryFunction>(::dlsym(lib, render::entrySymbol));
  const render::Entry* e = entry ? entry() : nullptr;
  const render::Entry mine;
  if (!e || !e->encode || !e->flame || e->version != mine.version ||
      e->sceneSize != mine.sceneSize || e->opSize != mine.opSize ||
      e->flameSize != mine.flameSize) {
    ::dlclose(lib);
    return {nullptr, base::MakeError("the renderer %s does not belong to this larkbench; "
                                     "rebuild both",
                                     path)};
  }
  // The renderer stays loaded for the rest of the process.
  return {e, std::nullopt};
}

base::MaybeError writePNG(const render::Entry& renderer, const render::Scene& scene,
                          const std::string& path, std::size_t& leftOut) {
  render::Encoded pic = renderer.encode(scene);
  if (pic.err) return pic.err;
  leftOut = pic.leftOut;
  return writeFile(path, pic.png);
}

base::MaybeError writeFile(const std::string& path, std::string_view bytes) {
  // Opening without blocking, so a FIFO without a reader is refused instead of waited on.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return base::MakeError("cannot write %s: %s", path, std::strerror(errno));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      ::close(fd);
      return base::MakeError("cannot write %s: %s", path, std::strerror(err));
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) return base::MakeError("cannot write %s: %s", path, std::strerror(errno));
  return std::nullopt;
}

}  // namespace larkbench
