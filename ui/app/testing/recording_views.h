// Window stand-ins for headless tests: views that record every call, scripted
// dialogs that answer from a script, a port that records what the gate lets
// through, and pane hooks that record their calls. They write into one
// shared `CallLog`, so a test can check the order across all of them.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/design_view.h"
#include "ui/app/design_gate.h"
#include "ui/app/pane_states.h"
#include "ui/app/window_view.h"

namespace kolvo::ui::testing {

// Lines such as "set_title Kolvo — Untitled", "hook fetch_sheet", in call
// order; any thread.
class CallLog {
 public:
  void add(std::string line);
  std::vector<std::string> lines() const;
  // The lines that start with `prefix`, in order.
  std::vector<std::string> starting_with(const std::string& prefix) const;
  void clear();

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
};

class RecordingWindowView;

class RecordingShellPaneView final : public ShellPaneView {
 public:
  explicit RecordingShellPaneView(RecordingWindowView& to) : to_(&to) {}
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
 private:
  RecordingWindowView* to_;
};

class RecordingSheetPaneView final : public SheetPaneView {
 public:
  explicit RecordingSheetPaneView(RecordingWindowView& to) : to_(&to) {}
  void set_sheet_drawing(SheetModel model) override;
  void set_sheet_transform(const SheetTransform& transform) override;
  void set_sheet_summary(const std::string& text, bool ok) override;
  void set_sheet_face(std::uint8_t face, bool back_available) override;
  void set_sheet_stocks(const std::vector<std::string>& names, std::size_t current) override;
 private:
  RecordingWindowView* to_;
};

class RecordingOutlinePaneView final : public OutlinePaneView {
 public:
  explicit RecordingOutlinePaneView(RecordingWindowView& to) : to_(&to) {}
  void set_outline(const std::vector<OutlineRow>& rows, std::optional<std::size_t> selected, std::size_t scroll_row,
                   double scroll_offset) override;
  void set_outline_error(const std::optional<std::string>& text) override;
  void show_cards(const SelectionCard& card, bool changed) override;
 private:
  RecordingWindowView* to_;
};

class RecordingLayoutPaneView final : public LayoutPaneView {
 public:
  explicit RecordingLayoutPaneView(RecordingWindowView& to) : to_(&to) {}
  void set_sheet_pieces(std::vector<PlacedOverlay> pieces) override;
  void set_layout_tab(const LayoutPanelModel& panel) override;
 private:
  RecordingWindowView* to_;
};

class RecordingExportPaneView final : public ExportPaneView {
 public:
  explicit RecordingExportPaneView(RecordingWindowView& to) : to_(&to) {}
  void show_export_pane(const ExportPaneModel& view) override;
  void show_export_progress(const std::optional<ExportProgress>& progress) override;
 private:
  RecordingWindowView* to_;
};

class RecordingStockPaneView final : public StockPaneView {
 public:
  explicit RecordingStockPaneView(RecordingWindowView& to) : to_(&to) {}
  void set_stock_form(const std::vector<client::FormFieldSpec>& rows, const nlohmann::ordered_json& values) override;
  void set_stock_list(const std::vector<std::string>& names, std::size_t selected,
                      const std::vector<std::string>& library_names) override;
  std::optional<std::string> drop_edit_in_progress() override;
 private:
  RecordingWindowView* to_;
};

class RecordingSettingsPaneView final : public SettingsPaneView {
 public:
  explicit RecordingSettingsPaneView(RecordingWindowView& to) : to_(&to) {}
  void open_setup_wizard(const std::vector<SetupPageForm>& pages) override;
  void show_setup_page(const SetupStepView& step) override;
  void hide_setup_wizard() override;
  void refill_preferences_tab(std::uint8_t tab, const std::vector<client::FormFieldSpec>& rows,
                              const nlohmann::ordered_json& values) override;
  void show_preferences(const PreferencesContent& content) override;
  void apply_theme(std::uint8_t theme) override;
 private:
  RecordingWindowView* to_;
};

// The log and the typed histories every pane's recording view writes, and
// one recording view of each pane (`recording_window_views` hands them out).
class RecordingWindowView {
 public:
  explicit RecordingWindowView(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log_(std::move(log)) {}
  RecordingWindowView(const RecordingWindowView&) = delete;
  RecordingWindowView& operator=(const RecordingWindowView&) = delete;
  const std::shared_ptr<CallLog>& log() const { return log_; }

  RecordingShellPaneView shell_view{*this};
  RecordingSheetPaneView sheet_view{*this};
  RecordingOutlinePaneView outline_view{*this};
  RecordingLayoutPaneView layout_view{*this};
  RecordingExportPaneView export_view{*this};
  RecordingStockPaneView stocks_view{*this};
  RecordingSettingsPaneView settings_view{*this};
  operator ShellPaneView&() { return shell_view; }
  operator SheetPaneView&() { return sheet_view; }
  operator OutlinePaneView&() { return outline_view; }
  operator LayoutPaneView&() { return layout_view; }
  operator ExportPaneView&() { return export_view; }
  operator StockPaneView&() { return stocks_view; }
  operator SettingsPaneView&() { return settings_view; }

  // Typed histories of the calls tests inspect most (Qt thread only).
  std::vector<std::string> titles;
  std::vector<SheetModel> drawings;
  std::vector<SheetTransform> transforms;
  std::vector<std::vector<PlacedOverlay>> sheet_pieces;
  std::vector<LayoutPanelModel> layout_tabs;
  std::vector<std::optional<ProgressLine>> progress;
  std::vector<std::optional<ExportProgress>> export_progress;
  std::vector<ExportPaneModel> export_panes;
  std::vector<std::vector<SetupPageForm>> setup_openings;
  std::vector<SetupStepView> setup_steps;
  struct PreferencesTabFill {
    std::uint8_t tab = 0;
    std::vector<client::FormFieldSpec> rows;
    nlohmann::ordered_json values;
  };
  std::vector<PreferencesTabFill> preference_refills;
  std::vector<PreferencesContent> preferences_shown;
  std::vector<AboutView> abouts;
  std::vector<std::optional<std::string>> outline_errors;
  struct OutlineShown {
    std::vector<OutlineRow> rows;
    std::optional<std::size_t> selected;
    std::size_t scroll_row = 0;
    double scroll_offset = 0.0;
  };
  std::vector<OutlineShown> outlines;
  struct CardShown {
    SelectionCard card;
    bool changed = false;
  };
  std::vector<CardShown> cards;
  std::size_t quit_requests = 0;
  // What grab_main_window answers.
  std::optional<std::vector<std::uint8_t>> screenshot;
  // What the edit in progress answers, each taken once: the refusal of a
  // finish, and what a drop gave up in the window and in the stock form.
  std::optional<std::string> finish_refusal;
  std::optional<std::string> dropped_edit;
  std::optional<std::string> dropped_stock_edit;
  // Every report window opened, holding its controller as the window does.
  std::vector<std::shared_ptr<bug_report::ReportController>> reports;

 private:
  std::shared_ptr<CallLog> log_;
};

// The window's views, each a pane's recording view of `recorder`, which they
// keep alive.
WindowViews recording_window_views(const std::shared_ptr<RecordingWindowView>& recorder);

// Answers each question from its script, first scripted answer first; an
// unscripted question gets the cancelling answer (Cancel, none, false).
class ScriptedDialogs final : public WindowDialogs {
 public:
  explicit ScriptedDialogs(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log_(std::move(log)) {}

  std::deque<SaveChoice> save_choices;
  std::deque<std::optional<std::string>> paths;  // every chooser and text input
  std::deque<bool> confirms;
  std::deque<std::optional<std::vector<std::string>>> pack_answers;  // the packs chooser
  std::deque<std::optional<std::size_t>> buttons;
  std::deque<Status> url_answers;
  std::deque<std::optional<std::vector<std::pair<std::string, nlohmann::ordered_json>>>> form_answers;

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

 private:
  std::optional<std::string> next_path();
  std::shared_ptr<CallLog> log_;
};

// Records every design the gate lets through ("apply_design {id} r{revision}")
// and hands it on to `forward` when set; fetches answer from `fetch`, or a
// "transport" failure.
class RecordingDesignPort final : public DesignPort {
 public:
  explicit RecordingDesignPort(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log_(std::move(log)) {}

  client::ClientResult<client::DesignView> fetch_design(const std::string& design_id) override;
  void apply_design(client::DesignView design) override;
  void refresh_views() override;

  std::vector<client::DesignView> applied() const;

  std::function<client::ClientResult<client::DesignView>(const std::string&)> fetch;
  std::function<void(const client::DesignView&)> forward;

 private:
  std::shared_ptr<CallLog> log_;
  mutable std::mutex lock_;
  std::vector<client::DesignView> applied_;
};

// Hooks that log "hook {name}" and do nothing else.
PaneHooks recording_pane_hooks(std::shared_ptr<CallLog> log);

}  // namespace kolvo::ui::testing
