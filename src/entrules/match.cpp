// The installed rule set, the verdict cache and Match.
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "entrules/entrules.h"

namespace skylark::entrules {

namespace {

// A rule set as installed: the store and the generation that tells it from every other
// installed set.
struct installed {
  store rules;
  std::uint64_t generation = 0;
};

// Text keys looked up with a string_view, without making a string first.
struct textHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The verdicts decided under one installed rule set, tagged with its generation.
struct verdictCache {
  std::uint64_t generation = 0;
  std::unordered_map<std::string, Verdict, textHash, std::equal_to<>> verdicts;
};

struct moduleState {
  std::shared_mutex curMu;
  std::shared_ptr<const installed> cur;  // never null once the baseline is in
  std::uint64_t lastGeneration = 0;      // under curMu
  std::mutex cacheMu;
  verdictCache cache;
  std::atomic<std::uint64_t> misses{0};
};

moduleState& state() {
  static moduleState s;
  return s;
}

void install(store s) {
  moduleState& st = state();
  std::uint64_t gen;
  {
    std::unique_lock lock(st.curMu);
    gen = ++st.lastGeneration;
    st.cur = std::make_shared<const installed>(installed{std::move(s), gen});
  }
  std::lock_guard lock(st.cacheMu);
  st.cache = verdictCache{gen, {}};
}

// The baseline goes in on first use of the module, before anything an embedder applies, so a
// run that never asks pays nothing and the baseline can never replace rules given later.
void ensureBaseline() {
  static const bool installedOnce = [] {
    Parsed p = parseRules(embedded::baselineRules());
    store s;
    s.desc = embeddedDesc(p);
    s.rules = std::move(p.rules);
    install(std::move(s));
    return true;
  }();
  (void)installedOnce;
}

std::shared_ptr<const installed> currentInstalled() {
  ensureBaseline();
  moduleState& st = state();
  std::shared_lock lock(st.curMu);
  return st.cur;
}

}  // namespace

void apply(store s) {
  ensureBaseline();
  install(std::move(s));
}

std::shared_ptr<const store> current() {
  std::shared_ptr<const installed> in = currentInstalled();
  return std::shared_ptr<const store>(in, &in->rules);
}

std::uint64_t misses() { return state().misses.load(std::memory_order_relaxed); }

namespace detail {

std::optional<Verdict> cached(std::string_view path) {
  ensureBaseline();
  moduleState& st = state();
  std::lock_guard lock(st.cacheMu);
  const auto it = st.cache.verdicts.find(path);
  if (it != st.cache.verdicts.end()) return it->second;
  st.misses.fetch_add(1, std::memory_order_relaxed);
  return std::nullopt;
}

decision decide(std::string_view path) {
  std::shared_ptr<const installed> in = currentInstalled();
  decision d;
  d.generation = in->generation;
  for (const compiled& rule : in->rules.rules) {
    for (const template_& t : rule.templates) {
      if (Matches(t, path)) {
        d.verdict = Verdict{rule.name, rule.ignore};
        return d;
      }
    }
  }
  return d;
}

void remember(std::string_view path, const decision& d) {
  moduleState& st = state();
  std::lock_guard lock(st.cacheMu);
  // Rules installed since the decision came with a cache of their own; the decision is not
  // theirs to keep.
  if (st.cache.generation != d.generation) return;
  st.cache.verdicts.insert_or_assign(std::string(path), d.verdict);
}

}  // namespace detail

Verdict Match(std::string_view path) {
  if (std::optional<Verdict> v = detail::cached(path)) return *v;
  const detail::decision d = detail::decide(path);
  detail::remember(path, d);
  return d.verdict;
}

}  // namespace skylark::entrules
