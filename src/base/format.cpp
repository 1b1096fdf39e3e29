// The formatter. A directive is "%", optional flags ("-" pads on the right, "0" pads numbers
// with zeros after their sign), an optional width, an optional "." and precision, and one verb
// character. The width counts characters (UTF-8 code points), never cuts a longer text and
// applies to every verb; the precision means something only to %f (default 6).
//
// Which values each verb accepts:
//   %s  text, error (its message), list (as %v), duration (as %v)
//   %q  text, error (its quoted message), list (each item quoted: ["a" "b"])
//   %d  whole numbers           %x %X  whole numbers, lower / upper-case hexadecimal
//   %f  floats and whole numbers (non-finite values print as NaN, +Inf, -Inf)
//   %v  everything              %w     errors
// Misuse prints a marker in place of the directive and never fails:
//   "%!d(string=abc)"  wrong kind of value, or an unknown verb (the value is used up)
//   "%!d(MISSING)"     no value left for the verb
//   "%!(EXTRA string=abc, int=3)"  values no verb used, appended at the end
//   "%!(NOVERB)"       the format ends inside a directive
//   "%!(BADWIDTH)" / "%!(BADPREC)"  a width or precision above maxWidth (then ignored)
// The kind names in markers are string, int, uint, float64, bool, []string, error and duration.
//
// Numbers are written with std::to_chars: locale-independent, and with a precision it rounds
// the exact binary value to nearest, ties to even (0.125 -> "0.12", 0.375 -> "0.38").
#include "base/format.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "base/duration.h"
#include "base/quote.h"

namespace skylark::base {

namespace {

// The largest width or precision a directive may ask for; larger ones would only serve to make
// one line enormous.
constexpr int maxWidth = 10000;

// How a verb came out: refused, or written, and whether zero padding may apply to it.
enum class shown { bad, text, number };

const char* kindName(const Arg::Value& v) {
  switch (v.index()) {
    case 0: return "string";
    case 1: return "int";
    case 2: return "uint";
    case 3: return "float64";
    case 4: return "bool";
    case 5: return "[]string";
    case 6: return "error";
    case 7: return "duration";
  }
  return "?";
}

template <class T>
void appendInt(std::string& out, T v, int base, bool upper) {
  char buf[24];  // the longest is "-9223372036854775808"
  auto r = std::to_chars(buf, buf + sizeof buf, v, base);
  if (upper) {
    for (char* p = buf; p < r.ptr; ++p) {
      if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
    }
  }
  out.append(buf, r.ptr);
}

bool appendNonFinite(std::string& out, double d) {
  if (std::isnan(d)) {
    out += "NaN";
  } else if (std::isinf(d)) {
    out += d > 0 ? "+Inf" : "-Inf";
  } else {
    return false;
  }
  return true;
}

// The shortest digits that read back as d, in fixed notation unless the decimal exponent is
// below -4 or 21 and above, where the exponent form ("1e+21", "1e-05") is used.
void appendFloat(std::string& out, double d) {
  if (appendNonFinite(out, d)) return;
  char buf[32];  // shortest scientific: at most 17 digits, sign, point and "e-308"
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  std::size_t e = s.find('e');
  std::string_view mant = s.substr(0, e);
  std::string_view ex = s.substr(e + 1);
  int exp = 0;
  bool expNeg = ex.front() == '-';
  std::from_chars(ex.data() + 1, ex.data() + ex.size(), exp);  // skips the sign character
  if (expNeg) exp = -exp;
  if (exp < -4 || exp >= 21) {
    out.append(s);
    return;
  }
  if (mant.front() == '-') {
    out.push_back('-');
    mant.remove_prefix(1);
  }
  char digits[24];
  int nd = 0;
  for (char c : mant) {
    if (c != '.') digits[nd++] = c;
  }
  const int dp = exp + 1;  // digits before the decimal point
  if (dp <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-dp), '0');
    out.append(digits, static_cast<std::size_t>(nd));
  } else if (dp >= nd) {
    out.append(digits, static_cast<std::size_t>(nd));
    out.append(static_cast<std::size_t>(dp - nd), '0');
  } else {
    out.append(digits, static_cast<std::size_t>(dp));
    out.push_back('.');
    out.append(digits + dp, static_cast<std::size_t>(nd - dp));
  }
}

// The powers of ten a whole number can be scaled by and stay exact below 2^53.
constexpr double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr double twoTo52 = 4503599627370496.0;
constexpr double twoTo53 = 9007199254740992.0;

