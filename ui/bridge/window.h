// One presenter per pane view over the main window: each operation turns the
// logic's records into the widgets' and calls one operation of the pane's
// widget view (the frame's own for `ShellPresenter`). Holds nothing.
//
// Qt thread only. With no window (before the start, after the shut-down, off
// the thread, or while a window operation runs further up the stack) an
// operation does nothing and reports nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/app/window_view.h"
#include "ui/core/card_records.h"

namespace kolvo::ui::bridge {

// "{item}: {warning}" per warning in item order, items named as the tree does.
std::vector<std::string> warning_lines(const std::vector<client::DesignItemView>& items);

// The row's text, then with a note two spaces, "·", a space and the note.
std::vector<OutlineTreeRow> outline_tree_rows(const std::vector<OutlineRow>& rows);

// `fallback` when it does not fit in a signed 32-bit value.
std::int32_t widget_index(std::size_t index, std::int32_t fallback);

class ShellPresenter final : public ShellPaneView {
 public:
  void set_title(const std::string& title) override;
  void set_recent_files(const std::vector<std::filesystem::path>& paths) override;
  void set_warnings(const std::vector<client::DesignItemView>& items) override;
  void set_progress(const std::optional<ProgressLine>& progress) override;
  void set_kept_aside(const std::optional<std::string>& summary, const std::vector<std::string>& lines) override;
  void request_quit() override;
  void show_about(const AboutView& about) override;
  std::optional<std::vector<std::uint8_t>> grab_main_window() override;
  void open_report_window(std::shared_ptr<bug_report::ReportController> report) override;
  std::optional<std::string> finish_edit_in_progress() override;
  std::optional<std::string> drop_edit_in_progress() override;
};

class SheetPresenter final : public SheetPaneView {
 public:
  void set_sheet_drawing(SheetModel model) override;
  void set_sheet_transform(const SheetTransform& transform) override;
  void set_sheet_summary(const std::string& text, bool ok) override;
  void set_sheet_face(std::uint8_t face, bool back_available) override;
  void set_sheet_stocks(const std::vector<std::string>& names, std::size_t current) override;
};

class OutlinePresenter final : public OutlinePaneView {
 public:
  void set_outline(const std::vector<OutlineRow>& rows, std::optional<std::size_t> selected, std::size_t scroll_row,
                   double scroll_offset) override;
  void set_outline_error(const std::optional<std::string>& text) override;
  void show_cards(const SelectionCard& card, bool changed) override;
};

class LayoutPresenter final : public LayoutPaneView {
 public:
  void set_sheet_pieces(std::vector<PlacedOverlay> pieces) override;
  void set_layout_tab(const LayoutPanelModel& panel) override;
};

class ExportPresenter final : public ExportPaneView {
 public:
  void show_export_pane(const ExportPaneModel& view) override;
  void show_export_progress(const std::optional<ExportProgress>& progress) override;
};

class StockPresenter final : public StockPaneView {
 public:
  void set_stock_form(const std::vector<client::FormFieldSpec>& rows, const nlohmann::ordered_json& values) override;
  void set_stock_list(const std::vector<std::string>& names, std::size_t selected,
                      const std::vector<std::string>& library_names) override;
  std::optional<std::string> drop_edit_in_progress() override;
};

class SettingsPresenter final : public SettingsPaneView {
 public:
  void open_setup_wizard(const std::vector<SetupPageForm>& pages) override;
  void show_setup_page(const SetupStepView& step) override;
  void hide_setup_wizard() override;
  void refill_preferences_tab(std::uint8_t tab, const std::vector<client::FormFieldSpec>& rows,
                              const nlohmann::ordered_json& values) override;
  void show_preferences(const PreferencesContent& content) override;
  void apply_theme(std::uint8_t theme) override;
};

WindowViews main_window_views();

}  // namespace kolvo::ui::bridge
