// Fuzzes key and button names: the input is one name. Besides not failing, it checks that
//   - KeyCode knows exactly the names of KnownKeys (looked up exactly, so in lower case only),
//     with a code of the Linux input event range;
//   - ButtonCode knows exactly left, right and middle, with their codes;
//   - a "key" setting takes a name in any case with blanks around it, as the lower-cased name.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "check.h"
#include "inject/keys.h"
#include "plugin/settings.h"

namespace {

namespace inject = skylark::inject;

std::uint16_t buttonOf(std::string_view name) {
  if (name == "left") return 272;
  if (name == "right") return 273;
  if (name == "middle") return 274;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string>& known = inject::KnownKeys();

  auto [code, isKey] = inject::KeyCode(name);
  const bool listed = std::binary_search(known.begin(), known.end(), name);
  LARK_CHECK(isKey == listed, "KeyCode and KnownKeys disagree");
  LARK_CHECK(isKey ? code > 0 && code < 0x100 : code == 0, "key code %u", unsigned(code));

  auto [button, isButton] = inject::ButtonCode(name);
  LARK_CHECK(isButton == (buttonOf(name) != 0) && button == buttonOf(name), "button code %u",
             unsigned(button));

  skylark::plugin::Setting s;
  s.Type = skylark::plugin::TypeKey;
  auto [v, err] = s.parse(name);
  const std::string lower = skylark::base::LowerASCII(skylark::base::TrimSpace(name));
  const bool want = std::binary_search(known.begin(), known.end(), lower);
  LARK_CHECK(!err == want, "the key setting %s %s", err ? "refused" : "took",
             err ? err->msg.c_str() : v.Choice.c_str());
  if (!err) LARK_CHECK(v.Choice == lower, "the key setting stored %s", v.Choice.c_str());
  return 0;
}
