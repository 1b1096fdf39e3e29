// The real world of larkbench --watch: inotify on the plugin folder, signals through a
// signalfd, and each run a child process started with posix_spawn.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "base/format.h"
#include "runner/flags.h"
#include "runner/run.h"
#include "runner/watch.h"

extern char** environ;

namespace larkbench {

namespace {

inline constexpr std::uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                              IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string errnoText(int err) { return std::strerror(err); }

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The path of the running executable, so that every run starts the larkbench on disk now (a
// rebuilt one included).
std::pair<std::string, base::MaybeError> selfPath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf) {
    return {"", base::MakeError("cannot find larkbench's own file: %s", errnoText(errno))};
  }
  return {std::string(buf, static_cast<std::size_t>(n)), std::nullopt};
}

class linuxWorld : public WatchWorld {
 public:
  linuxWorld(std::string exe, std::vector<std::string> args, int notify, int signals,
             sigset_t runMask)
      : exe_(std::move(exe)), args_(std::move(args)), notify_(notify), signals_(signals),
        runMask_(runMask) {}
  ~linuxWorld() override {
    if (child_ > 0) Stop();
  }

  std::vector<WatchEvent> Wait(std::optional<base::TimePoint> deadline) override {
    std::vector<WatchEvent> out;
    while (out.empty()) {
      int timeout = -1;
      if (deadline) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - base::RealClock().Now());
        if (left.count() <= 0) return out;
        timeout = static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX));
      }
      pollfd fds[2] = {{notify_, POLLIN, 0}, {signals_, POLLIN, 0}};
      int n = ::poll(fds, 2, timeout);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        out.push_back({WatchEvent::Kind::interrupted});
        return out;
      }
      if (n == 0) return out;
      if (fds[0].revents) readChanges(out);
      if (fds[1].revents) readSignals(out);
    }
    return out;
  }

  base::MaybeError Start() override {
    std::vector<char*> argv;
    argv.push_back(exe_.data());
    for (std::string& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The run gets the signal mask and dispositions a run by hand has.
    sigset_t dflt;
    sigemptyset(&dflt);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&dflt, s);
    posix_spawnattr_setsigmask(&attr, &runMask_);
    posix_spawnattr_setsigdefault(&attr, &dflt);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int err = ::posix_spawn(&pid, exe_.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) return base::MakeError("%s: %s", exe_, errnoText(err));
    child_ = pid;
    return std::nullopt;
  }

  void Stop() override {
    if (child_ <= 0) return;
    ::kill(child_, SIGTERM);
    int st = 0;
    while (::waitpid(child_, &st, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }

  void Clear() override {
    if (::isatty(1)) writeAll(1, "\x1b[H\x1b[2J\x1b[3J");
  }

  void Say(const std::string& line) override { writeAll(2, line + "\n"); }

 private:
  void readChanges(std::vector<WatchEvent>& out) {
    alignas(inotify_event) char buf[64 * 1024];
    ssize_t n = ::read(notify_, buf, sizeof buf);
    if (n <= 0) return;
    for (char* p = buf; p < buf + n;) {
      auto* ev = reinterpret_cast<inotify_event*>(p);
      p += sizeof(inotify_event) + ev->len;
      if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
        out.push_back({WatchEvent::Kind::folderGone});
      } else if (ev->mask & IN_Q_OVERFLOW) {
        out.push_back({WatchEvent::Kind::changed});
      } else if (!(ev->mask & IN_ISDIR) && ev->len > 0) {
        out.push_back({WatchEvent::Kind::changed, std::string(ev->name)});
      }
    }
  }

  void readSignals(std::vector<WatchEvent>& out) {
    signalfd_siginfo info[8];
    ssize_t n = ::read(signals_, info, sizeof info);
    if (n <= 0) return;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof(signalfd_siginfo); ++i) {
      if (info[i].ssi_signo == SIGCHLD) {
        reap(out);
      } else {
        out.push_back({WatchEvent::Kind::interrupted});
      }
    }
  }

  void reap(std::vector<WatchEvent>& out) {
    if (child_ <= 0) return;
    int st = 0;
    pid_t r = ::waitpid(child_, &st, WNOHANG);
    if (r != child_) return;
    child_ = -1;
    int status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 0;
    out.push_back({WatchEvent::Kind::runEnded, "", status});
  }

  std::string exe_;
  std::vector<std::string> args_;
  int notify_, signals_;
  sigset_t runMask_;
  pid_t child_ = -1;
};

}  // namespace

int Watch(const std::vector<std::string>& args, const std::string& dir, Output& out) {
  out.Flush();
  auto [exe, exeErr] = selfPath();
  if (exeErr) {
    out.Err(base::Sprintf("--watch: %v\n", *exeErr));
    return exitUsage;
  }
  // Signals arrive through a file descriptor, read between events, instead of interrupting.
  sigset_t watched, before;
  sigemptyset(&watched);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&watched, s);
  sigprocmask(SIG_BLOCK, &watched, &before);
  int signals = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
  int notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  auto release = [&] {
    if (notify >= 0) ::close(notify);
    if (signals >= 0) ::close(signals);
    sigprocmask(SIG_SETMASK, &before, nullptr);
  };
  if (signals < 0 || notify < 0 || ::inotify_add_watch(notify, dir.c_str(), folderEvents) < 0) {
    std::string why = errnoText(errno);
    release();
    out.Err(base::Sprintf("--watch: cannot watch %s: %s\n", dir, why));
    return exitUsage;
  }
  int status;
  {
    linuxWorld world(exe, argsWithout(args, "watch"), notify, signals, before);
    status = WatchLoop(world, base::RealClock(), dir);
  }
  release();
  return status;
}

}  // namespace larkbench
