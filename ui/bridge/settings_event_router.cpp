// The handlers of the application's shell: the preferences window's settings
// tabs, packs, theme and export switch, the setup wizard's steps and edits,
// and the kept-aside list's removals.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/app/design_answer.h"
#include "ui/app/panes/export_pane.h"
#include "ui/app/setup/first_run_setup.h"
#include "ui/app/setup/preference_sections.h"
#include "ui/app/shell/preferences_file.h"
#include "ui/app/shell/preferences_window.h"
#include "ui/bridge/dialogs.h"
#include "ui/bridge/event_router.h"
#include "ui/bridge/settings_rules.h"
#include "ui/core/edit_utils.h"
#include "ui/core/pack_texts.h"
#include "ui/core/setup_wizard.h"

namespace kolvo::ui::bridge {

namespace {

// Changes one key of the preferences file as it stands; a write that fails
// is said on the status line (the change then holds for this run only).
template <class Change>
void change_preferences(AppModel& model, Change&& change) {
  if (Status saved = update_preferences(model.preferences_path, change); !saved && model.context)
    model.context->show_status(std::string(kPreferenceNotKeptText) + saved.error().message);
}

}  // namespace

std::vector<std::string> ticked_pack_set(const std::vector<client::PackView>& packs, std::string_view pack,
                                         bool ticked) {
  std::vector<std::string> set;
  for (const client::PackView& row : packs) {
    const bool in = ticked ? (row.enabled || row.id == pack) : (row.enabled && row.id != pack);
    if (!in) continue;
    if (!set.empty() && set.back() == row.id) continue;
    set.push_back(row.id);
  }
  return set;
}

std::vector<client::PackView> packs_with_enabled(std::vector<client::PackView> packs,
                                                 const std::vector<std::string>& enabled) {
  for (client::PackView& row : packs) row.enabled = std::find(enabled.begin(), enabled.end(), row.id) != enabled.end();
  return packs;
}

void SettingsEventRouter::preference_edit(std::uint8_t tab, const FormEdit& edit) {
  frame("kolvo_qt::bridge::SettingsEventRouter::preference_edit", [tab, &edit](AppModel& model) {
    const SettingsSection section = settings_section_of_tab(tab);
    std::vector<client::FormFieldSpec> fields;
    {
      std::lock_guard guard(model.state_lock);
      fields = model.state.preference_pages[static_cast<std::size_t>(section)];
    }
    std::optional<std::pair<std::string, nlohmann::ordered_json>> value = form_edit_value(fields, edit);
    if (!value) return;
    nlohmann::ordered_json patch = nlohmann::ordered_json::object();
    json_set_or_clear(patch, value->first, std::move(value->second));
    post_preference_edit(model, section, std::move(patch));
  });
}

// A toggle made while an earlier one is unanswered builds on the set sent
// last, not on the list as last answered: built from the list, the second
// send would undo the first.
void SettingsEventRouter::pack_ticked(std::string_view id, bool on) {
  frame("kolvo_qt::bridge::SettingsEventRouter::pack_ticked", [id, on](AppModel& model) {
    std::vector<client::PackView> base;
    {
      std::lock_guard guard(model.state_lock);
      base = model.state.pack_sends_in_flight > 0 ? packs_with_enabled(model.state.packs, model.state.packs_sent)
                                                   : model.state.packs;
    }
    std::vector<std::string> set = ticked_pack_set(base, id, on);
    std::optional<std::string> summary = pack_change_summary(base, set);
    if (!summary) return;
    {
      std::lock_guard guard(model.state_lock);
      model.state.packs_sent = set;
      ++model.state.pack_sends_in_flight;
    }
    post_pack_choice(model, std::move(set), std::move(*summary));
    after_lane(model, LaneKind::Quick, [weak = model.self_ref] {
      const std::shared_ptr<AppModel> live = weak.lock();
      if (!live) return;
      std::lock_guard guard(live->state_lock);
      if (live->state.pack_sends_in_flight > 0) --live->state.pack_sends_in_flight;
      if (live->state.pack_sends_in_flight == 0) live->state.packs_sent.clear();
    });
  });
}

void SettingsEventRouter::setup_edit(std::int32_t page, std::string_view key, std::uint8_t kind, std::string_view text,
                        double number) {
  if (page < 0) return;
  frame("kolvo_qt::bridge::SettingsEventRouter::setup_edit", [&](AppModel& model) {
    const auto index = static_cast<std::size_t>(page);
    std::vector<client::FormFieldSpec> fields;
    {
      std::lock_guard guard(model.state_lock);
      if (model.state.setup && index < model.state.setup->pages.size()) fields = model.state.setup->pages[index].fields;
    }
    std::optional<std::pair<std::string, nlohmann::ordered_json>> value =
        form_edit_value(fields, FormEdit{std::string(key), kind, std::string(text), number});
    if (!value) return;
    store_setup_edit(model, index, value->first, std::move(value->second));
  });
}

void SettingsEventRouter::setup_step(bool forward) {
  frame("kolvo_qt::bridge::SettingsEventRouter::setup_step",
        [forward](AppModel& model) { move_setup_step(model, forward); });
}

// The wizard is taken out by the finish itself; a failed save puts it back at
// its summary, so this handler keeps no copy.
void SettingsEventRouter::setup_finish(bool save) {
  frame("kolvo_qt::bridge::SettingsEventRouter::setup_finish",
        [save](AppModel& model) { finish_setup_wizard(model, save); });
}

void SettingsEventRouter::theme_chosen(std::int32_t index) {
  const std::optional<Theme> theme = theme_of_chooser_index(index);
  if (!theme) return;
  frame("kolvo_qt::bridge::SettingsEventRouter::theme_chosen", [theme](AppModel& model) {
    change_preferences(model, [theme](Preferences& preferences) { preferences.theme = *theme; });
    if (model.window.settings) model.window.settings->apply_theme(static_cast<std::uint8_t>(*theme));
  });
}

// The switch holds for as long as the program runs, even when the file
// cannot keep it.
void SettingsEventRouter::quorvane_export(bool on) {
  frame("kolvo_qt::bridge::SettingsEventRouter::quorvane_export", [on](AppModel& model) {
    change_preferences(model, [on](Preferences& preferences) { preferences.quorvane_export = on; });
    if (model.export_pane) set_quorvane_export(*model.export_pane, on);
  });
}

}  // namespace kolvo::ui::bridge
