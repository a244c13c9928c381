// The main window as the logic drives it: a plain object over the Qt frame,
// its menus, the sidebar (Setup, Items, Layout, Export), the status panel and
// the sheet on the right. The logic pushes what is shown through the
// operations below; every user action comes back as one call of its pane's
// handler (`WindowEvents`).
// Also the window's own dialogs: the close prompt and the design file
// choosers. Qt thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

class MainWindow {
 public:
  // Deletes the frame with every widget and dialog under it, then the
  // handler. Drop it outside the window's own callbacks (after the event
  // loop, or from a posted UI task), as a control must not be deleted
  // inside its own signal.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void show_sized(std::int32_t width, std::int32_t height);
  void bring_to_front();
  void set_title(std::string_view title);
  // The status line, elided to the panel with its full text as tooltip.
  void set_label_text(std::string_view status);
  // Clears the status line when its text passes `test`.
  void withdraw_label_text(const std::function<bool(const std::string&)>& test);
  // `busy` shows the progress row in place of the status line; the label and
  // the bar (fraction 0 to 1, in thousandths) are set either way.
  void set_progress(bool busy, std::string_view label, double fraction);
  // The message line; `ok` false shows it bold in red.
  void set_message(std::string_view message, bool ok);
  // The issues button: "1 issue" / "N issues", a menu listing them, hidden when none.
  void set_issues(std::vector<std::string> issues);
  // The Open Recent submenu in the given order; disabled when empty.
  void set_recent_files(std::vector<std::string> paths);
  // The Setup tab's stock form (built on the first call, refreshed after),
  // then the sidebar widened when the form needs it.
  void set_stock_form(std::vector<FormField> fields);
  // The Setup tab's stock list: captions in the design's order (the default
  // ending " (default)"), the current row, the stock library's entries.
  void set_stocks(std::vector<std::string> captions, std::int32_t current_row, std::vector<std::string> library);

  // The Items tab's outline: its rows (a row of depth d is a child of the
  // nearest row before it of depth d - 1), the current row and the row at the
  // top with the pixels of it scrolled out of sight (-1: none).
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

  // The setup wizard, made on first use and kept: a new run of its pages;
  // one step (nothing before the first run); hidden (nothing before it).
  void open_setup(std::vector<SetupPageRow> pages);
  void update_setup(const SetupStepView& step);
  void close_setup();
  // The preferences window, made on first use and kept: refreshed from
  // `view`, then shown, raised and activated.
  void open_preferences(const PreferencesView& view);
  // One of its forms (0 Defaults, 1 Machine, 2 Maker profile) written anew;
  // nothing before the window is made.
  void refill_preferences_tab(std::uint8_t tab, const std::vector<FormField>& fields);

  // The Items tab's banner ("N items kept aside"; empty hides it) and the
  // rows of its review, whose Remove buttons report their position.
  void set_kept_aside(std::string_view banner, std::vector<std::string> names);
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
  // The Layout tab's view; the tab is in the sidebar exactly while `manual`.
  void set_layout(bool manual, std::vector<std::string> parts, std::string_view status,
                  std::vector<FlatShape> staging, bool snap);
  void set_export(const ExportPanel& panel);
  // `show`: the export progress dialog (made on first use) with the label and
  // the fraction (below 0: busy); else hidden.
  void set_export_progress(bool show, std::string_view label, double fraction);

  // The Qt side, defined with the widgets.
  struct Widgets;

 private:
  friend std::unique_ptr<MainWindow> make_main_window(WindowEvents events);
  explicit MainWindow(WindowEvents events);

  // Declared first, destroyed last: every widget below refers to it.
  WindowEvents events_;
  std::unique_ptr<Widgets> widgets_;
};

// Builds the main window, which takes the handlers, one for every pane (a
// missing one is a wiring fault: asserted). Needs the Qt application.
std::unique_ptr<MainWindow> make_main_window(WindowEvents events);

// The close prompt: 0 save, 1 discard, 2 cancel (also Escape or closing the box).
std::uint8_t ask_save_changes();
// The design file to open, or empty when cancelled.
std::string open_design_dialog(std::string_view folder);
// The path to save the design to (`name` in `folder` to start), or empty when cancelled.
std::string save_design_dialog(std::string_view folder, std::string_view name);

}  // namespace kolvo::ui::widgets
