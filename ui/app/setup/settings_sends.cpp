/*
 * Maps a settings section to its requests. The setup goes through its own typed client calls,
 * while the machine and the maker profile share one generic area chosen by path. Both functions
 * wait for the answer and pass a client error on unchanged.
 */
#include "ui/app/setup/settings_sends.h"

#include <string>

#include "client/areas/settings_area.h"

namespace kolvo::ui {

namespace {

client::SettingsArea area_of(const client::Client& client, SettingsSection section) {
  return client::SettingsArea{client, std::string(settings_section_path(section))};
}

}  // namespace

client::ClientResult<void> send_settings_patch(const client::Client& client, SettingsSection section,
                                               const nlohmann::ordered_json& patch) {
  // The setup's answer is a `SetupView`, not plain JSON, so it needs its own branch; either answer
  // is dropped after the success check.
  if (section == SettingsSection::Setup) {
    client::ClientResult<client::SetupView> saved = client::patch_setup(client, patch);
    if (!saved) return client::client_failure(std::move(saved).error());
    return {};
  }
  client::ClientResult<nlohmann::ordered_json> saved = area_of(client, section).patch(patch);
  if (!saved) return client::client_failure(std::move(saved).error());
  return {};
}

client::ClientResult<nlohmann::ordered_json> read_settings_values(const client::Client& client,
                                                                  SettingsSection section) {
  if (section == SettingsSection::Setup) {
    client::ClientResult<client::SetupView> setup = client::setup(client);
    if (!setup) return client::client_failure(std::move(setup).error());
    // Moved out of the local view, whose other members, such as `saved`, are not passed on.
    return std::move(setup->stock);
  }
  return area_of(client, section).get();
}

}  // namespace kolvo::ui
