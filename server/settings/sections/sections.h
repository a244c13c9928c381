// The three settings sections that outlive any one design: the maker
// profile, the setup (the stock values new designs start from) and the
// machine settings (the alignment pin row and the bed). Each is an immutable
// record with its schema; all three share one store over the configuration
// file, one table per section. Reading and patching the values is the
// configuration store's work; this module builds the records and names the files.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"
#include "document/settings/settings_schema.h"
#include "mark_base/settings.h"

namespace kolvo::server {

// The one store of all three sections (one per server).
struct SettingsStore {
  std::string config;                         // kolvo.toml, or KOLVO_CONFIG
  std::optional<std::string> legacy_config;   // config with the extension "yaml"; none when that is config
  std::map<std::string, std::string> section_files;  // "maker" → maker.yaml, "setup" → setup.yaml
  // Filled by the configuration store on first use; guarded by cache_lock.
  mutable std::mutex cache_lock;
  std::any cache;
};

struct SettingsSection {
  std::string name;   // "maker", "setup", "machine": the table's key
  std::string title;  // "the maker profile", ...: how messages name it
  std::shared_ptr<SettingsStore> files;
  std::shared_ptr<const document::SettingsSchema> schema;
  // Values the schema takes but the section cannot (a pin hole past the bed):
  // the sentence naming the value and its limit. Empty: none.
  std::function<Status(const mark_base::Settings&)> check;

  static SettingsSection make(std::shared_ptr<SettingsStore> files, std::string name, document::SettingsSchema schema,
                              std::string title);
};

// The store over a configuration path: the section files beside it (bare
// names when the path has no folder) and the legacy path.
std::shared_ptr<SettingsStore> settings_store(const std::string& config_path);

struct SettingsSections {
  SettingsSection maker;
  SettingsSection setup;
  SettingsSection machine;
};

// The maker profile's six entries, in the maker's-mark group's order.
Result<document::SettingsSchema> maker_profile_schema();
// The machine settings' ten entries: PIN_ALIGN, the seven pin-row entries, BED_X, BED_Y.
Result<document::SettingsSchema> machine_schema();

// The three sections over one store; fails with the first schema builder's sentence.
Result<SettingsSections> build_sections(const std::shared_ptr<SettingsStore>& files);

}  // namespace kolvo::server