// The integer path of appendFixed. A whole d below 2^53 is its own digits. Otherwise, when the
// computed d * 10^prec is a whole number N below 2^52, the exact product lies within a quarter
// of N (half a unit in the last place of a double below 2^52), so N is the exact product
// rounded to nearest, which is what the fixed text shows: N's digits with the point put back.
// false, with nothing written, for any other value (NaN and the infinities included). Negative
// zero keeps its sign: "-0", "-0.0".
bool appendScaledWhole(std::string& out, double d, int prec) {
  if (prec < 0 || prec >= static_cast<int>(std::size(powersOfTen))) return false;
  const double scaled = d * powersOfTen[prec];
  const double bound = prec == 0 ? twoTo53 : twoTo52;
  if (!(std::fabs(scaled) < bound) || scaled != std::trunc(scaled)) return false;
  auto whole = static_cast<std::uint64_t>(std::fabs(scaled));
  char buf[32];
  char* end = buf + sizeof buf;
  char* p = end;
  for (int i = 0; i < prec; ++i) {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  }
  if (prec > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (std::signbit(d)) *--p = '-';
  out.append(p, end);
  return true;
}

// Fixed point with prec decimals; false for a non-finite value (printed, but not a number to
// zero-pad).
bool appendFixed(std::string& out, double d, int prec) {
  if (appendScaledWhole(out, d, prec)) return true;
  if (appendNonFinite(out, d)) return false;
  char buf[400];  // 309 integer digits of the largest double, sign, point, some decimals
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, prec);
  if (r.ec == std::errc()) {
    out.append(buf, r.ptr);
    return true;
  }
  const std::size_t start = out.size();
  out.resize(start + 320 + static_cast<std::size_t>(prec));
  char* first = out.data() + start;
  r = std::to_chars(first, out.data() + out.size(), d, std::chars_format::fixed, prec);
  out.resize(static_cast<std::size_t>(r.ptr - out.data()));
  return true;
}

void appendList(std::string& out, const std::vector<std::string>& list, bool quoted) {
  out.push_back('[');
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out.push_back(' ');
    if (quoted) {
      AppendQuoted(out, list[i]);
    } else {
      out += list[i];
    }
  }
  out.push_back(']');
}

// The %v form.
void appendValue(std::string& out, const Arg::Value& v) {
  if (auto* s = std::get_if<std::string_view>(&v)) {
    out += *s;
  } else if (auto* i = std::get_if<std::int64_t>(&v)) {
    appendInt(out, *i, 10, false);
  } else if (auto* u = std::get_if<std::uint64_t>(&v)) {
    appendInt(out, *u, 10, false);
  } else if (auto* d = std::get_if<double>(&v)) {
    appendFloat(out, *d);
  } else if (auto* b = std::get_if<bool>(&v)) {
    out += *b ? "true" : "false";
  } else if (auto* l = std::get_if<const std::vector<std::string>*>(&v)) {
    appendList(out, **l, false);
  } else if (auto* e = std::get_if<const Error*>(&v)) {
    out += (*e)->msg;
  } else if (auto* t = std::get_if<Duration>(&v)) {
    out += FormatDuration(*t);
  }
}

// Writes one verb's value. `wrapped`, when given, receives the first error a %w consumes.
shown appendVerb(std::string& out, char verb, int prec, const Arg::Value& v,
                 const Error** wrapped) {
  switch (verb) {
    case 'v':
      appendValue(out, v);
      return shown::text;
    case 's':
      if (std::holds_alternative<std::string_view>(v) || std::holds_alternative<const Error*>(v) ||
          std::holds_alternative<const std::vector<std::string>*>(v) ||
          std::holds_alternative<Duration>(v)) {
        appendValue(out, v);
        return shown::text;
      }
      return shown::bad;
    case 'q':
      if (auto* s = std::get_if<std::string_view>(&v)) {
        AppendQuoted(out, *s);
      } else if (auto* e = std::get_if<const Error*>(&v)) {
        AppendQuoted(out, (*e)->msg);
      } else if (auto* l = std::get_if<const std::vector<std::string>*>(&v)) {
        appendList(out, **l, true);
      } else {
        return shown::bad;
      }
      return shown::text;
    case 'd':
    case 'x':
    case 'X': {
      const int base = verb == 'd' ? 10 : 16;
      if (auto* i = std::get_if<std::int64_t>(&v)) {
        appendInt(out, *i, base, verb == 'X');
      } else if (auto* u = std::get_if<std::uint64_t>(&v)) {
        appendInt(out, *u, base, verb == 'X');
      } else {
        return shown::bad;
      }
      return shown::number;
    }
    case 'f': {
      double d;
      if (auto* f = std::get_if<double>(&v)) {
        d = *f;
      } else if (auto* i = std::get_if<std::int64_t>(&v)) {
        d = static_cast<double>(*i);
      } else if (auto* u = std::get_if<std::uint64_t>(&v)) {
        d = static_cast<double>(*u);
      } else {
        return shown::bad;
      }
      return appendFixed(out, d, prec < 0 ? 6 : prec) ? shown::number : shown::text;
    }
    case 'w':
      if (auto* e = std::get_if<const Error*>(&v)) {
        out += (*e)->msg;
        if (wrapped != nullptr && *wrapped == nullptr) *wrapped = *e;
        return shown::text;
      }
      return shown::bad;
    default:
      return shown::bad;
  }
}

void appendBad(std::string& out, std::string_view verb, const Arg::Value& v) {
  out += "%!";
  out += verb;
  out.push_back('(');
  out += kindName(v);
  out.push_back('=');
  appendValue(out, v);
  out.push_back(')');
}

std::size_t countChars(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) {
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++n;
  }
  return n;
}

