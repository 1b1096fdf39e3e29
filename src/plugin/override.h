// The override engine: the single short input-override session one plugin at a time may run
// (holding or suppressing keys, steering the cursor) for a bounded time. The host owns one,
// made at construction; the tick loop drives it one frame at a time.
//
// Sessions are not offered yet: no session ever starts, so aborting finds nothing to end and a
// frame does nothing.
#pragma once

#include <mutex>
#include <string>

namespace skylark::plugin {

class Host;

// The longest session a plugin may declare when it gives no usable max_ms, and the shortest a
// session can be.
inline constexpr int overrideHardMaxMs = 2000;
inline constexpr int overrideMinMs = 100;

class overrideEngine {
 public:
  explicit overrideEngine(Host& host) : host_(host) {}
  // Ends the running session, whatever plugin owns it; nothing when none runs.
  void abort(const std::string& why);
  // Ends the running session only if pluginID owns it.
  void abortIfOwner(const std::string& pluginID, const std::string& why);
  // One frame: advances the running session.
  void Frame();

 private:
  [[maybe_unused]] Host& host_;
  std::mutex mu;
};

}  // namespace skylark::plugin
