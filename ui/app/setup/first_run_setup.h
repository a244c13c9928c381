// The first-run setup wizard: the start-up check whether a setup was ever
// saved, the loading of the three settings sections with their schemas, the
// wizard kept in the application state while its dialog is open, the step
// moves and edits the dialog reports, and the save or skip that ends it.
//
// Threads: the server calls run on the quick lane (`LaneKind::Quick`) as
// tasks holding a client copy, the UI executor and a weak model; everything
// that touches the state or the window runs on the Qt thread, and a task
// whose model is gone drops its outcome silently. The wizard is swapped under
// `state_lock`; the window is called after it is released.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/areas/settings_area.h"
#include "client/client.h"
#include "service/scheduler.h"
#include "ui/core/setup_wizard.h"

namespace kolvo::ui {

struct AppModel;

inline constexpr std::string_view kSetupSavedText = "Setup saved — new designs start from it";
inline constexpr std::string_view kSetupSkippedText = "Setup skipped — Edit → Preferences… holds the defaults";

using SharedUiExecutor = std::shared_ptr<const service::Executor>;

// Lane task: GET "/setup", the outcome to `on_first_run_answer`.
void check_first_run_setup(client::Client client, SharedUiExecutor ui, std::weak_ptr<AppModel> model);
// Posts `check_first_run_setup` with the model's client to the quick lane
// (once, after the window starts).
void post_first_run_check(AppModel& model);
// Qt thread: a failure is shown worded; a saved setup ends here; otherwise
// the sections are loaded for the wizard.
void on_first_run_answer(const std::weak_ptr<AppModel>& model, client::ClientResult<client::SetupView> answer);

// The six reads in order (the three schemas, then the setup, the machine and
// the maker profile); the first failure ends them and is the result.
client::ClientResult<SetupSections> fetch_setup_sections(const client::Client& client);
// Lane task: the reads, their outcome to `open_setup_wizard`.
void load_setup_sections(client::Client client, SharedUiExecutor ui, std::weak_ptr<AppModel> model);
// Qt thread: builds the pages (a failure, or a schema that does not read, is
// shown and opens nothing), stores a wizard at step 0 in place of any other,
// then opens the dialog and shows its first step.
void open_setup_wizard(const std::weak_ptr<AppModel>& model, client::ClientResult<SetupSections> loaded);

// The dialog's Back or Next: moves the stored wizard's step and shows it.
// False, and nothing shown, without a wizard.
bool move_setup_step(AppModel& model, bool forward);
// Keeps a converted edit of page `page` in its section's edit map (a blank
// text as null). False without a wizard, for a page past the last or a key
// the page has no field for. Neither the step nor the dialog changes.
bool store_setup_edit(AppModel& model, std::size_t page, const std::string& key, nlohmann::ordered_json value);
// The dialog's Save (`save`) or Skip: takes the wizard out of the state,
// hides the dialog and posts `save_setup` or `skip_first_run_setup`. False
// without a wizard (a second finish does nothing).
bool finish_setup_wizard(AppModel& model, bool save);

// PATCH "/setup" with the setup edits (always, an empty map too), then
// "/machine" and "/maker-profile" when their maps hold entries; the first
// failure ends the sends and is the result.
client::ClientResult<void> send_setup_edits(const client::Client& client, const SetupWizard& wizard);
// Lane task: the sends, the outcome and the wizard to `on_setup_saved`.
void save_setup(client::Client client, SetupWizard wizard, SharedUiExecutor ui, std::weak_ptr<AppModel> model);
// Qt thread: success says so. A failure is shown worded, and the wizard goes
// back into the state at its summary with its edits (unless another one is
// open), its dialog opened again with the failure text above the summary,
// so that trying again or skipping stays the user's choice.
void on_setup_saved(const std::weak_ptr<AppModel>& model, SetupWizard wizard, client::ClientResult<void> outcome);

// Lane task: PATCH "/setup" with an empty map (the setup becomes saved
// unchanged), the outcome to `on_setup_skipped`.
void skip_first_run_setup(client::Client client, std::string text, SharedUiExecutor ui, std::weak_ptr<AppModel> model);
// Qt thread: `text` after success, the worded failure otherwise.
void on_setup_skipped(const std::weak_ptr<AppModel>& model, const std::string& text,
                      client::ClientResult<void> outcome);

}  // namespace kolvo::ui
