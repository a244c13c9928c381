// The shell's plain records between its logic and the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/forms/form_schema.h"
#include "ui/core/widget_records.h"

namespace kolvo::ui {

// The numbers are fixed wherever a theme crosses an interface
// (`SettingsPaneView::apply_theme` takes them).
enum class Theme : std::uint8_t { System = 0, Light = 1, Dark = 2 };

// Kept between runs in preferences.toml.
struct Preferences {
  std::uint64_t starts = 0;  // GUI starts
  Theme theme = Theme::System;
  bool quorvane_export = true;  // the export to the CAM application is offered
  friend bool operator==(const Preferences&, const Preferences&) = default;
};

// The chooser lists Light, Dark, Follow system; none outside 0 to 2.
std::int32_t theme_chooser_index(Theme theme);
std::optional<Theme> theme_of_chooser_index(std::int32_t index);

// `key` is stable.
struct AboutRow {
  std::string key;
  std::string label;
  std::string text;
  friend bool operator==(const AboutRow&, const AboutRow&) = default;
};

struct AboutView {
  std::string title;
  std::string heading;
  std::vector<AboutRow> rows;
  friend bool operator==(const AboutView&, const AboutView&) = default;
};

// A settings tab: its schema's form and the values the server answered.
struct PreferencePage {
  std::vector<client::FormFieldSpec> form;
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  friend bool operator==(const PreferencePage&, const PreferencePage&) = default;
};

struct PreferencesContent {
  PreferencePage setup;  // the Defaults tab
  PreferencePage machine;
  PreferencePage maker_profile;
  std::vector<PackChoice> packs;
  Theme theme = Theme::System;
  bool quorvane_export = true;
};

}  // namespace kolvo::ui
