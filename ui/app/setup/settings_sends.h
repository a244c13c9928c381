// The settings sections' requests the wizard and the preferences window
// share: one section's merge patch sent as {"patch":{…}} (the answer read
// only for success) and one section's values read again. Lane side; any
// thread.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "client/client.h"
#include "service/scheduler.h"
#include "ui/core/setup_wizard.h"

namespace kolvo::ui {

// PATCH the section's route with `patch`; the answer is dropped.
client::ClientResult<void> send_settings_patch(const client::Client& client, SettingsSection section,
                                               const nlohmann::ordered_json& patch);

// The section's values as the server keeps them (the setup: its stock values).
client::ClientResult<nlohmann::ordered_json> read_settings_values(const client::Client& client,
                                                                  SettingsSection section);

// Moves a successful answer into `into`; on a failure keeps its error in
// `error` and answers false (for chains of reads that stop at the first).
template <class T>
bool take_answer(client::ClientResult<T> answer, T& into, std::optional<client::ClientError>& error) {
  if (!answer) {
    error = std::move(answer).error();
    return false;
  }
  into = std::move(*answer);
  return true;
}

// Posts `task` to the Qt thread when there is an executor.
template <class Task>
void post_to_ui_thread(const std::shared_ptr<const service::Executor>& ui, Task task) {
  if (ui && *ui) (*ui)(std::move(task));
}

}  // namespace kolvo::ui
