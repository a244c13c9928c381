// After an open from a file, a notice naming each pack whose items the server
// kept aside (missing from this build or turned off), offering the packs
// chooser ("packs"); an accepted change is sent and reloads the catalog.
//
// The check reads on the client lane, the chooser on the quick lane; notice,
// chooser and answers run on the Qt thread and do nothing once the model is
// gone. No lock is held across a request or a dialog.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api_model/cam_settings.h"
#include "client/calls_catalog.h"
#include "client/client.h"
#include "service/scheduler.h"

namespace kolvo::ui {

struct AppModel;

using NeededPacksAnswer = std::pair<std::vector<api_model::CamWarning>, std::vector<client::PackView>>;

// After a successful open.
void start_needed_packs_check(AppModel& model, const std::string& design_id);
// The warnings, then (when they came) the packs.
void needed_packs_task(client::Client client, std::string design_id, std::weak_ptr<AppModel> model,
                       std::shared_ptr<const service::Executor> ui);
// Qt thread. Nothing once the window has left `design_id` or without a pack
// warning; a failure to the status line; else the notice (chooser if asked).
void needed_packs_done(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                       client::ClientResult<NeededPacksAnswer> answer);

// "packs": posts the list's read to the quick lane; shows nothing itself.
void show_packs_chooser(AppModel& model);
// Qt thread. A cancelled or unchanged choice sends nothing; another posts the
// set to the quick lane.
void packs_fetched(const std::weak_ptr<AppModel>& model, client::ClientResult<std::vector<client::PackView>> packs);
// PUT exactly the ticked ids (in row order); the answered packs go to
// `pack_choice_applied`, so the state's list, which the preferences window's
// ticks build on, is what the server holds.
void packs_set_task(client::Client client, std::vector<std::string> enabled, std::string summary,
                    std::weak_ptr<AppModel> model, std::shared_ptr<const service::Executor> ui);

}  // namespace kolvo::ui
