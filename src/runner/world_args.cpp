/*
 * Turns scenario values into checked arguments for the world's calls: each check returns an error
 * text that names the value by what, or returns nothing and fills out. finite builds on want,
 * whole on finite, and record on want. The read functions share one signature so that opt can take
 * any of them, and readWhole binds a range to whole for the same use. FlagText renders a value as
 * the text a flag parser reads.
 */
#include "runner/world_args.h"

#include <cmath>

#include "base/format.h"
#include "base/saturate.h"
#include "runner/world_calls.h"

namespace larkbench {

using base::MakeError;
using K = scenarioValue::Kind;

std::string FlagText(const scenarioValue& v) {
  if (v.kind == K::boolean) return v.b ? "true" : "false";
  if (v.kind == K::text) return v.text;
  // The bound keeps the cast within the range of std::int64_t: 3.0 prints as 3, while 2.5 or 1e19
  // take the %v form.
  if (std::isfinite(v.n) && v.n == std::floor(v.n) && std::fabs(v.n) < 9.2e18) {
    return base::Sprintf("%d", static_cast<std::int64_t>(v.n));
  }
  return base::Sprintf("%v", v.n);
}

namespace worldargs {

const char* kindName(K k) {
  switch (k) {
    case K::nil: return "nothing";
    case K::boolean: return "a boolean";
    case K::number: return "a number";
    case K::text: return "a text";
    case K::table: return "a table";
  }
  return "a value";
}

MaybeError arity(const worldCall& c, std::size_t from, std::size_t lo, std::size_t hi) {
  // n counts only the arguments after the first from; the handle calls pass 1 so that the handle
  // itself is left out.
  const std::size_t n = c.args.size() - from;
  if (n >= lo && n <= hi) return std::nullopt;
  if (lo == hi) return MakeError("takes %d argument(s), not %d", lo, n);
  return MakeError("takes %d to %d arguments, not %d", lo, hi, n);
}

MaybeError want(const scenarioValue& v, K kind, const std::string& what) {
  if (v.kind == kind) return std::nullopt;
  return MakeError("%s must be %s, not %s", what, kindName(kind), kindName(v.kind));
}

MaybeError finite(const scenarioValue& v, const std::string& what, double& out) {
  if (MaybeError e = want(v, K::number, what)) return e;
  if (!std::isfinite(v.n)) return MakeError("%s must be a finite number, not %v", what, v.n);
  out = v.n;
  return std::nullopt;
}

// A whole number within [lo, hi].
MaybeError whole(const scenarioValue& v, const std::string& what, double lo, double hi,
                 std::int64_t& out) {
  double d = 0;
  if (MaybeError e = finite(v, what, d)) return e;
  // A fraction or an out-of-range value fails before the conversion, so the saturating cast only
  // ever meets whole numbers within [lo, hi]: with [0, 10], 7 gives 7 and 7.5 fails.
  if (d != std::floor(d) || d < lo || d > hi) {
    return MakeError("%s must be a whole number from %v to %v, not %v", what, lo, hi, d);
  }
  out = base::Saturate<std::int64_t>(d);
  return std::nullopt;
}

// A record: one table of named fields, each among the allowed ones.
MaybeError record(const scenarioValue& v, const std::string& what,
                  const std::set<std::string>& allowed) {
  if (MaybeError e = want(v, K::table, what)) return e;
  // A table with list items fails even when it also has named fields, while an empty table passes.
  if (!v.items.empty()) return MakeError("%s takes named fields, not a list", what);
  for (const auto& [k, field] : v.fields) {
    if (!allowed.count(k)) return MakeError("%s has no field %q", what, k);
  }
  return std::nullopt;
}

MaybeError readText(const scenarioValue& v, const std::string& what, std::string& out) {
  if (MaybeError e = want(v, K::text, what)) return e;
  out = v.text;
  return std::nullopt;
}
MaybeError readBool(const scenarioValue& v, const std::string& what, bool& out) {
  if (MaybeError e = want(v, K::boolean, what)) return e;
  out = v.b;
  return std::nullopt;
}
MaybeError readFinite(const scenarioValue& v, const std::string& what, double& out) {
  return finite(v, what, out);
}

// What an absent record reads as.
const scenarioValue& emptyTable() {
  // Built once on first use: a default value given the table kind, so record accepts it and every
  // opt on it leaves its default.
  static const scenarioValue empty = [] {
    scenarioValue v;
    v.kind = K::table;
    return v;
  }();
  return empty;
}

}  // namespace worldargs
}  // namespace larkbench
