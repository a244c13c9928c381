// The first-run setup wizard: the start-up check whether a setup was ever
// saved, the three sections loaded with their schemas, the wizard held in the
// state while its dialog is open, and the save or skip that ends it.
//
// Server calls run on the quick lane holding a client copy, the UI executor
// and a weak model; state and window on the Qt thread; a task whose model is
// gone drops its outcome silently. The wizard is swapped under `state_lock`;
// the window is called after it is released.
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

// GET "/setup", the outcome to `on_first_run_answer`.
void check_first_run_setup(client::Client client, SharedUiExecutor ui, std::weak_ptr<AppModel> model);
// Once, after the window starts.
void post_first_run_check(AppModel& model);
// Qt thread. A failure is shown worded; a saved setup ends here; else the
// sections are loaded for the wizard.
void on_first_run_answer(const std::weak_ptr<AppModel>& model, client::ClientResult<client::SetupView> answer);

// Six reads in order (the three schemas, then setup, machine, maker profile);
// the first failure ends them and is the result.
client::ClientResult<SetupSections> fetch_setup_sections(const client::Client& client);
// The outcome to `open_setup_wizard`.
void load_setup_sections(client::Client client, SharedUiExecutor ui, std::weak_ptr<AppModel> model);
// Qt thread. A failure or a schema that does not read is shown and opens
// nothing; else a wizard at step 0 replaces any other and its dialog opens.
void open_setup_wizard(const std::weak_ptr<AppModel>& model, client::ClientResult<SetupSections> loaded);

// Back or Next. False, nothing shown, without a wizard.
bool move_setup_step(AppModel& model, bool forward);
// Into the page's section edit map (blank text as null); step and dialog
// stay. False without a wizard, past the last page or for a fieldless key.
bool store_setup_edit(AppModel& model, std::size_t page, const std::string& key, nlohmann::ordered_json value);
// Save (`save`) or Skip: takes the wizard out, hides the dialog, posts
// `save_setup` or `skip_first_run_setup`. False without a wizard (so a second
// finish does nothing).
bool finish_setup_wizard(AppModel& model, bool save);

// PATCH "/setup" with its edits (always, even empty), then "/machine" and
// "/maker-profile" when their maps hold entries; the first failure ends them
// and is the result.
client::ClientResult<void> send_setup_edits(const client::Client& client, const SetupWizard& wizard);
// The outcome and the wizard to `on_setup_saved`.
void save_setup(client::Client client, SetupWizard wizard, SharedUiExecutor ui, std::weak_ptr<AppModel> model);
// Qt thread. Success says so. A failure is shown worded and the wizard
// returns at its summary with its edits (unless another is open), the failure
// above the summary, so retrying or skipping stays the user's choice.
void on_setup_saved(const std::weak_ptr<AppModel>& model, SetupWizard wizard, client::ClientResult<void> outcome);

// PATCH "/setup" with {} (saved unchanged), to `on_setup_skipped`.
void skip_first_run_setup(client::Client client, std::string text, SharedUiExecutor ui, std::weak_ptr<AppModel> model);
// Qt thread. `text` after success, else the worded failure.
void on_setup_skipped(const std::weak_ptr<AppModel>& model, const std::string& text,
                      client::ClientResult<void> outcome);

}  // namespace kolvo::ui
