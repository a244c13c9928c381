// The interfaces through which the UI's logic drives the Qt window: one view
// per pane and the modal questions. The logic never touches a widget; the
// bridge implements these over the main window, tests as recorders.
//
// Every operation runs on the Qt thread and returns once the window has taken
// its own copy. With no window (before the start, after the shut-down) a call
// is skipped silently.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "client/design_item.h"
#include "client/forms/form_schema.h"
#include "ui/app/outline.h"
#include "ui/core/cam_choices.h"
#include "ui/core/layout_views.h"
#include "ui/core/selection_card.h"
#include "ui/core/setup_wizard.h"
#include "ui/core/shell_records.h"
#include "ui/core/sheet_model.h"

namespace kolvo::bug_report {
class ReportController;
}

namespace kolvo::ui {

// Fraction from 0 to 1.
struct ProgressLine {
  std::string text;
  double fraction = 0.0;
  friend bool operator==(const ProgressLine&, const ProgressLine&) = default;
};

// No fraction: a busy indicator.
struct ExportProgress {
  std::string text;
  std::optional<double> fraction;
  friend bool operator==(const ExportProgress&, const ExportProgress&) = default;
};

class SheetPaneView {
 public:
  virtual ~SheetPaneView() = default;
  // Replaces what was drawn; one repaint. Holds every board of the shown
  // stock side by side, so the sheet needs no board chooser.
  virtual void set_sheet_drawing(SheetModel model) = 0;
  // The drawing kept; one repaint.
  virtual void set_sheet_transform(const SheetTransform& transform) = 0;
  // Red and bold unless `ok`.
  virtual void set_sheet_summary(const std::string& text, bool ok) = 0;
  // 0 front, 1 back; the back button is enabled only when a back exists.
  virtual void set_sheet_face(std::uint8_t face, bool back_available) = 0;
  // Shown only with more than one stock.
  virtual void set_sheet_stocks(const std::vector<std::string>& names, std::size_t current) = 0;
};

class OutlinePaneView {
 public:
  virtual ~OutlinePaneView() = default;
  // Each row's text is `outline_row_text` of its selection.
  virtual void set_outline(const std::vector<OutlineRow>& rows, std::optional<std::size_t> selected,
                           std::size_t scroll_row, double scroll_offset) = 0;
  // None hides the outline's error line.
  virtual void set_outline_error(const std::optional<std::string>& text) = 0;
  // `changed`: another thing than the card before (else refreshed in place).
  virtual void show_cards(const SelectionCard& card, bool changed) = 0;
};

class LayoutPaneView {
 public:
  virtual ~LayoutPaneView() = default;
  // Replaces the pieces drawn over the boards; one repaint.
  virtual void set_sheet_pieces(std::vector<PlacedOverlay> pieces) = 0;
  virtual void set_layout_tab(const LayoutPanelModel& panel) = 0;
};

class ExportPaneView {
 public:
  virtual ~ExportPaneView() = default;
  // Shown whole in place of what it showed.
  virtual void show_export_pane(const ExportPaneModel& view) = 0;
  // None hides the export progress dialog.
  virtual void show_export_progress(const std::optional<ExportProgress>& progress) = 0;
};

// The Setup tab's stock list and stock form.
class StockPaneView {
 public:
  virtual ~StockPaneView() = default;
  virtual void set_stock_form(const std::vector<client::FormFieldSpec>& rows, const nlohmann::ordered_json& values) = 0;
  virtual void set_stock_list(const std::vector<std::string>& names, std::size_t selected,
                              const std::vector<std::string>& library_names) = 0;
  // A value being typed in the stock form or the stock's name, given up
  // before another stock is shown there: "{caption} {typed}", or none.
  virtual std::optional<std::string> drop_edit_in_progress() = 0;
};

class SettingsPaneView {
 public:
  virtual ~SettingsPaneView() = default;
  // Made on first use, with the summary page after the forms; shown and raised.
  virtual void open_setup_wizard(const std::vector<SetupPageForm>& pages) = 0;
  virtual void show_setup_page(const SetupStepView& step) = 0;
  virtual void hide_setup_wizard() = 0;
  // Tab 0 Defaults, 1 Machine, 2 Maker profile; nothing when the window was
  // never opened.
  virtual void refill_preferences_tab(std::uint8_t tab, const std::vector<client::FormFieldSpec>& rows,
                                      const nlohmann::ordered_json& values) = 0;
  // Made on first use; shown and raised.
  virtual void show_preferences(const PreferencesContent& content) = 0;
  // 0 follows the system, 1 light, 2 dark.
  virtual void apply_theme(std::uint8_t theme) = 0;
};

// The window frame, its dialogs and the end of the event loop.
class ShellPaneView {
 public:
  virtual ~ShellPaneView() = default;
  virtual void set_title(const std::string& title) = 0;
  // Disabled when empty.
  virtual void set_recent_files(const std::vector<std::filesystem::path>& paths) = 0;
  // One "{item}: {warning}" line per warning of every item, in item order.
  virtual void set_warnings(const std::vector<client::DesignItemView>& items) = 0;
  // None shows the information label instead.
  virtual void set_progress(const std::optional<ProgressLine>& progress) = 0;
  // None: hidden.
  virtual void set_kept_aside(const std::optional<std::string>& summary, const std::vector<std::string>& lines) = 0;
  // Posts the end of the Qt event loop; returns at once.
  virtual void request_quit() = 0;
  // Replaces an open one.
  virtual void show_about(const AboutView& about) = 0;
  // PNG bytes; none without a window.
  virtual std::optional<std::vector<std::uint8_t>> grab_main_window() = 0;
  virtual void open_report_window(std::shared_ptr<bug_report::ReportController> report) = 0;
  // The value being typed in the focused field of any of the windows,
  // finished as leaving the field finishes it: none when taken (its edit
  // raised before this returns) or when none was being typed; else the
  // field's sentence, the text kept in the field.
  virtual std::optional<std::string> finish_edit_in_progress() = 0;
  // A value being typed in the main window's focused field, given up before
  // another design is shown: "{caption} {typed}", or none.
  virtual std::optional<std::string> drop_edit_in_progress() = 0;
};

struct WindowViews {
  std::shared_ptr<ShellPaneView> shell;
  std::shared_ptr<SheetPaneView> sheet;
  std::shared_ptr<OutlinePaneView> outline;
  std::shared_ptr<LayoutPaneView> layout;
  std::shared_ptr<ExportPaneView> export_pane;
  std::shared_ptr<StockPaneView> stocks;
  std::shared_ptr<SettingsPaneView> settings;

