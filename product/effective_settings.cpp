#include "product/effective_settings.h"

namespace kolvo::product {

mark::Settings settings_with_identity_defaults(const Definition& definition, const mark::Settings& settings) {
  if (definition.identity_defaults.empty()) return settings;
  mark::Settings defaults;
  for (const auto& [key, text] : definition.identity_defaults) defaults.set(key, mark::SettingValue(text));
  // The defaults carry no read-key record, so the merge takes the caller's.
  return mark::merge_settings(defaults, settings);
}

}  // namespace kolvo::product
