/*
 * Supplies what --png needs around the renderer: the checks on the --png flags, the tick to draw,
 * a render::Scene and the writing of the picture. The scene's projections wrap the same stub views
 * the host uses. loadRenderer derives the renderer's folders from /proc/self/exe and loads the
 * first that holds a file. It checks the entry's version and struct sizes against this build
 * before returning it. writePNG hands a scene to that entry's encode and passes the bytes to
 * writeFile.
 */
#include "runner/png.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "base/format.h"
#include "runner/views.h"

namespace larkbench {

namespace {

// Copies each plugin::Projected's x, y and ok into a render::Point. The projector is moved into
// the lambda, so the scene owns it.
render::Projector2 adapt(plugin::Projector p) {
  return [p = std::move(p)](double x, double y) {
    plugin::Projected r = p(x, y);
    return render::Point{r.x, r.y, r.ok};
  };
}

// The folder of the running executable, read from /proc/self/exe (which names the file itself,
// every symbolic link resolved), or why it cannot be read.
std::pair<std::string, base::MaybeError> selfFolder() {
  char buf[PATH_MAX];
  // readlink neither ends the name with a null nor reports a cut. A result that fills the whole
  // buffer may therefore be cut, which the check below refuses.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  if (n < 0) {
    return {"", base::MakeError("the renderer cannot be found: /proc/self/exe cannot be read: %s",
                                std::strerror(errno))};
  }
  std::string path(buf, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  // An empty name, a possibly cut one, a relative one, or one without a slash is refused. For
  // example, "/usr/bin/larkbench" has its last slash at 8 and gives the folder "/usr/bin".
  if (n == 0 || static_cast<std::size_t>(n) >= sizeof buf || path[0] != '/' ||
      slash == std::string::npos) {
    return {"", base::MakeError("the renderer cannot be found: /proc/self/exe does not name a "
                                "file of this machine")};
  }
  // A file right under the root, such as "/larkbench", has its slash at 0, so its folder is "/"
  // rather than "".
  return {slash == 0 ? "/" : path.substr(0, slash), std::nullopt};
}

// The folder above folder, by name alone: /proc/self/exe holds no symbolic link and no "..".
std::string parentFolder(const std::string& folder) {
  std::size_t slash = folder.rfind('/');
  // "/usr/bin" gives "/usr"; "/opt" and "/" both give "/".
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
  // Keeps the root from getting a doubled slash: "/" with "lib" gives "/lib", and "/usr" with
  // "lib" gives "/usr/lib".
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::optional<std::string> pngFlagsError(const Flags& f) {
  if (f.png.empty()) {
    // Without --png, any --png-tick other than 0 is refused; 0 means the last tick.
    if (f.pngTick != 0) return std::string("--png-tick needs --png FILE, the picture to write\n");
    return std::nullopt;
  }
  // Checked before the range, so --ticks 0 gets this message instead of a range of 1 to 0.
  if (f.ticks < 1) {
    return base::Sprintf("--png: --ticks %d runs no tick, so there is no tick to draw\n", f.ticks);
  }
  if (f.pngTick < 0 || f.pngTick > f.ticks) {
    return base::Sprintf("--png-tick %d is not a tick of this run (1 to %d, or 0 for the last)\n",
                         f.pngTick, f.ticks);
  }
  return std::nullopt;
}

// With --ticks 7 and --png-tick 0 this returns 7; with --png-tick 2 it returns 2.
int pngTick(const Flags& f) { return f.pngTick == 0 ? f.ticks : f.pngTick; }

render::Scene pngScene(const Flags& f) {
  StubViews views = stubViews(f);
  render::Scene s;
  s.Width = screenW;
  s.Height = screenH;
  s.Map = adapt(views.Project);
  s.Tac = adapt(views.TacProject);
  // The camera view also takes a height, so it gets its own wrapper instead of adapt.
  s.Camera = [cam = views.Camera](double x, double y, double z) {
    plugin::Projected r = cam(x, y, z);
    return render::Point{r.x, r.y, r.ok};
  };
  s.PlayerX = f.x;
  s.PlayerY = f.y;
  return s;
}

std::vector<std::string> rendererPlaces(const std::string& exeFolder) {
  return {joined(exeFolder, render::rendererFile),
          joined(joined(parentFolder(exeFolder), "lib/larkbench"), render::rendererFile)};
}

std::pair<const render::Entry*, base::MaybeError> loadRenderer() {
  auto [folder, err] = selfFolder();
  if (err) return {nullptr, err};
  const std::vector<std::string> places = rendererPlaces(folder);
  // The first place that holds anything is the one used: a broken renderer beside the
  // executable is reported, not passed over for another one.
  std::string path;
  struct stat st {};
  for (const std::string& p : places) {
    // stat follows symbolic links. The first place where stat succeeds is kept even if it is not a
    // regular file, and the check below then refuses it.
    if (::stat(p.c_str(), &st) == 0) {
      path = p;
      break;
    }
  }
  if (path.empty()) {
    return {nullptr, base::MakeError("the renderer cannot be found (it is built where "
                                     "libcairo2-dev is installed): neither %s nor %s exists",
                                     places[0], places[1])};
  }
  // A FIFO or a device would hold dlopen up or feed it without end.
  if (!S_ISREG(st.st_mode)) {
    return {nullptr, base::MakeError("the renderer %s cannot be loaded: not a regular file", path)};
  }
  // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's text.
  // RTLD_LOCAL keeps the library's symbols out of later lookups.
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
  // The version and struct sizes are compared with a default-built Entry of this build. A
  // mismatched renderer is closed before any of its functions but the entry itself is called.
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
  // leftOut is set only when encode succeeds; on an error it keeps the caller's value.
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
    // A write of 0 bytes counts as EIO, so the loop cannot spin without progress.
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      ::close(fd);
      return base::MakeError("cannot write %s: %s", path, std::strerror(err));
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // A write failure can first show at close, so its error is reported too.
  if (::close(fd) != 0) return base::MakeError("cannot write %s: %s", path, std::strerror(errno));
  return std::nullopt;
}

}  // namespace larkbench
