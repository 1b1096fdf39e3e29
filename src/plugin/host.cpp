#include "plugin/host.h"

#include "base/duration.h"
#include "base/format.h"

namespace skylark::plugin {

std::unique_ptr<Host> Host::New(Options options) {
  return std::make_unique<Host>(std::move(options));
}

namespace {

// The options with the host's defaults applied.
Options withDefaults(Options o) {
  if (o.Tick <= base::Duration::zero()) o.Tick = defaultTick;
  if (o.Budget <= base::Duration::zero()) o.Budget = defaultBudget;
  if (!o.Log) o.Log = [](const std::string&, const base::Args&) {};
  if (!o.GameClock) o.GameClock = &base::RealClock();
  if (!o.DeadlineClock) o.DeadlineClock = &base::RealClock();
  return o;
}

}  // namespace

Host::Host(Options options)
    : opt(withDefaults(std::move(options))),
      input_(opt.Input),
      snaps(*opt.GameClock),
      override_(std::make_unique<overrideEngine>(*this)) {}

Host::~Host() = default;

std::vector<PluginPtr> Host::Plugins() const {
  std::shared_lock lock(mu);
  return plugins;
}

void Host::MarkDirty() {
  std::unique_lock lock(mu);
  dirty = true;
}

bool Host::Dirty() const {
  std::shared_lock lock(mu);
  return dirty;
}

namespace {
Projected forward(const Projector& f, double a, double b) {
  if (!f) return {};
  return f(a, b);
}
}  // namespace

Projected Host::Project(double wx, double wy) const { return forward(opt.Project, wx, wy); }
Projected Host::Tac(double wx, double wy) const { return forward(opt.TacProject, wx, wy); }
Projected Host::TacUnproject(double sx, double sy) const {
  return forward(opt.TacUnproject, sx, sy);
}

std::shared_ptr<const game::Snapshot> Host::snapshot() const { return snaps.current(); }

bool Host::firstMove(const std::string& id) { return gate.firstMove(id); }

PluginPtr Host::ownerPlugin(const std::string& id) const {
  std::shared_lock lock(mu);
  auto it = byID.find(id);
  return it == byID.end() ? nullptr : it->second;
}

void Host::logf(const std::string& format, const base::Args& args) {
  if (opt.LogAbout) {
    opt.LogAbout(logAbout::current(), format, args);
    return;
  }
  opt.Log(format, args);
}

base::Arg Host::measured(base::Duration d) const {
  if (!opt.MeasuredPlaceholder.empty()) return base::Arg(opt.MeasuredPlaceholder);
  return base::Arg(base::RoundDuration(d, std::chrono::milliseconds(1)));
}

void Host::noteAttempt(const InputAttempt& a) const {
  if (opt.Attempt) opt.Attempt(a);
}

void Host::rateLog(const std::string& key, const std::string& format, const base::Args& args) {
  std::string line;
  {
    std::unique_lock lock(mu);
    rateLimiter& r = logRate[key];
    base::TimePoint now = gameClock().Now();
    if (r.last && now - *r.last < rateLimitInterval) {
      ++r.suppressed;
      return;
    }
    line = base::Format(format, args);
    if (r.suppressed > 0) {
      line = base::Sprintf("%s (and %d more since the last report)", line, r.suppressed);
    }
    r.last = now;
    r.suppressed = 0;
  }
  logf("%s", {line});
}

void Host::Load() {
  std::lock_guard<std::mutex> run(runMu);
  load();
}

void Host::Close() {
  std::lock_guard<std::mutex> run(runMu);
  for (const PluginPtr& p : Plugins()) unload(*p, "shutting down");
}

void Host::OverrideFrame() { override_->Frame(); }

void Host::SetInput(InputSink* sink) {
  // No plugin code runs meanwhile, so no hold can reach the old sink after it is emptied.
  std::lock_guard<std::mutex> run(runMu);
  InputSink* old = input_.exchange(sink, std::memory_order_acq_rel);
  if (old == sink || !old) return;
  // The session's holds are on the old device: it cannot go on without them.
  override_->abort("input devices went away");
  old->ReleaseAll();
}

void Host::unload(Plugin& p, const std::string& why) {
  logAbout about(p.File);
  releaseHolds(p, why);
  p.close(opt.Budget);
  releaseHolds(p, why + ", after its on_unload ran");
}

}  // namespace skylark::plugin
