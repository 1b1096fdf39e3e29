// A plugin's declared settings and their current values. Each plugin has one store, shared with
// its next instance when the folder is reloaded so that values survive a reload.
//
// Declarations come from the manifest's settings table; typed values, their parsing and the
// settings-file keys ("set." + id) belong to this store.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace skylark::plugin {

// One declared setting.
struct Setting {
  std::string ID;
  std::string Type;  // "bool", "int", "number", "string", "color", "choice", "key"
};

// A setting's current value with its text form.
struct Value {
  std::string Text;
};

class settingsStore {
 public:
  // Replaces the declarations (in declaration order).
  void declare(std::vector<Setting> decls);
  // The declared settings, in declaration order.
  std::vector<Setting> Settings() const;
  // The current value of a setting (the empty value when it is not declared).
  Value ValueOf(const std::string& id) const;
  // Applies a settings-file section; returns one problem text per unusable entry.
  std::vector<std::string> apply(const std::map<std::string, std::string>& kv);

 private:
  mutable std::mutex mu;
  std::vector<Setting> decls;
  std::map<std::string, Value> values;
};

}  // namespace skylark::plugin
