/*
 * Drives the first-run setup wizard from the check that decides whether to open it through to
 * saving or skipping. Client calls run in functions started on the quick lane; each hands its
 * result to the UI thread, where a handler locks the weak model and does nothing if the model is
 * gone. Opening takes two such trips, one for the saved flag and one for the schemas and values.
 * While the wizard is open, its step and edits live in model.state.setup under state_lock, and an
 * empty value there means no wizard is open. Finishing takes the wizard out of that state, and a
 * failed save puts it back with its edits.
 */
#include "ui/app/setup/first_run_setup.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "ui/app/app_model.h"
#include "ui/app/panes/export_pane.h"
#include "ui/app/setup/settings_sends.h"
#include "ui/core/edit_utils.h"

namespace kolvo::ui {

namespace {

service::Executor quick_lane(const AppModel& model) { return model.context->lane(LaneKind::Quick); }

// Opens the dialog on `wizard`'s pages and shows its step, with `notice`
// (when given) as the summary's first line.
void show_wizard(AppModel& model, const SetupWizard& wizard, const std::optional<std::string>& notice) {
  SetupStepView view = setup_step_view(wizard);
  // The notice goes into this local view and not into the wizard, so it is gone once a move
  // between steps builds a new view.
  if (notice) view.summary.insert(view.summary.begin(), *notice);
  model.window.settings->open_setup_wizard(setup_page_forms(wizard));
  model.window.settings->show_setup_page(view);
}

}  // namespace

void check_first_run_setup(client::Client client, SharedUiExecutor ui, std::weak_ptr<AppModel> model) {
  client::ClientResult<client::SetupView> answer = client::setup(client);
  post_to_ui_thread(ui, [model = std::move(model), answer = std::move(answer)]() mutable {
    on_first_run_answer(model, std::move(answer));
  });
}

void post_first_run_check(AppModel& model) {
  quick_lane(model)([client = model.client, ui = model.context->ui_executor(), weak = model.self_ref]() mutable {
    check_first_run_setup(std::move(client), std::move(ui), std::move(weak));
  });
}

// Ends in one of three ways: a failed request shows its text and opens nothing, a saved setup ends
// quietly, and an unsaved one starts the second trip to the lane.
void on_first_run_answer(const std::weak_ptr<AppModel>& weak, client::ClientResult<client::SetupView> answer) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  if (!answer) {
    model->context->show_status(send_failure_text(answer.error()));
    return;
  }
  if (answer->saved) return;
  quick_lane(*model)([client = model->client, ui = model->context->ui_executor(), weak]() mutable {
    load_setup_sections(std::move(client), std::move(ui), std::move(weak));
  });
}

client::ClientResult<SetupSections> fetch_setup_sections(const client::Client& client) {
  SetupSections sections;
  std::optional<client::ClientError> error;
  const client::SettingsArea machine = client::SettingsArea::machine(client);
  const client::SettingsArea maker = client::SettingsArea::maker_profile(client);
  // The && chain stops at the first failed answer, so later requests are not sent. The failure
  // branch dereferences error, which relies on take_answer filling it whenever it returns false.
  const bool all = take_answer(client::setup_schema(client), sections.setup_schema, error) &&
                   take_answer(machine.schema(), sections.machine_schema, error) &&
                   take_answer(maker.schema(), sections.maker_schema, error) &&
                   take_answer(client::setup(client), sections.setup, error) &&
                   take_answer(machine.get(), sections.machine, error) && take_answer(maker.get(), sections.maker, error);
  if (!all) return client::client_failure(std::move(*error));
  return sections;
}

void load_setup_sections(client::Client client, SharedUiExecutor ui, std::weak_ptr<AppModel> model) {
  client::ClientResult<SetupSections> loaded = fetch_setup_sections(client);
  post_to_ui_thread(ui, [model = std::move(model), loaded = std::move(loaded)]() mutable {
    open_setup_wizard(model, std::move(loaded));
  });
}

void open_setup_wizard(const std::weak_ptr<AppModel>& weak, client::ClientResult<SetupSections> loaded) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  if (!loaded) {
    model->context->show_status(send_failure_text(loaded.error()));
    return;
  }
  Result<std::vector<client::FormGroup>> pages = setup_wizard_pages(*loaded);
  if (!pages) {
    model->context->show_status(pages.error().message);
    return;
  }
  const SetupWizard wizard = new_setup_wizard(std::move(*pages), *loaded);
  {
    // The wizard is stored before the window shows it, so a step or an edit coming from the dialog
    // finds it. The lock covers only the store; the window is called after its release, from the
    // local copy.
    std::lock_guard guard(model->state_lock);
    model->state.setup = wizard;
  }
  show_wizard(*model, wizard, std::nullopt);
}

// Returns false when no wizard is open. The step and its view are computed under one lock, so the
// view shown matches the step stored.
bool move_setup_step(AppModel& model, bool forward) {
  SetupStepView view;
  {
    std::lock_guard guard(model.state_lock);
    if (!model.state.setup) return false;
    SetupWizard& wizard = *model.state.setup;
    wizard.step = setup_step_after(wizard, forward);
    view = setup_step_view(wizard);
  }
  model.window.settings->show_setup_page(view);
  return true;
}

