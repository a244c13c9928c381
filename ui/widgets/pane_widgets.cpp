// The panes' widget operations: each turns the logic's plain records into
// calls on the widgets the frame built for its pane.
#include "ui/widgets/pane_widgets.h"

#include <QAction>
#include <QScrollArea>
#include <QTabWidget>
#include <utility>

#include "ui/canvas/canvas_widget_qt.h"
#include "ui/core/action_keys.h"
#include "ui/shell/text_qt.h"
#include "ui/widgets/edited_field_qt.h"
#include "ui/widgets/export_tab_qt.h"
#include "ui/widgets/layout_tab_qt.h"
#include "ui/widgets/outline_view_qt.h"
#include "ui/widgets/param_form_qt.h"
#include "ui/widgets/preferences_window_qt.h"
#include "ui/widgets/setup_dialog_qt.h"
#include "ui/widgets/sheet_view_qt.h"
#include "ui/widgets/stock_list_qt.h"
#include "ui/widgets/window_widgets_qt.h"

namespace kolvo::ui::widgets {

using shell::to_qstring;

void SheetWidgets::set_message(std::string_view message, bool ok) {
  widgets_.message_label->set_full_text(to_qstring(message));
  // An empty style sheet takes off the red and bold that an earlier failed message left, so the
  // label falls back to its inherited look.
  widgets_.message_label->setStyleSheet(ok ? QString() : QStringLiteral("color: #d32f2f; font-weight: bold;"));
}

void SheetWidgets::set_sheet_face(std::uint8_t face, bool has_back) { widgets_.sheet->set_face(face, has_back); }

void SheetWidgets::set_sheet_stocks(std::vector<std::string> names, std::int32_t current) {
  widgets_.sheet->set_stocks(names, current);
}

std::int32_t SheetWidgets::sheet_width() const { return widgets_.sheet->width(); }

std::int32_t SheetWidgets::sheet_height() const { return widgets_.sheet->height(); }

// Taken by value and moved on, so whatever the painter captured is not copied again here.
void SheetWidgets::set_sheet_painter(std::function<void(canvas::Canvas&)> painter) {
  widgets_.sheet->set_painter(std::move(painter));
}

void SheetWidgets::request_sheet_frame() { widgets_.sheet->request_frame(); }

std::string SheetWidgets::sheet_canvas_failure() const {
  return canvas::canvas_view_failure(widgets_.sheet->canvas_view());
}

void SheetWidgets::with_sheet_context(const std::function<void()>& call) {
  canvas::with_canvas_context(widgets_.sheet->canvas_view(), call);
}

void OutlineWidgets::set_outline(std::vector<OutlineTreeRow> rows, std::int32_t current_row, std::int32_t scroll_row,
                                 double scroll_offset) {
  widgets_.outline->set_rows(rows, current_row, scroll_row, scroll_offset);
}

void OutlineWidgets::set_outline_warning(std::string_view text) { widgets_.outline->set_warning(text); }

void OutlineWidgets::show_nothing_selected() { widgets_.outline->show_nothing(); }

void OutlineWidgets::show_item_card(const ItemPanel& panel, bool rebuild) {
  widgets_.outline->show_item(panel, rebuild);
}

void OutlineWidgets::show_part_card(const PartPanel& panel, bool rebuild) {
  widgets_.outline->show_part(panel, rebuild);
}

void OutlineWidgets::show_decal_card(const DecalPanel& panel, bool rebuild) {
  widgets_.outline->show_decal(panel, rebuild);
}

void OutlineWidgets::show_order_card(const OrderPanel& panel, bool rebuild) {
  widgets_.outline->show_order(panel, rebuild);
}

// One `manual` flag drives three widgets, which must agree: the tab's content, the sheet's placing
// mode and the tab itself. Hiding a tab keeps its index in the tab widget, so `layout_tab` still
// points at the right page when the tab comes back.
void LayoutWidgets::set_layout(bool manual, std::vector<std::string> parts, std::string_view status,
                               std::vector<FlatShape> staging, bool snap) {
  widgets_.layout->set_view(manual, parts, to_qstring(status), staging, snap);
  widgets_.sheet->set_manual_layout(manual);
  widgets_.sidebar->setTabVisible(widgets_.layout_tab, manual);
}

// The menu action is looked up by object name below the frame on each call. If there is none, just
// the tab is refreshed.
void ExportWidgets::set_export(const ExportPanel& panel) {
  widgets_.export_tab->set_view(panel);
  // The pin row is drilled through the CAM application: the entry follows
  // the Export tab's readiness.
  if (auto* drill = widgets_.frame->findChild<QAction*>(QString::fromLatin1(action_keys::kDrillSpoilboard)))
    drill->setEnabled(panel.cam_available);
}

void ExportWidgets::set_export_progress(bool show, std::string_view label, double fraction) {
  if (!show) {
    // A hide before the first show has no dialog to act on, and does not make one.
    if (widgets_.export_progress != nullptr) widgets_.export_progress->hide();
    return;
  }
  // The frame is the dialog's parent and so deletes it; the pointer stays set after a hide, and
  // the next export uses the same dialog again.
  if (widgets_.export_progress == nullptr) widgets_.export_progress = new ExportProgressDialog(widgets_.frame.get());
  // Label and fraction go in before `show`, or a reused dialog would come up with the last
  // export's values.
  widgets_.export_progress->set_progress(to_qstring(label), fraction);
  widgets_.export_progress->show();
}

void StockWidgets::set_stock_form(std::vector<FormField> fields) {
  // The form comes first: its first call builds the rows, and the sidebar can be fitted to them
  // only once they exist.
  widgets_.stock_form->set_fields(fields);
  widgets_.fit_sidebar();
}

void StockWidgets::set_stocks(std::vector<std::string> captions, std::int32_t current_row,
                              std::vector<std::string> library) {
  widgets_.stock_list->refresh(captions, current_row, library);
}

// Looks for the focused edit under the Setup tab's scroll area, so that area sets the limit of
// what can be given up here.
std::string StockWidgets::drop_edit_in_progress() {
  return shell::to_utf8(drop_focused_edit(widgets_.setup_scroll));
}

void SettingsWidgets::open_setup(std::vector<SetupPageRow> pages) {
  // Made once with the frame as parent. A later run gets its pages through `open_pages` on the
  // same dialog.
  if (widgets_.setup == nullptr) widgets_.setup = new SetupDialog(events_, widgets_.frame.get());
  widgets_.setup->open_pages(pages);
}

void SettingsWidgets::update_setup(const SetupStepView& step) {
  // A step can come before any wizard was opened; there is then no dialog to show it.
  if (widgets_.setup != nullptr) widgets_.setup->show_step(step);
}

void SettingsWidgets::close_setup() {
  // Hidden, not closed: closing would reject it, which the logic hears as a cancel.
  if (widgets_.setup != nullptr) widgets_.setup->hide();
}

// Without a window there is nothing to refill, and nothing is lost: `open_preferences` fills the
// window from its own view before showing it.
void SettingsWidgets::refill_preferences_tab(std::uint8_t tab, const std::vector<FormField>& fields) {
  if (widgets_.preferences != nullptr) widgets_.preferences->refill_form(tab, fields);
}

void SettingsWidgets::open_preferences(const PreferencesView& view) {
  if (widgets_.preferences == nullptr) widgets_.preferences = new PreferencesWindow(events_, widgets_.frame.get());
  PreferencesWindow* window = widgets_.preferences;
  // Refreshed while still hidden, so a reopened window does not flash the values it held when it
  // was last closed.
  window->refresh(view);
  window->show();
  // `show` does nothing for a window that is already visible, perhaps behind others: `raise` puts
  // it on top and `activateWindow` asks for the keyboard focus.
  window->raise();
  window->activateWindow();
}

}  // namespace kolvo::ui::widgets
