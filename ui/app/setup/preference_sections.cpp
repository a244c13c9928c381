/*
 * Takes each operation of the preferences tabs in two halves: a lane task makes the requests, then
 * a task posted to the Qt thread locks the weak model and hands over the result. Opening gathers
 * the sections into one value for the caller's completion. An edit goes from
 * `post_preference_edit` through `save_preference_edit` to `on_preference_saved`, which on a
 * refusal queues a read whose answer ends in `refill_preference_section`. The kept form fields in
 * `preference_pages` are shared state, read under `state_lock`.
 */
#include "ui/app/setup/preference_sections.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/areas/settings_area.h"
#include "client/calls_catalog.h"
#include "ui/app/app_model.h"
#include "ui/app/panes/export_pane.h"
#include "ui/app/setup/settings_sends.h"

namespace kolvo::ui {

namespace {

// The maker profile leaves the switch for the last return, so a value outside the three cases
// would get its text too.
std::string saved_text(SettingsSection section) {
  switch (section) {
    case SettingsSection::Setup:
      return "Defaults saved — new designs start from them";
    case SettingsSection::Machine:
      return "Machine saved";
    case SettingsSection::MakerProfile:
      break;
  }
  return "Maker profile saved — items you add or open take it";
}

}  // namespace

client::ClientResult<PreferenceSections> fetch_preference_sections(const client::Client& client) {
  PreferenceSections sections;
  std::optional<client::ClientError> error;
  const client::SettingsArea machine = client::SettingsArea::machine(client);
  const client::SettingsArea maker = client::SettingsArea::maker_profile(client);
  // `&&` evaluates left to right and stops at the first false, so a request is made only after the
  // one before it succeeded. If the machine values fail, the fourth read, neither the maker
  // profile nor the packs are asked for.
  const bool all = take_answer(client::setup_schema(client), sections.setup_schema, error) &&
                   take_answer(client::setup(client), sections.setup, error) &&
                   take_answer(machine.schema(), sections.machine_schema, error) &&
                   take_answer(machine.get(), sections.machine, error) &&
                   take_answer(maker.schema(), sections.maker_schema, error) && take_answer(maker.get(), sections.maker, error) &&
                   take_answer(client::packs(client), sections.packs, error);
  // A false chain means `take_answer` filled `error`, so the dereference holds. The sections read
  // so far are dropped with the local.
  if (!all) return client::client_failure(std::move(*error));
  return sections;
}

void load_preference_sections(client::Client client, std::shared_ptr<const service::Executor> ui,
                              std::weak_ptr<AppModel> model, PreferencesCompletion show) {
  client::ClientResult<PreferenceSections> loaded = fetch_preference_sections(client);
  post_to_ui_thread(ui, [model = std::move(model), show = std::move(show), loaded = std::move(loaded)]() mutable {
    const std::shared_ptr<AppModel> held = model.lock();
    // An empty `std::function` throws when called, hence the test of `show`; `held` keeps the
    // model alive until the completion returns.
    if (held && show) show(*held, std::move(loaded));
  });
}

void open_preferences(AppModel& model, PreferencesCompletion show) {
  model.context->lane(LaneKind::Quick)([client = model.client, ui = model.context->ui_executor(),
                                        weak = model.self_ref, show = std::move(show)]() mutable {
    load_preference_sections(std::move(client), std::move(ui), std::move(weak), std::move(show));
  });
}

void save_preference_edit(client::Client client, SettingsSection section, nlohmann::ordered_json patch,
                          std::shared_ptr<const service::Executor> ui, std::weak_ptr<AppModel> model) {
  client::ClientResult<void> outcome = send_settings_patch(client, section, patch);
  post_to_ui_thread(ui, [model = std::move(model), section, outcome = std::move(outcome)]() mutable {
    on_preference_saved(model, section, std::move(outcome));
  });
}

void post_preference_edit(AppModel& model, SettingsSection section, nlohmann::ordered_json patch) {
  model.context->lane(LaneKind::Quick)([client = model.client, section, patch = std::move(patch),
                                        ui = model.context->ui_executor(), weak = model.self_ref]() mutable {
    save_preference_edit(std::move(client), section, std::move(patch), std::move(ui), std::move(weak));
  });
}

void on_preference_saved(const std::weak_ptr<AppModel>& weak, SettingsSection section,
                         client::ClientResult<void> outcome) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  if (outcome) {
    model->context->show_status(saved_text(section));
    return;
  }
  // Shown before the read is queued, so a read that fails as well adds its own line after this
  // one.
  model->context->show_status(send_failure_text(outcome.error()));
  // The tab still shows the refused value.
  model->context->lane(LaneKind::Quick)([client = model->client, section, ui = model->context->ui_executor(),
                                         weak]() mutable {
    // Runs as a new lane task, behind edits already queued there, so the values read include what
    // those edits changed.
    client::ClientResult<nlohmann::ordered_json> values = read_settings_values(client, section);
    post_to_ui_thread(ui, [weak = std::move(weak), section, values = std::move(values)]() mutable {
      refill_preference_section(weak, section, std::move(values));
    });
  });
}

void refill_preference_section(const std::weak_ptr<AppModel>& weak, SettingsSection section,
                               client::ClientResult<nlohmann::ordered_json> values) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  if (!values) {
    model->context->show_status(send_failure_text(values.error()));
    return;
  }
  // The section's enum value doubles as the tab index: Machine is 1, in `preference_pages` and in
  // the window alike.
  const auto tab = static_cast<std::uint8_t>(section);
  std::vector<client::FormFieldSpec> fields;
  {
    // The fields are copied so that the lock ends with this block, before the window call below.
    std::lock_guard guard(model->state_lock);
    fields = model->state.preference_pages.at(tab);
  }
  if (fields.empty()) return;
  model->window.settings->refill_preferences_tab(tab, fields, *values);
}

}  // namespace kolvo::ui
