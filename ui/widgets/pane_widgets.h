// The widget side of each pane but the frame's: one plain object a pane,
// over the widgets the main window built for it, the way the logic has one
// view and the bridge one presenter a pane. The main window owns them and
// hands them out (`MainWindow::sheet()`, ...); each refers to widgets that
// live as long as the window, so none may outlive it. Qt thread only.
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

// The main window's widgets, defined with the frame.
struct WindowWidgets;

// The sheet on the right, with its face buttons and stock chooser, and the
// status panel's summary line under the sidebar.
class SheetWidgets {
 public:
  explicit SheetWidgets(WindowWidgets& widgets) : widgets_(widgets) {}

  // The summary line; `ok` false shows it bold in red.
  void set_message(std::string_view message, bool ok);
  // The sheet's face (0 front, 1 back) and whether the boards have a back.
  void set_sheet_face(std::uint8_t face, bool has_back);
  // The sheet's stock chooser, shown only with two or more stocks.
  void set_sheet_stocks(std::vector<std::string> names, std::int32_t current);
  // The sheet view's size in logical pixels.
  std::int32_t sheet_width() const;
  std::int32_t sheet_height() const;
  // What the sheet's canvas paints, run inside its paint with the GL context
  // current; and the request for one frame (nothing where there is no GL).
  void set_sheet_painter(std::function<void(canvas::Canvas&)> painter);
  void request_sheet_frame();
  // Why the sheet's canvas cannot draw; empty while it works or is not made yet.
  std::string sheet_canvas_failure() const;
  // Runs `call` with the sheet canvas's GL context current (nothing without one).
  void with_sheet_context(const std::function<void()>& call);

 private:
  WindowWidgets& widgets_;
};

// The Items tab's outline and the one card under it.
class OutlineWidgets {
 public:
  explicit OutlineWidgets(WindowWidgets& widgets) : widgets_(widgets) {}

  // The outline's rows (a row of depth d is a child of the nearest row before
  // it of depth d - 1), the current row and the row at the top with the
  // pixels of it scrolled out of sight (-1: none).
  void set_outline(std::vector<OutlineTreeRow> rows, std::int32_t current_row, std::int32_t scroll_row,
                   double scroll_offset);
  // The line above the edit area; empty hides it. A new card hides it too.
  void set_outline_warning(std::string_view text);
  // The edit area under the outline: one card at a time. A card is built
  // when `rebuild` is set or another card is shown; otherwise it is
  // refreshed in place, so the focus and the text being typed survive.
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

  // The Layout tab's view; the tab is in the sidebar exactly while `manual`.
  void set_layout(bool manual, std::vector<std::string> parts, std::string_view status,
                  std::vector<FlatShape> staging, bool snap);

 private:
  WindowWidgets& widgets_;
};

// The Export tab and its progress dialog.
class ExportWidgets {
 public:
  explicit ExportWidgets(WindowWidgets& widgets) : widgets_(widgets) {}

  // The tab's whole view; File > Drill spoilboard pins… follows its readiness.
  void set_export(const ExportPanel& panel);
  // `show`: the export progress dialog (made on first use) with the label and
  // the fraction (below 0: busy); else hidden.
  void set_export_progress(bool show, std::string_view label, double fraction);

 private:
  WindowWidgets& widgets_;
};

// The Setup tab's stock list and stock form.
class StockWidgets {
 public:
  explicit StockWidgets(WindowWidgets& widgets) : widgets_(widgets) {}

  // The stock form (built on the first call, refreshed after), then the
  // sidebar widened when the form needs it.
  void set_stock_form(std::vector<FormField> fields);
  // The stock list: captions in the design's order (the default ending
  // " (default)"), the current row, the stock library's entries.
  void set_stocks(std::vector<std::string> captions, std::int32_t current_row, std::vector<std::string> library);

 private:
  WindowWidgets& widgets_;
};

// The setup wizard and the preferences window, each made on first use and
// kept, reporting to the settings handler.
class SettingsWidgets {
 public:
  SettingsWidgets(WindowWidgets& widgets, SettingsEvents& events) : widgets_(widgets), events_(events) {}

  // The wizard: a new run of its pages; one step (nothing before the first
  // run); hidden (nothing before it).
  void open_setup(std::vector<SetupPageRow> pages);
  void update_setup(const SetupStepView& step);
  void close_setup();
  // The preferences window refreshed from `view`, then shown, raised and
  // activated.
  void open_preferences(const PreferencesView& view);
  // One of its forms (0 Defaults, 1 Machine, 2 Maker profile) written anew;
  // nothing before the window is made.
  void refill_preferences_tab(std::uint8_t tab, const std::vector<FormField>& fields);

 private:
  WindowWidgets& widgets_;
  SettingsEvents& events_;
};

}  // namespace kolvo::ui::widgets
