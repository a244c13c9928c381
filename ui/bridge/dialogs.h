// The window's modal questions (`WindowDialogs` over the widgets' dialogs)
// and the conversions between form fields and the widgets' form rows.
//
// Dialogs block the Qt thread in a nested event loop until closed (posted UI
// tasks keep running meanwhile). The conversions are pure; only
// `form_edit_value`'s message reaches the window, on the Qt thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/forms/form_schema.h"
#include "ui/app/window_view.h"
#include "ui/core/widget_records.h"

namespace kolvo::ui::bridge {

// In field order: visibility from the condition (looked up in `values`,
// then the defaults, then `around`), tab and icon from the group, help from
// description and default sentence, the value from `values`.
std::vector<FormField> build_form_fields(std::span<const client::FormFieldSpec> fields,
                                         const nlohmann::ordered_json& values,
                                         const nlohmann::ordered_json& around = nlohmann::ordered_json::object());

// A number (null when not finite), a text, or whole numbers within the
// field's bounds. None for an unknown key or an unreadable list (the status
// line says why).
std::optional<std::pair<std::string, nlohmann::ordered_json>> form_edit_value(
    std::span<const client::FormFieldSpec> fields, const FormEdit& edit);

class MainWindowDialogs final : public WindowDialogs {
 public:
  SaveChoice ask_save_changes() override;
  std::optional<std::string> choose_design_to_open(const std::optional<std::filesystem::path>& folder) override;
  std::optional<std::string> choose_design_save_path(const std::optional<std::filesystem::path>& folder,
                                                     const std::string& file_name) override;
  std::optional<std::string> ask_text(const std::string& title, const std::string& prompt) override;
  std::optional<std::string> ask_choice(const std::string& title, const std::string& prompt,
                                        const std::vector<std::string>& items) override;
  bool confirm_missing_packs(const std::string& details) override;
  std::optional<std::vector<std::string>> choose_packs(const std::vector<PackChoice>& rows) override;
  std::optional<std::string> choose_folder(const std::string& title,
                                           const std::optional<std::filesystem::path>& start) override;
  void show_message(MessageLevel level, const std::string& title, const std::string& text,
                    const std::string& details) override;
  std::optional<std::size_t> ask_buttons(const std::string& title, const std::string& text,
                                         const std::string& details, const std::vector<std::string>& labels) override;
  Status open_url(const std::string& address) override;
  std::optional<std::vector<std::pair<std::string, nlohmann::ordered_json>>> edit_form(
      const std::string& title, const std::string& text, const std::vector<client::FormFieldSpec>& rows,
      const nlohmann::ordered_json& values) override;
};

}  // namespace kolvo::ui::bridge