bool store_setup_edit(AppModel& model, std::size_t page, const std::string& key, nlohmann::ordered_json value) {
  std::lock_guard guard(model.state_lock);
  if (!model.state.setup) return false;
  SetupWizard& wizard = *model.state.setup;
  // The step after the last page has no form, so an index equal to the page count is refused, as
  // is a key the page's form does not have.
  if (page >= wizard.pages.size()) return false;
  const client::FormGroup& form = wizard.pages[page];
  const auto has_key = [&](const client::FormFieldSpec& field) { return field.key == key; };
  if (std::ranges::none_of(form.fields, has_key)) return false;
  // Edits are kept per settings section, not per page, so pages with the same source share one
  // map. A source past the end is clamped to the last map: with three maps, a source of 5 uses
  // index 2. The edits must not be empty, or the subtraction wraps.
  const std::size_t section = std::min<std::size_t>(form.source, wizard.edits.size() - 1);
  json_set_or_clear(wizard.edits[section], key, std::move(value));
  return true;
}

bool finish_setup_wizard(AppModel& model, bool save) {
  std::optional<SetupWizard> wizard;
  {
    std::lock_guard guard(model.state_lock);
    wizard = std::move(model.state.setup);
    // Moving from an optional leaves it engaged, so the reset is what closes the wizard for the
    // other functions. A second call then returns false and sends nothing.
    model.state.setup.reset();
  }
  if (!wizard) return false;
  model.window.settings->hide_setup_wizard();
  if (save) {
    quick_lane(model)([client = model.client, wizard = std::move(*wizard), ui = model.context->ui_executor(),
                       weak = model.self_ref]() mutable {
      save_setup(std::move(client), std::move(wizard), std::move(ui), std::move(weak));
    });
  } else {
    // The user's edits are dropped: skipping only marks the setup as saved.
    quick_lane(model)([client = model.client, ui = model.context->ui_executor(), weak = model.self_ref]() mutable {
      skip_first_run_setup(std::move(client), std::string(kSetupSkippedText), std::move(ui), std::move(weak));
    });
  }
  return true;
}

// The setup patch goes first, even when empty, because sending it is what marks the setup as
// saved; the other sections are sent only if they have edits. With edits in the machine section
// alone, two patches go out: an empty setup patch and the machine's. The first failure stops the
// rest, and patches already sent are not undone.
client::ClientResult<void> send_setup_edits(const client::Client& client, const SetupWizard& wizard) {
  const auto& edits = wizard.edits;
  client::ClientResult<void> sent =
      send_settings_patch(client, SettingsSection::Setup, edits[static_cast<std::size_t>(SettingsSection::Setup)]);
  for (const SettingsSection section : {SettingsSection::Machine, SettingsSection::MakerProfile}) {
    if (!sent) return sent;
    const nlohmann::ordered_json& map = edits[static_cast<std::size_t>(section)];
    if (!map.empty()) sent = send_settings_patch(client, section, map);
  }
  return sent;
}

void save_setup(client::Client client, SetupWizard wizard, SharedUiExecutor ui, std::weak_ptr<AppModel> model) {
  client::ClientResult<void> outcome = send_setup_edits(client, wizard);
  // The whole wizard travels on with the outcome, so that a failure can reopen it with the user's
  // edits.
  post_to_ui_thread(ui, [model = std::move(model), wizard = std::move(wizard), outcome = std::move(outcome)]() mutable {
    on_setup_saved(model, std::move(wizard), std::move(outcome));
  });
}

void on_setup_saved(const std::weak_ptr<AppModel>& weak, SetupWizard wizard, client::ClientResult<void> outcome) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  if (outcome) {
    model->context->show_status(std::string(kSetupSavedText));
    return;
  }
  const std::string failure = send_failure_text(outcome.error());
  model->context->show_status(failure);
  // Reopens on the step after the last page: with three pages, numbered 0 to 2, the step becomes
  // 3.
  wizard.step = wizard.pages.size();
  {
    std::lock_guard guard(model->state_lock);
    // Another wizard may have been opened while the save was running. It is kept, and the failed
    // one is dropped with only its status text shown.
    if (model->state.setup) return;
    model->state.setup = wizard;
  }
  show_wizard(*model, wizard, failure);
}

void skip_first_run_setup(client::Client client, std::string text, SharedUiExecutor ui, std::weak_ptr<AppModel> model) {
  // An empty object carries no values, so this patch only marks the setup as saved.
  client::ClientResult<void> outcome =
      send_settings_patch(client, SettingsSection::Setup, nlohmann::ordered_json::object());
  post_to_ui_thread(ui, [model = std::move(model), text = std::move(text), outcome = std::move(outcome)]() mutable {
    on_setup_skipped(model, text, std::move(outcome));
  });
}

void on_setup_skipped(const std::weak_ptr<AppModel>& weak, const std::string& text,
                      client::ClientResult<void> outcome) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  // The given text is shown only on success. Unlike a failed save, a failed skip does not bring
  // the wizard back.
  model->context->show_status(outcome ? text : send_failure_text(outcome.error()));
}

}  // namespace kolvo::ui
