// The preferences window's opening (its three settings tabs built from the
// sections' schemas, the packs, the theme and the export switch from the
// preferences file) and the change of the enabled packs made on its Packs
// tab: the new set sent, the list read again, the catalog reloaded.
//
// Threads: the Qt-thread steps take the state lock only around their
// replacements; the lane step runs on the quick lane; an answer arriving
// after the model is gone is dropped.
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

// Qt thread, the completion of the sections' load: a failed load, or the
// first schema (setup, machine, maker profile) that builds no form ("Error:
// invalid JSON Schema: {detail}"), goes to the status line and nothing
// opens; otherwise the forms and the packs replace the state's and the
// window shows the pages, the pack rows and the preferences file's theme
// and export switch.
void show_preferences_window(AppModel& model, client::ClientResult<PreferenceSections> loaded);
// The "preferences" action: the load with `show_preferences_window` as its completion.
void open_preferences_window(AppModel& model);

// Lane task: PUT the set, then GET the packs again; the outcome with the
// summary to `pack_choice_applied` on the Qt thread.
void apply_pack_choice(client::Client client, std::vector<std::string> enabled, std::string summary,
                       std::weak_ptr<AppModel> model, std::shared_ptr<const service::Executor> ui);
// Posts `apply_pack_choice` with the model's client to the quick lane.
void post_pack_choice(AppModel& model, std::vector<std::string> enabled, std::string summary);
// Qt thread: a list replaces the state's packs, the summary goes to the
// status line and the catalog is loaded again; a failure is shown and the
// state's list kept.
void pack_choice_applied(const std::weak_ptr<AppModel>& model, client::ClientResult<std::vector<client::PackView>> packs,
                         const std::string& summary);

}  // namespace kolvo::ui
