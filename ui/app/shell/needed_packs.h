// The packs a design needs, after it is opened from a file: one notice naming
// each pack whose items the server kept aside (missing from this build or
// turned off), offering the packs chooser; and the chooser itself (the
// "packs" action), whose accepted change is sent to the server and reloads
// the catalog.
//
// Threads: the check's reads run on the client lane, the chooser's on the
// quick lane; the notice, the chooser and every answer run on the Qt thread
// and do nothing once the model is gone. No lock is held across a request
// or a dialog.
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

// The design's warnings and the pack list, as the check reads them.
using NeededPacksAnswer = std::pair<std::vector<api_model::CamWarning>, std::vector<client::PackView>>;

// After a successful open: posts the check for the design to the client lane.
void start_needed_packs_check(AppModel& model, const std::string& design_id);
// Lane task: the warnings, then (when they came) the packs.
void needed_packs_task(client::Client client, std::string design_id, std::weak_ptr<AppModel> model,
                       std::shared_ptr<const service::Executor> ui);
// Qt thread, for the check of `design_id`: nothing once the window has left
// that design (a later open or New answered meanwhile); a failure to the
// status line; no pack warning, nothing; else the notice, and the chooser
// when the user asks for it.
void needed_packs_done(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                       client::ClientResult<NeededPacksAnswer> answer);

// The "packs" action: posts the pack list's read to the quick lane; shows nothing itself.
void show_packs_chooser(AppModel& model);
// Qt thread: the chooser over the fetched packs; a cancelled or unchanged
// choice sends nothing, another posts the set to the quick lane.
void packs_fetched(const std::weak_ptr<AppModel>& model, client::ClientResult<std::vector<client::PackView>> packs);
// Lane task: PUT exactly the ticked ids (in row order); the packs it answers
// go to `pack_choice_applied`, so that the state's list (which the
// preferences window's ticks build on) is what the server now holds.
void packs_set_task(client::Client client, std::vector<std::string> enabled, std::string summary,
                    std::weak_ptr<AppModel> model, std::shared_ptr<const service::Executor> ui);

}  // namespace kolvo::ui
