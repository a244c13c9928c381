// Opening the preferences window (three tabs from the sections' schemas, the
// packs, the theme and export switch from the preferences file) and the Packs
// tab's change: the set sent, the list read again, the catalog reloaded.
//
// Qt-thread steps take the state lock only around their replacements; the
// lane step runs on the quick lane; answers after the model is gone drop.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/calls_catalog.h"
#include "client/client.h"
#include "service/scheduler.h"
#include "ui/core/setup_wizard.h"

namespace kolvo::ui {

struct AppModel;

// Qt thread. A failed load, or the first schema (setup, machine, maker
// profile) that builds no form ("Error: invalid JSON Schema: {detail}"), goes
// to the status line and nothing opens; else forms and packs replace the
// state's and the window shows them.
void show_preferences_window(AppModel& model, client::ClientResult<PreferenceSections> loaded);
// "preferences": the load, completed by `show_preferences_window`.
void open_preferences_window(AppModel& model);

// PUT the set, then GET the packs; the outcome to `pack_choice_applied`.
void apply_pack_choice(client::Client client, std::vector<std::string> enabled, std::string summary,
                       std::weak_ptr<AppModel> model, std::shared_ptr<const service::Executor> ui);
void post_pack_choice(AppModel& model, std::vector<std::string> enabled, std::string summary);
// Qt thread. A list replaces the state's packs, shows the summary and reloads
// the catalog; a failure is shown and the list kept.
void pack_choice_applied(const std::weak_ptr<AppModel>& model, client::ClientResult<std::vector<client::PackView>> packs,
                         const std::string& summary);

}  // namespace kolvo::ui
