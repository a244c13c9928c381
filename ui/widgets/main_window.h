// The main window as the logic drives it: a plain object over the Qt frame,
// menus, sidebar (Setup, Items, Layout, Export), status panel and sheet. The
// frame's own operations are here, the other panes' in pane_widgets.h; each
// user action comes back as one call of its pane's handler (`WindowEvents`).
// Also the close prompt and the design file choosers. Qt thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/widgets/events.h"
#include "ui/widgets/pane_widgets.h"

namespace kolvo::ui::widgets {

class MainWindow {
 public:
  // Deletes the frame and everything under it, then the handler. Drop it
  // outside the window's callbacks (after the loop, or from a posted task):
  // a control must not be deleted inside its own signal.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void show_sized(std::int32_t width, std::int32_t height);
  void bring_to_front();
  void set_title(std::string_view title);
  // Elided to the panel, the full text as tooltip.
  void set_label_text(std::string_view status);
  // Clears the status line when its text passes `test`.
  void withdraw_label_text(const std::function<bool(const std::string&)>& test);
  // `busy` shows the progress row instead of the status line; label and bar
  // (fraction 0 to 1, in thousandths) are set either way.
  void set_progress(bool busy, std::string_view label, double fraction);
  // "1 issue" / "N issues", a menu listing them; hidden when none.
  void set_issues(std::vector<std::string> issues);
  // In the given order; disabled when empty.
  void set_recent_files(std::vector<std::string> paths);
  // The banner ("N items kept aside"; empty hides it) and its review rows,
  // whose Remove buttons report their position.
  void set_kept_aside(std::string_view banner, std::vector<std::string> names);

  // The value being typed in the focused field of any of the application's
  // windows, finished as leaving the field finishes it: empty when taken
  // (its handler called before this returns) or when none was being typed;
  // else the field's sentence, the text kept in the field.
  std::string finish_edit_in_progress();
  // A value being typed in this window's focused field, given up: the field
  // shows what the design holds. "{caption} {typed}", or empty.
  std::string drop_edit_in_progress();

  // Valid as long as the window lives.
  SheetWidgets& sheet() { return sheet_; }
  OutlineWidgets& outline() { return outline_; }
  LayoutWidgets& layout() { return layout_; }
  ExportWidgets& export_pane() { return export_; }
  StockWidgets& stocks() { return stocks_; }
  SettingsWidgets& settings() { return settings_; }

 private:
  friend std::unique_ptr<MainWindow> make_main_window(WindowEvents events);
  explicit MainWindow(WindowEvents events);

  // Declared first, destroyed last: every widget below refers to it.
  WindowEvents events_;
  std::unique_ptr<WindowWidgets> widgets_;
  SheetWidgets sheet_;
  OutlineWidgets outline_;
  LayoutWidgets layout_;
  ExportWidgets export_;
  StockWidgets stocks_;
  SettingsWidgets settings_;
};

// A missing pane handler is a wiring fault (asserted). Needs the Qt application.
std::unique_ptr<MainWindow> make_main_window(WindowEvents events);

// The close prompt: 0 save, 1 discard, 2 cancel (also Escape or closing the box).
std::uint8_t ask_save_changes();
// Empty when cancelled.
std::string open_design_dialog(std::string_view folder);
// Starts at `name` in `folder`; empty when cancelled.
std::string save_design_dialog(std::string_view folder, std::string_view name);

}  // namespace kolvo::ui::widgets
