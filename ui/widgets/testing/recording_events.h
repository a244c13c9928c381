// Window handlers for widget tests: every call the widgets raise is kept as
// one line, "name(arg, arg, ...)", texts as written, numbers in their display
// form ("stock_edit(KERF, 0, , 0.2)"), so a test compares what reached the
// logic with a list of lines. One recording double a pane (`RecordingShellEvents`,
// `RecordingSheetEvents`, ...), all writing through one `RecordingEvents`, which
// holds the log and the answers and switches the tests set.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/widgets/events.h"

namespace kolvo::ui::widgets::testing {

struct EventLog {
  std::vector<std::string> lines;
  // Returns the lines so far and starts a new list.
  std::vector<std::string> take();
};

class RecordingEvents;

class RecordingShellEvents final : public ShellEvents {
 public:
  // Records through `to`; `keep`, when given, holds `to` as long as this lives.
  explicit RecordingShellEvents(RecordingEvents& to, std::shared_ptr<RecordingEvents> keep = nullptr)
      : to_(&to), keep_(std::move(keep)) {}
  void action(std::string_view key) override;
  void close_requested() override;
  void open_recent(std::size_t index) override;
  void kept_aside_remove(std::int32_t index) override;
 private:
  RecordingEvents* to_;
  std::shared_ptr<RecordingEvents> keep_;
};

class RecordingSheetEvents final : public SheetEvents {
 public:
  // Records through `to`; `keep`, when given, holds `to` as long as this lives.
  explicit RecordingSheetEvents(RecordingEvents& to, std::shared_ptr<RecordingEvents> keep = nullptr)
      : to_(&to), keep_(std::move(keep)) {}
  void sheet_resized(double width, double height, double pixel_ratio) override;
  void sheet_press(double x, double y) override;
  void sheet_release(double x, double y) override;
  void sheet_pan(double dx, double dy) override;
  void sheet_wheel(double x, double y, double delta) override;
  void sheet_stock(std::int32_t index) override;
  void sheet_exposed(bool exposed) override;
 private:
  RecordingEvents* to_;
  std::shared_ptr<RecordingEvents> keep_;
};

class RecordingLayoutEvents final : public LayoutEvents {
 public:
  // Records through `to`; `keep`, when given, holds `to` as long as this lives.
  explicit RecordingLayoutEvents(RecordingEvents& to, std::shared_ptr<RecordingEvents> keep = nullptr)
      : to_(&to), keep_(std::move(keep)) {}
  void layout_action(std::string_view action) override;
  void layout_arm(std::int32_t index) override;
  void layout_snap(bool on) override;
  void layout_toggle(bool on) override;
 private:
  RecordingEvents* to_;
  std::shared_ptr<RecordingEvents> keep_;
};

class RecordingOutlineEvents final : public OutlineEvents {
 public:
  // Records through `to`; `keep`, when given, holds `to` as long as this lives.
  explicit RecordingOutlineEvents(RecordingEvents& to, std::shared_ptr<RecordingEvents> keep = nullptr)
      : to_(&to), keep_(std::move(keep)) {}
  void outline_select(std::int32_t row) override;
  void outline_expand(std::int32_t row, bool expanded) override;
  void outline_scroll(std::int32_t top_row, double pixel_offset) override;
  void outline_drop(std::int32_t dragged_row, std::int32_t target_row, bool below) override;
  void outline_check(std::int32_t row, bool checked) override;
 private:
  RecordingEvents* to_;
  std::shared_ptr<RecordingEvents> keep_;
};

class RecordingCardEvents final : public CardEvents {
 public:
  // Records through `to`; `keep`, when given, holds `to` as long as this lives.
  explicit RecordingCardEvents(RecordingEvents& to, std::shared_ptr<RecordingEvents> keep = nullptr)
      : to_(&to), keep_(std::move(keep)) {}
  void order_action(std::string_view action) override;
  void order_rename(std::string_view name) override;
  void order_placing(std::int32_t mode, double width, double length) override;
  void item_action(std::string_view action) override;
  void item_quantity(std::int32_t quantity) override;
  void item_preset(std::int32_t index) override;
  void item_fits_in(std::int32_t index) override;
  void item_stock(std::int32_t index) override;
  void item_stock_role(std::int32_t role, std::int32_t index) override;
  void item_param_number(std::string_view key, double value) override;
  void item_param_text(std::string_view key, std::string_view value) override;
  void item_param_list(std::string_view key, std::string_view value) override;
 private:
  RecordingEvents* to_;
  std::shared_ptr<RecordingEvents> keep_;
};

class RecordingDecalEvents final : public DecalEvents {
 public:
  // Records through `to`; `keep`, when given, holds `to` as long as this lives.
  explicit RecordingDecalEvents(RecordingEvents& to, std::shared_ptr<RecordingEvents> keep = nullptr)
      : to_(&to), keep_(std::move(keep)) {}
  void part_add_decal() override;
  void mount_edit(std::int32_t mount, std::string_view field, double value) override;
  void decal_action(std::string_view action) override;
  void decal_choice(std::string_view key, std::int32_t index) override;
  void decal_text(std::string_view key, std::string_view value) override;
  void decal_pair(std::string_view key, double first, double second) override;
  void decal_qr(std::string_view level, std::string_view encoding) override;
 private:
  RecordingEvents* to_;
  std::shared_ptr<RecordingEvents> keep_;
};

class RecordingStockEvents final : public StockEvents {
 public:
  // Records through `to`; `keep`, when given, holds `to` as long as this lives.
  explicit RecordingStockEvents(RecordingEvents& to, std::shared_ptr<RecordingEvents> keep = nullptr)
      : to_(&to), keep_(std::move(keep)) {}
  void stock_action(std::string_view action, std::int32_t index, std::string_view argument) override;
  void stock_edit(std::string_view key, std::uint8_t kind, std::string_view text, double number) override;
 private:
  RecordingEvents* to_;
  std::shared_ptr<RecordingEvents> keep_;
};

class RecordingExportEvents final : public ExportEvents {
 public:
  // Records through `to`; `keep`, when given, holds `to` as long as this lives.
  explicit RecordingExportEvents(RecordingEvents& to, std::shared_ptr<RecordingEvents> keep = nullptr)
      : to_(&to), keep_(std::move(keep)) {}
  void cam_choice(std::string_view key, std::int32_t index) override;
  void cam_flag(std::string_view key, bool on) override;
  void cam_number(std::string_view key, double value) override;
  void cam_laser(std::string_view key, std::int32_t power_percent, double speed) override;
 private:
  RecordingEvents* to_;
  std::shared_ptr<RecordingEvents> keep_;
};

class RecordingSettingsEvents final : public SettingsEvents {
 public:
  // Records through `to`; `keep`, when given, holds `to` as long as this lives.
  explicit RecordingSettingsEvents(RecordingEvents& to, std::shared_ptr<RecordingEvents> keep = nullptr)
      : to_(&to), keep_(std::move(keep)) {}
  void setup_step(bool forward) override;
  void setup_finish(bool save) override;
  void setup_edit(std::int32_t page, std::string_view key, std::uint8_t kind, std::string_view text,
                  double number) override;
  void preference_edit(std::uint8_t tab, const FormEdit& edit) override;
  void pack_ticked(std::string_view id, bool on) override;
  void theme_chosen(std::int32_t index) override;
  void quorvane_export(bool on) override;
 private:
  RecordingEvents* to_;
  std::shared_ptr<RecordingEvents> keep_;
};

class RecordingPickerEvents final : public PickerEvents {
 public:
  // Records through `to`; `keep`, when given, holds `to` as long as this lives.
  explicit RecordingPickerEvents(RecordingEvents& to, std::shared_ptr<RecordingEvents> keep = nullptr)
      : to_(&to), keep_(std::move(keep)) {}
  void mesh_resized(double width, double height, double pixel_ratio) override;
  void mesh_exposed(bool exposed) override;
  void mesh_pressed(double x, double y) override;
  void mesh_dragged(double x, double y) override;
  void mesh_scrolled(double delta) override;
  void mesh_closed() override;
  void picker_selected(std::string_view key) override;
  std::vector<PickerRow> picker_rows(std::string_view search) override;
  ThumbnailFit thumbnail_fit(double width, double height, double margin, std::span<const double> bounds) override;
 private:
  RecordingEvents* to_;
  std::shared_ptr<RecordingEvents> keep_;
};

// The log, the answers and the switches every pane's double shares, and one
// double of each pane; converts to any pane's handler, so a test hands a
// widget `events` for whichever handler it takes.
class RecordingEvents {
 public:
  // Lines go to `log`, which may outlive the handlers (the window owns them).
  explicit RecordingEvents(std::shared_ptr<EventLog> log);
  // Runs `on_destroyed` first, so a test can see what still exists then.
  ~RecordingEvents();
  RecordingEvents(const RecordingEvents&) = delete;
  RecordingEvents& operator=(const RecordingEvents&) = delete;