  bool complete() const { return shell && sheet && outline && layout && export_pane && stocks && settings; }
};

enum class SaveChoice : std::uint8_t { Save = 0, Discard = 1, Cancel = 2 };
// Any value past Warning shows as an error.
enum class MessageLevel : std::uint8_t { Information = 0, Warning = 1, Error = 2 };

// Modal questions. Each returns when its dialog closes; a cancelled chooser
// or an empty answer is none.
class WindowDialogs {
 public:
  virtual ~WindowDialogs() = default;
  virtual SaveChoice ask_save_changes() = 0;
  virtual std::optional<std::string> choose_design_to_open(const std::optional<std::filesystem::path>& folder) = 0;
  virtual std::optional<std::string> choose_design_save_path(const std::optional<std::filesystem::path>& folder,
                                                             const std::string& file_name) = 0;
  virtual std::optional<std::string> ask_text(const std::string& title, const std::string& prompt) = 0;
  virtual std::optional<std::string> ask_choice(const std::string& title, const std::string& prompt,
                                                const std::vector<std::string>& items) = 0;
  // True exactly when the user asked to see the packs.
  virtual bool confirm_missing_packs(const std::string& details) = 0;
  // The ticked ids in row order (possibly empty); none when cancelled.
  virtual std::optional<std::vector<std::string>> choose_packs(const std::vector<PackChoice>& rows) = 0;
  virtual std::optional<std::string> choose_folder(const std::string& title,
                                                   const std::optional<std::filesystem::path>& start) = 0;
  virtual void show_message(MessageLevel level, const std::string& title, const std::string& text,
                            const std::string& details) = 0;
  // None when the box closed without a press.
  virtual std::optional<std::size_t> ask_buttons(const std::string& title, const std::string& text,
                                                 const std::string& details,
                                                 const std::vector<std::string>& labels) = 0;
  // "the system has no browser to open it in" when the desktop refuses.
  virtual Status open_url(const std::string& address) = 0;
  // The converted edits in commit order; none when cancelled.
  virtual std::optional<std::vector<std::pair<std::string, nlohmann::ordered_json>>> edit_form(
      const std::string& title, const std::string& text, const std::vector<client::FormFieldSpec>& rows,
      const nlohmann::ordered_json& values) = 0;
};

}  // namespace kolvo::ui
