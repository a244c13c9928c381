// The preferences window's Defaults, Machine and Maker profile tabs: their
// load, and each edited field saved at once as a one-entry merge patch.
//
// Requests run on the quick lane one at a time in order, so edits arrive in
// the order made; completions run on the Qt thread and drop their outcome
// once the model is gone. No lock is held across a request or a window call.
#pragma once

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "client/client.h"
#include "service/scheduler.h"
#include "ui/core/setup_wizard.h"

namespace kolvo::ui {

struct AppModel;

// Qt thread; the window's filler.
using PreferencesCompletion = std::function<void(AppModel&, client::ClientResult<PreferenceSections>)>;

// Seven reads in order (setup schema, setup, machine schema, machine,
// maker-profile schema, maker profile, packs); the first failure ends them.
client::ClientResult<PreferenceSections> fetch_preference_sections(const client::Client& client);
// The outcome to `show` on the Qt thread.
void load_preference_sections(client::Client client, std::shared_ptr<const service::Executor> ui,
                              std::weak_ptr<AppModel> model, PreferencesCompletion show);
// "preferences": posts the load; shows nothing itself.
void open_preferences(AppModel& model, PreferencesCompletion show);

// PATCH {"patch": patch} (one entry), the outcome to `on_preference_saved`.
void save_preference_edit(client::Client client, SettingsSection section, nlohmann::ordered_json patch,
                          std::shared_ptr<const service::Executor> ui, std::weak_ptr<AppModel> model);
void post_preference_edit(AppModel& model, SettingsSection section, nlohmann::ordered_json patch);
// Qt thread. The saved text, or the worded failure followed by a re-read and
// refill, so the tab shows what the server keeps, not the refused value.
void on_preference_saved(const std::weak_ptr<AppModel>& model, SettingsSection section,
                         client::ClientResult<void> outcome);
// Qt thread. With the fields the window was opened with (nothing when none);
// a failed read is shown.
void refill_preference_section(const std::weak_ptr<AppModel>& model, SettingsSection section,
                               client::ClientResult<nlohmann::ordered_json> values);

}  // namespace kolvo::ui
