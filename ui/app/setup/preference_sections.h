// The preferences window's three settings tabs (Defaults, Machine, Maker
// profile): loading what the window is filled from, and saving each edited
// field at once as a one-entry merge patch of its section.
//
// Threads: the requests run on the quick lane, one at a time in posting
// order, so the edits reach the server in the order they were made; the
// completions run on the Qt thread and drop their outcome once the model is
// gone. No lock is held across a request or a window call.
#pragma once

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "client/client.h"
#include "service/scheduler.h"
#include "ui/core/setup_wizard.h"

namespace kolvo::ui {

struct AppModel;

// What receives the loaded sections on the Qt thread (the window's filler).
using PreferencesCompletion = std::function<void(AppModel&, client::ClientResult<PreferenceSections>)>;

// The seven reads in order (setup schema, setup, machine schema, machine,
// maker-profile schema, maker profile, packs); the first failure ends them.
client::ClientResult<PreferenceSections> fetch_preference_sections(const client::Client& client);
// Lane task: the reads, their outcome to `show` on the Qt thread.
void load_preference_sections(client::Client client, std::shared_ptr<const service::Executor> ui,
                              std::weak_ptr<AppModel> model, PreferencesCompletion show);
// The "preferences" action: posts the load to the quick lane; shows nothing itself.
void open_preferences(AppModel& model, PreferencesCompletion show);

// Lane task: PATCH the section with {"patch": patch} (one entry), the
// outcome to `on_preference_saved`.
void save_preference_edit(client::Client client, SettingsSection section, nlohmann::ordered_json patch,
                          std::shared_ptr<const service::Executor> ui, std::weak_ptr<AppModel> model);
// Posts `save_preference_edit` with the model's client to the quick lane.
void post_preference_edit(AppModel& model, SettingsSection section, nlohmann::ordered_json patch);
// Qt thread: the section's saved text, or the worded failure; after a
// failure the section is read again and its tab refilled, so the window
// shows what the server keeps rather than the refused value.
void on_preference_saved(const std::weak_ptr<AppModel>& model, SettingsSection section,
                         client::ClientResult<void> outcome);
// Qt thread: refills the section's tab from `values` with the fields the
// window was opened with (nothing when it holds none); a failed read is shown.
void refill_preference_section(const std::weak_ptr<AppModel>& model, SettingsSection section,
                               client::ClientResult<nlohmann::ordered_json> values);

}  // namespace kolvo::ui
