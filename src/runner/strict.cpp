#include "runner/strict.h"

#include "base/format.h"
#include "base/text.h"

namespace larkbench {

std::string StrictLine(const std::vector<plugin::PluginPtr>& running) {
  std::string verdicts;
  for (const plugin::PluginPtr& p : running) {
    const plugin::Status st = p->Status();
    std::vector<std::string> parts;
    if (st.Errors > 0) parts.push_back(base::Sprintf("raised %d error(s)", st.Errors));
    if (st.Timeouts > 0) parts.push_back(base::Sprintf("timed out %d time(s)", st.Timeouts));
    if (st.State == plugin::StateAutoDisabled) parts.push_back("was auto-disabled");
    if (st.Overdraws > 0) {
      parts.push_back(base::Sprintf("drew past the %d-op limit on %d tick(s)", draw::maxOps,
                                    st.Overdraws));
    }
    if (parts.empty()) continue;
    verdicts += verdicts.empty() ? "" : "; ";
    verdicts += p->File + " " + base::Join(parts, ", ");
  }
  if (verdicts.empty()) return {};
  return "\n--strict: " + verdicts + "\n";
}

}  // namespace larkbench
