// The argument checks of the world's calls, and the shape of one call: shared by the calls of
// world_calls.cpp and world_host_calls.cpp. Each check answers an error text, or nothing.
#pragma once

#include "runner/namespaces.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "base/error.h"
#include "runner/scenario.h"

namespace larkbench {

class worldCalls;

namespace worldargs {

using K = scenarioValue::Kind;
using base::MaybeError;

// How an error names a value's kind: "a number", "a table", "nothing".
const char* kindName(K k);

// The call has from..from+n arguments with n within [lo, hi].
MaybeError arity(const worldCall& c, std::size_t from, std::size_t lo, std::size_t hi);
// v is of that kind; what names it in the error.
MaybeError want(const scenarioValue& v, K kind, const std::string& what);
// A finite number.
MaybeError finite(const scenarioValue& v, const std::string& what, double& out);
// A whole number within [lo, hi].
MaybeError whole(const scenarioValue& v, const std::string& what, double lo, double hi,
                 std::int64_t& out);
// A record: one table of named fields, each among the allowed ones.
MaybeError record(const scenarioValue& v, const std::string& what,
                  const std::set<std::string>& allowed);

// Reads the optional field name of rec through read; absent leaves out as it is.
template <class T, class Read>
MaybeError opt(const scenarioValue& rec, const char* name, T& out, Read read) {
  const scenarioValue* v = rec.field(name);
  if (!v) return std::nullopt;
  return read(*v, std::string(name), out);
}
MaybeError readText(const scenarioValue& v, const std::string& what, std::string& out);
MaybeError readBool(const scenarioValue& v, const std::string& what, bool& out);
MaybeError readFinite(const scenarioValue& v, const std::string& what, double& out);
// A reader of whole numbers within [lo, hi], for opt.
inline auto readWhole(double lo, double hi) {
  return [lo, hi](const scenarioValue& v, const std::string& what, std::int64_t& out) {
    return whole(v, what, lo, hi, out);
  };
}

inline constexpr double int32Max = 2147483647;

// What an absent record reads as.
const scenarioValue& emptyTable();

// The tick a change that starts "now" starts in: the current one from on_tick, the next from
// on_input.
inline std::int64_t startTick(const worldCall& c) { return c.afterPass ? c.tick + 1 : c.tick; }

// One call of the dispatch table: it checks, announces (prints the line) and carries out.
using announceFn = std::function<void()>;
using opFn = std::function<MaybeError(worldCalls&, const worldCall&, std::int64_t&,
                                      const announceFn&)>;

// The host's calls (host.grant, host.disable, host.enable, host.apply, host.reload, host.sink),
// added to the dispatch table.
void addHostCalls(std::map<std::string, opFn>& table);

}  // namespace worldargs
}  // namespace larkbench
