#include "product/effective_settings.h"

namespace kolvo::product {

mark_base::Settings settings_with_identity_defaults(const definition::Definition& definition, const mark_base::Settings& settings) {
  if (definition.identity_defaults.empty()) return settings;
  mark_base::Settings defaults;
  for (const auto& [key, text] : definition.identity_defaults) defaults.set(key, mark_base::SettingValue(text));
  // The defaults carry no read-key record, so the merge takes the caller's.
  return mark_base::merge_settings(defaults, settings);
}

}  // namespace kolvo::product
