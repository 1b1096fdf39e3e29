#include "testing/worker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "testing/record.h"

extern char** environ;

namespace larkbench::testing {

namespace {

fileResult notLoaded(const std::string& file, std::string why) {
  fileResult f;
  f.file = file;
  f.loaded = false;
  f.loadError = std::move(why);
  return f;
}

std::string lastLine(const std::string& text) {
  std::size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  std::size_t start = text.find_last_of('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end + 1 - start);
}

// One worker under way.
struct worker {
  std::size_t index = 0;
  pid_t pid = -1;
  int outFd = -1;
  int errFd = -1;
  std::string out;
  std::string err;
  bool cut = false;
};

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Starts the worker for files[index]; the reason it could not, or "".
std::string start(worker& w, const std::string& file, const testOptions& options) {
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return std::strerror(errno);
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return std::strerror(e);
  }
  std::vector<std::string> args = WorkerArgs(file, options);
  args.insert(args.begin(), "larkbench");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // The worker starts with no signal blocked and the usual dispositions, whatever the parent's.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGALRM, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  int rc = ::posix_spawn(&w.pid, "/proc/self/exe", &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return std::strerror(rc);
  }
  w.outFd = outPipe[0];
  w.errFd = errPipe[0];
  return "";
}

// Reads what is there from one of the worker's streams; closes it at its end.
void drain(worker& w, bool fromOut) {
  char buf[65536];
  int& fd = fromOut ? w.outFd : w.errFd;
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    closeFd(fd);
    return;
  }
  std::size_t got = static_cast<std::size_t>(n);
  if (!fromOut) {
    if (w.err.size() < maxWorkerErrors) w.err.append(buf, std::min(got, maxWorkerErrors - w.err.size()));
    return;
  }
  if (w.out.size() + got > maxWorkerOutput) {
    w.cut = true;
    ::kill(w.pid, SIGKILL);
    closeFd(w.outFd);
    closeFd(w.errFd);
    return;
  }
  w.out.append(buf, got);
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

}  // namespace

std::vector<std::string> WorkerArgs(const std::string& file, const testOptions& options) {
  char timeout[40];
  std::snprintf(timeout, sizeof timeout, "%.17g", options.timeoutSeconds);
  return {"test", "--worker", file, "--test-timeout", timeout};
}

fileResult WorkerOutcome(const std::string& file, int waitStatus, const std::string& out,
                         const std::string& err, bool cut) {
  const std::string who = "the worker for " + file;
  if (cut) return notLoaded(file, who + " printed more than 64 MiB");
  if (WIFSIGNALED(waitStatus)) {
    return notLoaded(file, who + " ended with signal " + std::to_string(WTERMSIG(waitStatus)));
  }
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) != 0) {
    std::string why = who + " ended with status " + std::to_string(WEXITSTATUS(waitStatus));
    std::string line = lastLine(err);
    if (!line.empty()) why += ": " + line;
    return notLoaded(file, why);
  }
  std::string bad;
  std::optional<fileResult> f = DecodeRecord(out, &bad);
  if (!f) return notLoaded(file, who + " printed no valid record (" + bad + ")");
  return *f;
}

void RunInWorkers(const std::vector<std::string>& files, const testOptions& options, int jobs,
                  const std::function<void(const fileResult&)>& report) {
  std::vector<std::optional<fileResult>> done(files.size());
  std::vector<worker> running;
  std::size_t next = 0, reported = 0;
  while (reported < files.size()) {
    while (next < files.size() && running.size() < static_cast<std::size_t>(jobs)) {
      worker w;
      w.index = next++;
      std::string why = start(w, files[w.index], options);
      if (why.empty()) {
        running.push_back(std::move(w));
      } else {
        done[w.index] = notLoaded(files[w.index], "cannot start the worker for " + files[w.index] + ": " + why);
      }
    }
    // Every worker whose streams are both closed has ended its part: reap it.
    for (std::size_t i = 0; i < running.size();) {
      worker& w = running[i];
      if (w.outFd >= 0 || w.errFd >= 0) {
        ++i;
        continue;
      }
      int status = reap(w.pid);
      done[w.index] = WorkerOutcome(files[w.index], status, w.out, w.err, w.cut);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
    while (reported < files.size() && done[reported]) {
      report(*done[reported]);
      done[reported].reset();
      ++reported;
    }
    if (running.empty()) continue;
    std::vector<pollfd> fds;
    std::vector<std::pair<std::size_t, bool>> whose;  // (worker, its standard output)
    for (std::size_t i = 0; i < running.size(); ++i) {
      for (bool fromOut : {true, false}) {
        int fd = fromOut ? running[i].outFd : running[i].errFd;
        if (fd < 0) continue;
        fds.push_back(pollfd{fd, POLLIN, 0});
        whose.emplace_back(i, fromOut);
      }
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR: look again
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      worker& w = running[whose[k].first];
      if ((whose[k].second ? w.outFd : w.errFd) == fds[k].fd) drain(w, whose[k].second);
    }
  }
}

}  // namespace larkbench::testing
