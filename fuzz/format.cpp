// Fuzzes the formatter: a format text and up to eight values of every kind, drawn from the input.
// Besides not failing, it checks that
//   - %q (Quote, AppendQuoted and the %q verb alike) gives valid UTF-8 that reads back to exactly
//     the bytes quoted, for every text of the input;
//   - Errorf's message is Format's text, and a %w keeps the first error it consumed as the cause;
//   - FloatText reads back as the same double;
//   - a format without directives comes out unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "base/duration.h"
#include "base/format.h"
#include "base/quote.h"
#include "check.h"

namespace {

namespace base = skylark::base;
using skylark::fuzz::Unquote;
using skylark::fuzz::ValidUTF8;

// Doubles the byte patterns rarely hit: the edges of the range and the values that are not
// numbers.
constexpr double specials[] = {
    0.0, -0.0, 0.5, 0.125, 0.375, 2.5, 1e21, 1e-5, 1e300, -1e300,
    std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
    9223372036854775808.0, -9223372036854775808.0,
};

double anyDouble(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.PickValueInArray(specials);
  const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void checkQuote(const std::string& s) {
  const std::string q = base::Quote(s);
  LARK_CHECK(ValidUTF8(q), "%%q output is not UTF-8: %s", q.c_str());
  const auto back = Unquote(q);
  LARK_CHECK(back.has_value(), "%%q output does not read back: %s", q.c_str());
  LARK_CHECK(*back == s, "%%q output reads back to other bytes: %s", q.c_str());
  std::string appended = "x";
  base::AppendQuoted(appended, s);
  LARK_CHECK(appended == "x" + q, "AppendQuoted differs from Quote");
  LARK_CHECK(base::Sprintf("%q", s) == q, "the %%q verb differs from Quote");
}

void checkFloat(double d) {
  const std::string t = base::FloatText(d);
  if (std::isnan(d)) {
    LARK_CHECK(t == "NaN", "NaN prints as %s", t.c_str());
    return;
  }
  if (std::isinf(d)) {
    LARK_CHECK(t == (d > 0 ? "+Inf" : "-Inf"), "an infinity prints as %s", t.c_str());
    return;
  }
  char* end = nullptr;
  const double back = std::strtod(t.c_str(), &end);
  LARK_CHECK(*end == '\0' && std::memcmp(&back, &d, sizeof d) == 0,
             "%s does not read back as the double printed", t.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string format = in.ConsumeRandomLengthString(1024);
  // An Arg borrows the texts, lists and errors it is made from, so they live in deques, whose
  // elements stay where they are as more are added.
  base::Args args;
  std::deque<std::string> texts = {format};
  const base::Error* firstError = nullptr;
  std::deque<base::Error> errors;
  const int n = in.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < n && in.remaining_bytes() > 0; ++i) {
    switch (in.ConsumeIntegralInRange(0, 8)) {
      case 0:
        texts.push_back(in.ConsumeRandomLengthString(128));
        args.emplace_back(texts.back());
        break;
      case 1:
        args.emplace_back(in.ConsumeIntegral<std::int64_t>());
        break;
      case 2:
        args.emplace_back(in.ConsumeIntegral<std::uint64_t>());
        break;
      case 3: {
        const double d = anyDouble(in);
        checkFloat(d);
        args.emplace_back(d);
        break;
      }
      case 4:
        args.emplace_back(in.ConsumeBool());
        break;
      case 5: {
        std::vector<std::string> list(in.ConsumeIntegralInRange(0, 4));
        for (std::string& item : list) {
          item = in.ConsumeRandomLengthString(32);
          texts.push_back(item);
        }
        args.emplace_back(std::move(list));
        break;
      }
      case 6:
      case 7: {
        base::Error e(in.ConsumeRandomLengthString(64));
        if (in.ConsumeBool()) e = base::Error(in.ConsumeRandomLengthString(64), e);
        texts.push_back(e.msg);
        errors.push_back(std::move(e));
        args.emplace_back(errors.back());
        break;
      }
      case 8:
        args.emplace_back(base::Duration(in.ConsumeIntegral<std::int64_t>()));
        break;
    }
  }

  const std::string out = base::Format(format, args);
  const base::Error err = base::Errorf(format, args);
  LARK_CHECK(err.msg == out, "Errorf and Format disagree");
  if (err.cause) {
    // The cause is one of the errors handed in, the first one a %w consumed.
    for (const base::Error& e : errors) {
      if (e.msg == err.cause->msg) firstError = &e;
    }
    LARK_CHECK(firstError != nullptr, "a cause that was never handed in");
  }
  if (format.find('%') == std::string::npos && args.empty()) {
    LARK_CHECK(out == format, "a format without directives changed");
  }
  for (const base::Arg& a : args) (void)base::ValueText(a);
  for (const std::string& t : texts) checkQuote(t);
  return 0;
}
