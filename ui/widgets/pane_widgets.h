// One plain object per pane (but the frame) over the widgets the main window
// built for it. The main window owns and hands them out
// (`MainWindow::sheet()`, ...); they refer to the window's widgets, so none
// may outlive it. Qt thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/card_records.h"
#include "ui/core/widget_records.h"
#include "ui/widgets/events.h"

namespace kolvo::ui::canvas {
class Canvas;
}  // namespace kolvo::ui::canvas

namespace kolvo::ui::widgets {

// Defined with the frame.
struct WindowWidgets;

// The sheet with its face buttons and stock chooser, and the summary line.
class SheetWidgets {
 public:
  explicit SheetWidgets(WindowWidgets& widgets) : widgets_(widgets) {}

  // `ok` false shows it bold in red.
  void set_message(std::string_view message, bool ok);
  // 0 front, 1 back.
  void set_sheet_face(std::uint8_t face, bool has_back);
  // The chooser shows only with two or more stocks.
  void set_sheet_stocks(std::vector<std::string> names, std::int32_t current);
  // Logical pixels.
  std::int32_t sheet_width() const;
  std::int32_t sheet_height() const;
  // Run inside the canvas's paint, context current; a frame request does
  // nothing without GL.
  void set_sheet_painter(std::function<void(canvas::Canvas&)> painter);
  void request_sheet_frame();
  // Empty while the canvas works or is not made yet.
  std::string sheet_canvas_failure() const;
  // With the GL context current; nothing without one.
  void with_sheet_context(const std::function<void()>& call);

 private:
  WindowWidgets& widgets_;
};

// The Items tab's outline and the one card under it.
class OutlineWidgets {
 public:
  explicit OutlineWidgets(WindowWidgets& widgets) : widgets_(widgets) {}

  // `scroll_row` at the top with `scroll_offset` pixels out of sight (-1: none).
  void set_outline(std::vector<OutlineTreeRow> rows, std::int32_t current_row, std::int32_t scroll_row,
                   double scroll_offset);
  // Above the edit area; empty or a new card hides it.
  void set_outline_warning(std::string_view text);
  // One card at a time, built when `rebuild` is set or another card is
  // shown; else refreshed in place, so focus and typed text survive.
  void show_nothing_selected();
  void show_item_card(const ItemPanel& panel, bool rebuild);
  void show_part_card(const PartPanel& panel, bool rebuild);
  void show_decal_card(const DecalPanel& panel, bool rebuild);
  void show_order_card(const OrderPanel& panel, bool rebuild);

 private:
  WindowWidgets& widgets_;
};

// The Layout tab and the sheet's manual placing.
class LayoutWidgets {
 public:
  explicit LayoutWidgets(WindowWidgets& widgets) : widgets_(widgets) {}

  // The tab is in the sidebar exactly while `manual`.
  void set_layout(bool manual, std::vector<std::string> parts, std::string_view status,
                  std::vector<FlatShape> staging, bool snap);

 private:
  WindowWidgets& widgets_;
};

// The Export tab and its progress dialog.
class ExportWidgets {
 public:
  explicit ExportWidgets(WindowWidgets& widgets) : widgets_(widgets) {}

  // File > Drill spoilboard pins… follows its readiness.
  void set_export(const ExportPanel& panel);
  // The progress dialog, made on first use, hidden unless `show`; a fraction
  // below 0 is busy.
  void set_export_progress(bool show, std::string_view label, double fraction);

 private:
  WindowWidgets& widgets_;
};

// The Setup tab's stock list and stock form.
class StockWidgets {
 public:
  explicit StockWidgets(WindowWidgets& widgets) : widgets_(widgets) {}

  // Built on the first call, refreshed after; widens the sidebar as needed.
  void set_stock_form(std::vector<FormField> fields);
  // Captions in the design's order, the default ending " (default)".
  void set_stocks(std::vector<std::string> captions, std::int32_t current_row, std::vector<std::string> library);
  // A value being typed in the Setup tab's stock form or stock name, given
  // up: "{caption} {typed}", or empty.
  std::string drop_edit_in_progress();

 private:
  WindowWidgets& widgets_;
};

// The setup wizard and preferences window, each made on first use and kept.
class SettingsWidgets {
 public:
  SettingsWidgets(WindowWidgets& widgets, SettingsEvents& events) : widgets_(widgets), events_(events) {}

  // A new run of the wizard; a step or close before the first does nothing.
  void open_setup(std::vector<SetupPageRow> pages);
  void update_setup(const SetupStepView& step);
  void close_setup();
  // Refreshed, then shown, raised and activated.
  void open_preferences(const PreferencesView& view);
  // 0 Defaults, 1 Machine, 2 Maker profile; nothing before the window is made.
  void refill_preferences_tab(std::uint8_t tab, const std::vector<FormField>& fields);

 private:
  WindowWidgets& widgets_;
  SettingsEvents& events_;
};

}  // namespace kolvo::ui::widgets
