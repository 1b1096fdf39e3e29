#include "plugin/settings.h"

namespace skylark::plugin {

void settingsStore::declare(std::vector<Setting> d) {
  std::lock_guard<std::mutex> lock(mu);
  decls = std::move(d);
}

std::vector<Setting> settingsStore::Settings() const {
  std::lock_guard<std::mutex> lock(mu);
  return decls;
}

Value settingsStore::ValueOf(const std::string& id) const {
  std::lock_guard<std::mutex> lock(mu);
  auto it = values.find(id);
  return it == values.end() ? Value{} : it->second;
}

std::vector<std::string> settingsStore::apply(const std::map<std::string, std::string>&) {
  return {};
}

}  // namespace skylark::plugin
