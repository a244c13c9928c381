// The interfaces through which the UI's logic drives the Qt window: the
// window's updates, one view a pane the user sees (`ShellPaneView`,
// `SheetPaneView`, `OutlinePaneView`, `LayoutPaneView`, `ExportPaneView`,
// `StockPaneView`, `SettingsPaneView`, gathered in `WindowViews`), and its
// modal questions (`WindowDialogs`). The logic never touches a widget; the
// bridge implements these over the main window, and tests implement them as
// recorders (ui/app/testing).
//
// Every operation runs on the Qt thread and returns once the window has taken
// its own copy. With no window (before the start, after the shut-down) an
// implementation skips the call silently.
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

// A text with a fraction from 0 to 1 (the progress displays).
struct ProgressLine {
  std::string text;
  double fraction = 0.0;
  friend bool operator==(const ProgressLine&, const ProgressLine&) = default;
};

// The export progress dialog: a text and a fraction, or a busy indicator
// when the fraction is absent.
struct ExportProgress {
  std::string text;
  std::optional<double> fraction;
  friend bool operator==(const ExportProgress&, const ExportProgress&) = default;
};

// The sheet view's pane of the window.
class SheetPaneView {
 public:
  virtual ~SheetPaneView() = default;
  // What the sheet window draws, replacing what it drew; one repaint. The
  // drawing holds every board of the shown stock side by side and the stock
  // list picks the stock, so the sheet needs no board chooser.
  virtual void set_sheet_drawing(SheetModel model) = 0;
  // The transform the sheet window draws with (the drawing kept); one repaint.
  virtual void set_sheet_transform(const SheetTransform& transform) = 0;
  // The status panel's summary line: normal when `ok`, red and bold otherwise.
  virtual void set_sheet_summary(const std::string& text, bool ok) = 0;
  // 0 front, 1 back; the back button is enabled only when a back exists.
  virtual void set_sheet_face(std::uint8_t face, bool back_available) = 0;
  // The sheet view's stock chooser, shown only with more than one stock.
  virtual void set_sheet_stocks(const std::vector<std::string>& names, std::size_t current) = 0;
};

// The items outline's pane.
class OutlinePaneView {
 public:
  virtual ~OutlinePaneView() = default;
  // The outline's rows in order (each row's text is `outline_row_text` of
  // its selection), the selected row (none: nothing selected), and the row
  // and offset to scroll to.
  virtual void set_outline(const std::vector<OutlineRow>& rows, std::optional<std::size_t> selected,
                           std::size_t scroll_row, double scroll_offset) = 0;
  // None hides the outline's error line.
  virtual void set_outline_error(const std::optional<std::string>& text) = 0;
  // The card of the selection; `changed` when it shows another thing than
  // the card before (a card of the same thing is refreshed in place).
  virtual void show_cards(const SelectionCard& card, bool changed) = 0;
};

class LayoutPaneView {
 public:
  virtual ~LayoutPaneView() = default;
  // The hand-placed pieces drawn over the boards, replacing those drawn; one repaint.
  virtual void set_sheet_pieces(std::vector<PlacedOverlay> pieces) = 0;
  // The Layout tab: palette rows, status, preview, mode and snap switches.
  virtual void set_layout_tab(const LayoutPanelModel& panel) = 0;
};

// The Export tab and its progress dialog.
class ExportPaneView {
 public:
  virtual ~ExportPaneView() = default;
  // The Export tab, shown whole in place of what it showed.
  virtual void show_export_pane(const ExportPaneModel& view) = 0;
  // None hides the export progress dialog.
  virtual void show_export_progress(const std::optional<ExportProgress>& progress) = 0;
};

// The Setup tab's stock list and stock form.
class StockPaneView {
 public:
  virtual ~StockPaneView() = default;
  // The stock form: the rows filled from the stock's values.
  virtual void set_stock_form(const std::vector<client::FormFieldSpec>& rows, const nlohmann::ordered_json& values) = 0;
  virtual void set_stock_list(const std::vector<std::string>& names, std::size_t selected,
                              const std::vector<std::string>& library_names) = 0;
};

