// Section requests shared by the wizard and the preferences window. Any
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

// Sent as {"patch":{…}}; the answer is read only for success.
client::ClientResult<void> send_settings_patch(const client::Client& client, SettingsSection section,
                                               const nlohmann::ordered_json& patch);

// For the setup: its stock values.
client::ClientResult<nlohmann::ordered_json> read_settings_values(const client::Client& client,
                                                                  SettingsSection section);

// For chains of reads that stop at the first failure: false with the error
// kept in `error`.
template <class T>
bool take_answer(client::ClientResult<T> answer, T& into, std::optional<client::ClientError>& error) {
  if (!answer) {
    error = std::move(answer).error();
    return false;
  }
  into = std::move(*answer);
  return true;
}

// Only when there is an executor.
template <class Task>
void post_to_ui_thread(const std::shared_ptr<const service::Executor>& ui, Task task) {
  if (ui && *ui) (*ui)(std::move(task));
}

}  // namespace kolvo::ui
