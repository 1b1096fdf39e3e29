// Fuzzes setting values: a value text through Setting::parse, for a declaration of any type (the
// six, or another text) whose range and choices are drawn from the input too. Besides not
// failing, it checks that
//   - every value parse accepts has the declaration's type, zero in the fields the type does not
//     use, is sound (a finite number inside the range, a whole number, a known lower-case key, one
//     of the choices), and prints with String as a text that parses back to the same value (a
//     number to three decimals);
//   - the store keeps such a value the same way through apply, and through a declaration that
//     drops the setting and one that brings it back;
//   - a refused text gives its type's message.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "check.h"
#include "plugin/settings.h"
#include "settings_check.h"

namespace {

namespace base = skylark::base;
namespace plugin = skylark::plugin;
using namespace skylark::fuzz;

void checkRefusal(const Setting& s, const base::Error& err) {
  const std::string& m = err.msg;
  const std::string& t = s.Type;
  bool ok;
  if (t == plugin::TypeNumber || t == plugin::TypeInt) {
    ok = m.starts_with("want a number, got \"");
  } else if (t == plugin::TypeBool) {
    ok = m.starts_with("want true or false, got \"");
  } else if (t == plugin::TypeColor) {
    ok = m.starts_with("colour \"");
  } else if (t == plugin::TypeChoice) {
    ok = m.starts_with("want one of ");
  } else if (t == plugin::TypeKey) {
    ok = m.ends_with("\" is not a key the virtual keyboard can press");
  } else {
    ok = m.starts_with("unknown setting type \"");
  }
  LARK_CHECK(ok, "unexpected message for a %s setting: %s", t.c_str(), m.c_str());
}

void checkValue(FuzzedDataProvider& in) {
  Setting s;
  s.ID = "s";
  s.Type = in.PickValueInArray(types);
  s.Min = anyDouble(in);
  s.Max = anyDouble(in);
  s.Choices.resize(in.ConsumeIntegralInRange(0, 4));
  for (std::string& c : s.Choices) c = in.ConsumeRandomLengthString(16);
  const std::string raw = in.ConsumeRemainingBytesAsString();

  auto [v, err] = s.parse(raw);
  if (err) {
    LARK_CHECK(v == Value{}, "a refused text left a value");
    checkRefusal(s, *err);
    return;
  }
  checkSound(s, v);
  const std::string shown = v.String();
  auto [back, err2] = s.parse(shown);
  LARK_CHECK(!err2, "%s does not parse back: %s", shown.c_str(), err2->msg.c_str());
  LARK_CHECK(sameShown(v, back), "%s parses back to another value", shown.c_str());

  plugin::settingsStore store;
  store.declare({s});
  const std::vector<std::string> problems = store.apply({{"set.s", raw}});
  LARK_CHECK(problems.empty(), "apply refused what parse took");
  LARK_CHECK(store.get("s").first == v, "apply stored another value");
  store.declare({});
  store.declare({s});
  LARK_CHECK(sameShown(v, store.get("s").first), "the value did not survive a redeclaration");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  checkValue(in);
  return 0;
}