// The setup wizard and the preferences window.
class SettingsPaneView {
 public:
  virtual ~SettingsPaneView() = default;
  // The setup wizard's dialog (made on first use) with one form per page
  // and the summary page after them, shown and raised.
  virtual void open_setup_wizard(const std::vector<SetupPageForm>& pages) = 0;
  // One step of the wizard: its page, heading, summary and buttons.
  virtual void show_setup_page(const SetupStepView& step) = 0;
  virtual void hide_setup_wizard() = 0;
  // Refills one tab of the preferences window (0 Defaults, 1 Machine, 2 Maker
  // profile) with the section as the server keeps it; nothing when the
  // window was never opened.
  virtual void refill_preferences_tab(std::uint8_t tab, const std::vector<client::FormFieldSpec>& rows,
                                      const nlohmann::ordered_json& values) = 0;
  // The preferences window (made on first use) filled with its three forms,
  // the packs, the theme and the export switch, shown and raised.
  virtual void show_preferences(const PreferencesContent& content) = 0;
  // 0 follows the system, 1 light, 2 dark.
  virtual void apply_theme(std::uint8_t theme) = 0;
};

// The window frame: its title, menus, status panel and kept-aside banner,
// the About and bug-report windows, and the end of the event loop.
class ShellPaneView {
 public:
  virtual ~ShellPaneView() = default;
  virtual void set_title(const std::string& title) = 0;
  // The Open Recent menu, in order; disabled when empty.
  virtual void set_recent_files(const std::vector<std::filesystem::path>& paths) = 0;
  // One "{item}: {warning}" line per warning of every item, in item order.
  virtual void set_warnings(const std::vector<client::DesignItemView>& items) = 0;
  // None shows the information label; otherwise the text with a progress bar.
  virtual void set_progress(const std::optional<ProgressLine>& progress) = 0;
  // The kept-aside banner (none: hidden) and its lines.
  virtual void set_kept_aside(const std::optional<std::string>& summary, const std::vector<std::string>& lines) = 0;
  // Posts the end of the Qt event loop; returns at once.
  virtual void request_quit() = 0;
  // The About window with these rows, in place of an open one.
  virtual void show_about(const AboutView& about) = 0;
  // The main window as PNG bytes, or none without a window.
  virtual std::optional<std::vector<std::uint8_t>> grab_main_window() = 0;
  virtual void open_report_window(std::shared_ptr<bug_report::ReportController> report) = 0;
};

// The window's views, one a pane; the model and each pane state hold the
// view of their pane.
struct WindowViews {
  std::shared_ptr<ShellPaneView> shell;
  std::shared_ptr<SheetPaneView> sheet;
  std::shared_ptr<OutlinePaneView> outline;
  std::shared_ptr<LayoutPaneView> layout;
  std::shared_ptr<ExportPaneView> export_pane;
  std::shared_ptr<StockPaneView> stocks;
  std::shared_ptr<SettingsPaneView> settings;

  // True when every pane has its view.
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
  // The packs chooser: the ticked ids in row order when accepted (possibly
  // none); none when cancelled.
  virtual std::optional<std::vector<std::string>> choose_packs(const std::vector<PackChoice>& rows) = 0;
  virtual std::optional<std::string> choose_folder(const std::string& title,
                                                   const std::optional<std::filesystem::path>& start) = 0;
  virtual void show_message(MessageLevel level, const std::string& title, const std::string& text,
                            const std::string& details) = 0;
  // The pressed button's index; none when the box closed without one.
  virtual std::optional<std::size_t> ask_buttons(const std::string& title, const std::string& text,
                                                 const std::string& details,
                                                 const std::vector<std::string>& labels) = 0;
  // "the system has no browser to open it in" when the desktop refuses.
  virtual Status open_url(const std::string& address) = 0;
  // The converted edits in commit order when accepted; none when cancelled.
  virtual std::optional<std::vector<std::pair<std::string, nlohmann::ordered_json>>> edit_form(
      const std::string& title, const std::string& text, const std::vector<client::FormFieldSpec>& rows,
      const nlohmann::ordered_json& values) = 0;
};

}  // namespace kolvo::ui
