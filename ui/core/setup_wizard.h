// The shop-wide settings sections as the window's logic holds them: what the
// wizard and the preferences window load, the wizard's state, and the pure
// rules over it. No shared state; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "client/areas/settings_area.h"
#include "client/calls_catalog.h"
#include "client/forms/form_schema.h"
#include "ui/core/widget_records.h"

namespace kolvo::ui {

// A `FormGroup::source` of a wizard page, an index of the wizard's edit maps
// and a preferences tab's number mean the same section.
enum class SettingsSection : std::uint8_t { Setup = 0, Machine = 1, MakerProfile = 2 };

// "/setup", "/machine", "/maker-profile".
std::string_view settings_section_path(SettingsSection section);

// 0 the setup, 1 the machine, any other the maker profile.
SettingsSection settings_section_of_tab(std::uint8_t tab);

// In the order asked for.
struct SetupSections {
  std::string setup_schema;
  std::string machine_schema;
  std::string maker_schema;
  client::SetupView setup;
  nlohmann::ordered_json machine = nlohmann::ordered_json::object();
  nlohmann::ordered_json maker = nlohmann::ordered_json::object();
};

// In the order asked for.
struct PreferenceSections {
  std::string setup_schema;
  client::SetupView setup;
  std::string machine_schema;
  nlohmann::ordered_json machine = nlohmann::ordered_json::object();
  std::string maker_schema;
  nlohmann::ordered_json maker = nlohmann::ordered_json::object();
  std::vector<client::PackView> packs;
};

// While open. `values` are the sections as loaded (setup: its stock values),
// so a wizard put back after a failed save shows the edits over them again.
struct SetupWizard {
  std::vector<client::FormGroup> pages;  // in wizard order; `source` is the section
  std::array<nlohmann::ordered_json, 3> edits{nlohmann::ordered_json::object(), nlohmann::ordered_json::object(),
                                               nlohmann::ordered_json::object()};
  std::array<nlohmann::ordered_json, 3> values{nlohmann::ordered_json::object(), nlohmann::ordered_json::object(),
                                                nlohmann::ordered_json::object()};
  std::size_t step = 0;  // 0 to pages−1 the pages, pages the summary
};

struct SetupPageForm {
  std::string title;
  std::vector<client::FormFieldSpec> fields;
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
};

// The setup's groups, then the machine's (one page each, ordered by first
// field), then one "Maker profile" page of every maker-profile field. A
// schema that does not read gives "Error: " and the reader's sentence.
Result<std::vector<client::FormGroup>> setup_wizard_pages(const SetupSections& sections);

// Step 0, no edits, the loaded values.
SetupWizard new_setup_wizard(std::vector<client::FormGroup> pages, const SetupSections& sections);

// Per page, the section's values under the edits (cleared ones removed, so
// the field shows its default).
std::vector<SetupPageForm> setup_page_forms(const SetupWizard& wizard);

// "cleared" for null, a whole number below 2^53 without decimals, a choice's
// option label (raw text without one), a text as is, else compact JSON.
std::string setup_value_text(const nlohmann::ordered_json& value, const client::FormFieldSpec& field);

// The page index is clamped to the largest 32-bit value.
SetupStepView setup_step_view(const SetupWizard& wizard);

// Never past the summary or below 0.
std::size_t setup_step_after(const SetupWizard& wizard, bool forward);

inline constexpr std::string_view kSetupNothingChanged = "Nothing changed: new designs start from the built-in defaults.";
inline constexpr std::string_view kSetupClosingLine =
    "New designs start from the setup, and items you add or open take the maker profile. The design open now keeps "
    "its stock.";

}  // namespace kolvo::ui
