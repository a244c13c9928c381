/*
 * Fills the preferences window and carries a pack choice to the server and back. Opening starts a
 * load whose result must pass every check before any shared state is touched; the values then come
 * from two sources, the loaded sections and the preferences file on disk. A pack choice crosses
 * threads twice: posted to the quick lane for its requests, then posted back to the UI thread,
 * which stores the answer. The lane step holds the model only weakly and works on its own copies.
 */
#include "ui/app/shell/preferences_window.h"

#include <array>
#include <mutex>
#include <utility>

#include "client/forms/form_schema.h"
#include "ui/app/app_model.h"
#include "ui/app/edits/catalog_load.h"
#include "ui/app/panes/export_pane.h"
#include "ui/app/setup/preference_sections.h"
#include "ui/app/setup/settings_sends.h"
#include "ui/app/shell/preferences_file.h"
#include "ui/core/pack_texts.h"
#include "ui/core/shell_records.h"

namespace kolvo::ui {

namespace {

Result<std::vector<client::FormFieldSpec>> page_form(std::string_view schema) {
  // The prefix is added here, so the caller can put the message on the status line unchanged.
  Result<std::vector<client::FormFieldSpec>> form = client::form_from_schema(schema);
  if (!form) return fail("Error: invalid JSON Schema: " + form.error().message);
  return form;
}

// A section that is null or any other non-object becomes {}, so each page is handed an object to
// look its values up in.
nlohmann::ordered_json object_or_empty(const nlohmann::ordered_json& values) {
  return values.is_object() ? values : nlohmann::ordered_json::object();
}

}  // namespace

void show_preferences_window(AppModel& model, client::ClientResult<PreferenceSections> loaded) {
  if (!loaded) {
    model.context->show_status(send_failure_text(loaded.error()));
    return;
  }
  const PreferenceSections& sections = *loaded;
  // All three forms are built before anything is stored or shown: if only the maker schema is bad,
  // the state's forms and packs stay as they were.
  std::array<Result<std::vector<client::FormFieldSpec>>, 3> forms{
      page_form(sections.setup_schema), page_form(sections.machine_schema), page_form(sections.maker_schema)};
  for (const Result<std::vector<client::FormFieldSpec>>& form : forms) {
    if (!form) {
      model.context->show_status(form.error().message);
      return;
    }
  }
  // Read from disk on each opening and before the state lock is taken; a file that cannot be read
  // gives the defaults, not a failure.
  const Preferences preferences = load_preferences(model.preferences_path);

  PreferencesContent content;
  content.setup = PreferencePage{*forms[0], object_or_empty(sections.setup.stock)};
  content.machine = PreferencePage{*forms[1], object_or_empty(sections.machine)};
  content.maker_profile = PreferencePage{*forms[2], object_or_empty(sections.maker)};
  content.packs = pack_choices(sections.packs);
  content.theme = preferences.theme;
  content.quorvane_export = preferences.quorvane_export;
  {
    std::lock_guard guard(model.state_lock);
    // The order is setup, machine, maker profile, copied from the same content the window gets, so
    // the two agree.
    model.state.preference_pages = {content.setup.form, content.machine.form, content.maker_profile.form};
    model.state.packs = sections.packs;
  }
  model.window.settings->show_preferences(content);
}

void open_preferences_window(AppModel& model) { open_preferences(model, show_preferences_window); }

void apply_pack_choice(client::Client client, std::vector<std::string> enabled, std::string summary,
                       std::weak_ptr<AppModel> model, std::shared_ptr<const service::Executor> ui) {
  client::ClientResult<std::vector<client::PackView>> sent = client::set_enabled_packs(client, enabled);
  // The list is asked for only after the set was accepted. Otherwise the error of the first call
  // travels on as the result, and the UI step handles both failures alike.
  client::ClientResult<std::vector<client::PackView>> packs =
      sent ? client::packs(client) : client::ClientResult<std::vector<client::PackView>>(std::move(sent));
  post_to_ui_thread(ui, [model = std::move(model), packs = std::move(packs), summary = std::move(summary)]() mutable {
    pack_choice_applied(model, std::move(packs), summary);
  });
}

void post_pack_choice(AppModel& model, std::vector<std::string> enabled, std::string summary) {
  // The job owns copies of all it needs, since it may run after this call has returned.
  model.context->lane(LaneKind::Quick)([client = model.client, enabled = std::move(enabled),
                                        summary = std::move(summary), weak = model.self_ref,
                                        ui = model.context->ui_executor()]() mutable {
    apply_pack_choice(std::move(client), std::move(enabled), std::move(summary), std::move(weak), std::move(ui));
  });
}

void pack_choice_applied(const std::weak_ptr<AppModel>& weak, client::ClientResult<std::vector<client::PackView>> packs,
                         const std::string& summary) {
  const std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  if (!packs) {
    model->context->show_status(send_failure_text(packs.error()));
    return;
  }
  {
    std::lock_guard guard(model->state_lock);
    model->state.packs = std::move(*packs);
  }
  model->context->show_status(summary);
  // Comes after the new packs are stored and the lock is released.
  post_catalog_load(*model);
}

}  // namespace kolvo::ui