  std::function<void()> on_destroyed;
  ThumbnailFit fit_answer;  // what thumbnail_fit answers
  // Leaves out the canvases' size and visibility reports (sheet_resized,
  // sheet_exposed, mesh_resized, mesh_exposed), which a shown window sends
  // whenever its layout settles: for tests of other gestures.
  bool ignore_canvas_reports = false;
  // What picker_rows answers for a search text; none when unset.
  std::function<std::vector<PickerRow>(std::string_view)> rows_answer;
  // Each call throws once recorded: shows that no failure of a handler
  // unwinds into the Qt event loop.
  bool throw_after_recording = false;
  // Runs after each line is kept: lets a test act as the logic would,
  // inside the widget's own signal.
  std::function<void(const std::string& line)> after_recording;

  // Keeps one line, then runs `after_recording` and throws when asked to.
  void record(std::string line);

  RecordingShellEvents shell{*this};
  RecordingSheetEvents sheet{*this};
  RecordingLayoutEvents layout{*this};
  RecordingOutlineEvents outline{*this};
  RecordingCardEvents cards{*this};
  RecordingDecalEvents decals{*this};
  RecordingStockEvents stocks{*this};
  RecordingExportEvents export_pane{*this};
  RecordingSettingsEvents settings{*this};
  RecordingPickerEvents picker{*this};

  operator ShellEvents&() { return shell; }
  operator SheetEvents&() { return sheet; }
  operator LayoutEvents&() { return layout; }
  operator OutlineEvents&() { return outline; }
  operator CardEvents&() { return cards; }
  operator DecalEvents&() { return decals; }
  operator StockEvents&() { return stocks; }
  operator ExportEvents&() { return export_pane; }
  operator SettingsEvents&() { return settings; }
  operator PickerEvents&() { return picker; }
 private:
  std::shared_ptr<EventLog> log_;
};

// The main window's handlers, each a pane's double recording through
// `recorder`, which lives as long as the last of them.
WindowEvents recording_window_events(std::shared_ptr<RecordingEvents> recorder);
// The same over a recorder of its own writing to `log`.
WindowEvents recording_window_events(std::shared_ptr<EventLog> log);

// The bug-report dialog's handler, recording as `RecordingEvents` does.
class RecordingReportEvents final : public ReportEvents {
 public:
  explicit RecordingReportEvents(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}
  void selected(std::string_view id) override;
  void edited(std::string_view key, std::string_view value) override;
  void send() override;
  void closed() override;

 private:
  std::shared_ptr<EventLog> log_;
};

}  // namespace kolvo::ui::widgets::testing