// Pads what was written since `start` to `width` characters.
void pad(std::string& out, std::size_t start, int width, bool left, bool zero) {
  const std::size_t have = countChars(std::string_view(out).substr(start));
  if (have >= static_cast<std::size_t>(width)) return;
  const std::size_t fill = static_cast<std::size_t>(width) - have;
  if (left) {
    out.append(fill, ' ');
  } else if (zero) {
    std::size_t at = start;
    if (at < out.size() && (out[at] == '-' || out[at] == '+')) ++at;
    out.insert(at, fill, '0');
  } else {
    out.insert(start, fill, ' ');
  }
}

// The bytes of the UTF-8 character that starts with byte c (1 for anything unexpected).
std::size_t charLen(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0xf0 && b < 0xf8) return 4;
  if (b >= 0xe0) return b < 0xf0 ? 3 : 1;
  if (b >= 0xc0) return 2;
  return 1;
}

// Reads a run of decimal digits at f[i]; the value stops growing once above maxWidth.
int readNumber(std::string_view f, std::size_t& i) {
  int n = 0;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    if (n <= maxWidth) n = n * 10 + (f[i] - '0');
    ++i;
  }
  return n;
}

std::size_t estimate(std::string_view format, std::span<const Arg> args) {
  std::size_t n = format.size();
  for (const Arg& a : args) {
    if (auto* s = std::get_if<std::string_view>(&a.value())) {
      n += s->size();
    } else if (auto* e = std::get_if<const Error*>(&a.value())) {
      n += (*e)->msg.size();
    } else {
      n += 16;
    }
  }
  return n;
}

void formatTo(std::string& out, std::string_view f, std::span<const Arg> args,
              const Error** wrapped) {
  std::size_t next = 0;  // the next value to use
  std::size_t i = 0;
  while (i < f.size()) {
    const std::size_t pct = f.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(f.substr(i));
      break;
    }
    out.append(f.substr(i, pct - i));
    i = pct + 1;

    bool left = false;
    bool zero = false;
    for (; i < f.size(); ++i) {
      if (f[i] == '-') {
        left = true;
      } else if (f[i] == '0') {
        zero = true;
      } else {
        break;
      }
    }
    int width = readNumber(f, i);
    int prec = -1;
    if (i < f.size() && f[i] == '.') {
      ++i;
      prec = readNumber(f, i);
    }
    if (i >= f.size()) {
      out += "%!(NOVERB)";
      break;
    }
    const std::string_view verb = f.substr(i, charLen(f[i]));
    i += verb.size();
    if (verb == "%") {
      out.push_back('%');
      continue;
    }
    if (width > maxWidth) {
      out += "%!(BADWIDTH)";
      width = 0;
    }
    if (prec > maxWidth) {
      out += "%!(BADPREC)";
      prec = -1;
    }
    if (next >= args.size()) {
      out += "%!";
      out += verb;
      out += "(MISSING)";
      continue;
    }
    const Arg::Value& v = args[next++].value();
    const std::size_t start = out.size();
    const shown s = appendVerb(out, verb.size() == 1 ? verb[0] : '\0', prec, v, wrapped);
    if (s == shown::bad) {
      out.resize(start);
      appendBad(out, verb, v);
      continue;
    }
    if (width > 0) pad(out, start, width, left, zero && s == shown::number);
  }
  if (next < args.size()) {
    out += "%!(EXTRA ";
    for (std::size_t k = next; k < args.size(); ++k) {
      if (k > next) out += ", ";
      out += kindName(args[k].value());
      out.push_back('=');
      appendValue(out, args[k].value());
    }
    out.push_back(')');
  }
}

}  // namespace

std::string Format(std::string_view format, std::span<const Arg> args) {
  std::string out;
  out.reserve(estimate(format, args));
  formatTo(out, format, args, nullptr);
  return out;
}

void AppendFormat(std::string& out, std::string_view format, std::span<const Arg> args) {
  formatTo(out, format, args, nullptr);
}

void AppendFixed(std::string& out, double d, int prec) { appendFixed(out, d, prec); }

void AppendHex8(std::string& out, std::uint32_t v) {
  static constexpr char digits[] = "0123456789ABCDEF";
  char buf[8];
  for (int i = 7; i >= 0; --i) {
    buf[i] = digits[v & 0xF];
    v >>= 4;
  }
  out.append(buf, sizeof buf);
}

void AppendPadded(std::string& out, std::string_view s, std::size_t width) {
  out += s;
  const std::size_t have = countChars(s);
  if (have < width) out.append(width - have, ' ');
}

Error Errorf(std::string_view format, std::span<const Arg> args) {
  std::string msg;
  msg.reserve(estimate(format, args));
  const Error* cause = nullptr;
  formatTo(msg, format, args, &cause);
  if (cause != nullptr) return Error(std::move(msg), *cause);
  return Error(std::move(msg));
}

std::string ValueText(const Arg& a) {
  std::string out;
  appendValue(out, a.value());
  return out;
}

std::string FloatText(double d) {
  std::string out;
  appendFloat(out, d);
  return out;
}

}  // namespace skylark::base
