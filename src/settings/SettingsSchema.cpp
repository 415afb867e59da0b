#include "SettingsSchema.h"

namespace qelvane {

const std::vector<std::string>& SettingsKeyOrder() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> order;
    for (const TSettingKey* key : kSettingsKeys) order.emplace_back(key->Name);
    return order;
  }();
  return names;
}

}  // namespace qelvane
