/*
 * Turns one fileResult into a single line of JSON and back, so a worker process can hand its
 * results over. Texts go out through packText and come in through unpackText, times through finite
 * and secondsOf, and outcomes through outcomeName and outcomeOf. The decoding helpers throw
 * badRecord at the first member that is missing or of the wrong kind. DecodeRecord catches it and
 * returns nullopt, with the reason in *why.
 */
#include "testing/record.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/unicode.h"

namespace larkbench::testing {

namespace {

using json = nlohmann::json;

constexpr const char* hexDigits = "0123456789abcdef";

// A text that is not valid UTF-8 becomes {"hex": ...} with two lower-case digits per byte, for
// example the byte 0xFF as "ff", so the exact bytes come back.
json packText(const std::string& s) {
  if (skylark::base::ValidUTF8(s)) return s;
  std::string hex;
  hex.reserve(s.size() * 2);
  for (unsigned char c : s) {
    hex += hexDigits[c >> 4];
    hex += hexDigits[c & 15];
  }
  return json{{"hex", hex}};
}

// Only lower-case digits are accepted, matching what packText writes, so "FF" is rejected.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A record that does not hold what it must; caught in DecodeRecord.
struct badRecord {
  std::string why;
};

std::string unpackText(const json& j, const char* what) {
  if (j.is_string()) return j.get<std::string>();
  // The object must hold exactly one member, "hex", with a string of even length; anything else
  // falls through to the throw below.
  if (j.is_object() && j.size() == 1 && j.contains("hex") && j["hex"].is_string()) {
    const std::string& hex = j["hex"].get_ref<const std::string&>();
    if (hex.size() % 2 == 0) {
      std::string out;
      for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) throw badRecord{std::string(what) + " is not a text"};
        // For example, "c3" gives 12 * 16 + 3 = 195, the byte 0xC3.
        out += static_cast<char>(hi * 16 + lo);
      }
      return out;
    }
  }
  throw badRecord{std::string(what) + " is not a text"};
}

const json& member(const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) throw badRecord{std::string("no \"") + key + "\""};
  return *it;
}

double secondsOf(const json& j) {
  if (j.is_null()) return 0;  // how a worker writes a time that was not finite
  if (!j.is_number()) throw badRecord{"a time is not a number"};
  return j.get<double>();
}

// JSON has no NaN or infinity, so such a time is written as null, which secondsOf reads back as 0.
json finite(double s) { return std::isfinite(s) ? json(s) : json(nullptr); }

const char* outcomeName(testResult::Outcome o) {
  switch (o) {
    case testResult::Outcome::passed: return "passed";
    case testResult::Outcome::failed: return "failed";
    case testResult::Outcome::error: return "error";
    case testResult::Outcome::pending: return "pending";
  }
  return "error";
}

testResult::Outcome outcomeOf(const json& j) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "passed") return testResult::Outcome::passed;
    if (s == "failed") return testResult::Outcome::failed;
    if (s == "error") return testResult::Outcome::error;
    if (s == "pending") return testResult::Outcome::pending;
  }
  // Only the four exact lower-case names are accepted, and an outcome that is not a string is
  // rejected too.
  throw badRecord{"an unknown outcome"};
}

}  // namespace

std::string EncodeRecord(const fileResult& f) {
  json tests = json::array();
  for (const testResult& t : f.tests) {
    json path = json::array();
    for (const std::string& d : t.path) path.push_back(packText(d));
    tests.push_back(json{{"path", std::move(path)},
                         {"name", packText(t.name)},
                         {"outcome", outcomeName(t.outcome)},
                         {"message", packText(t.message)},
                         {"detail", packText(t.detail)},
                         {"seconds", finite(t.seconds)}});
  }
  json record{{"file", packText(f.file)},
              {"loaded", f.loaded},
              {"loadError", packText(f.loadError)},
              {"tests", std::move(tests)},
              {"seconds", finite(f.seconds)}};
  // dump with no indent writes no line breaks and escapes any inside strings, so the record stays
  // on one line.
  return record.dump();
}

std::optional<fileResult> DecodeRecord(std::string_view text, std::string* why) {
  // Parsing without exceptions gives a discarded value on bad JSON; surrounding whitespace, such
  // as a trailing line end, is allowed.
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    *why = "not JSON";
    return std::nullopt;
  }
  try {
    // Members are read in a fixed order, so the first bad one decides *why; members not named here
    // are ignored.
    if (!j.is_object()) throw badRecord{"not an object"};
    fileResult f;
    f.file = unpackText(member(j, "file"), "the file");
    const json& loaded = member(j, "loaded");
    if (!loaded.is_boolean()) throw badRecord{"\"loaded\" is not true or false"};
    f.loaded = loaded.get<bool>();
    f.loadError = unpackText(member(j, "loadError"), "the load error");
    f.seconds = secondsOf(member(j, "seconds"));
    const json& tests = member(j, "tests");
    if (!tests.is_array()) throw badRecord{"\"tests\" is not a list"};
    for (const json& tj : tests) {
      if (!tj.is_object()) throw badRecord{"a test is not an object"};
      testResult t;
      const json& path = member(tj, "path");
      if (!path.is_array()) throw badRecord{"a path is not a list"};
      // A path may be empty, but each of its elements must be a text.
      for (const json& d : path) t.path.push_back(unpackText(d, "a describe name"));
      t.name = unpackText(member(tj, "name"), "a name");
      t.outcome = outcomeOf(member(tj, "outcome"));
      t.message = unpackText(member(tj, "message"), "a message");
      t.detail = unpackText(member(tj, "detail"), "a detail");
      t.seconds = secondsOf(member(tj, "seconds"));
      f.tests.push_back(std::move(t));
    }
    return f;
  } catch (const badRecord& bad) {
    *why = bad.why;
    return std::nullopt;
  }
}

}  // namespace larkbench::testing
