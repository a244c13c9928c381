/*
 * Carries the application's records to the widgets: a presenter turns its arguments into rows,
 * form fields or 32-bit indices and hands them over in one `on_window` call. That call runs before
 * the presenter returns, so its lambda may capture locals by reference. The result of
 * `with_window` is dropped, so a caller cannot tell a skipped update from a shown one. Drawing,
 * transform and pieces of the sheet bypass the window for the sheet's own state, while the theme
 * and the window grab go to the shell after a thread check of their own.
 */
#include "ui/bridge/window.h"

#include <limits>
#include <utility>
#include <variant>

#include "base/unicode.h"
#include "ui/app/edits/outline_model.h"
#include "ui/bridge/dialogs.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/bridge/ui_thread.h"
#include "ui/core/ui_tasks.h"
#include "ui/shell/application.h"
#include "ui/widgets/main_window.h"

namespace kolvo::ui::bridge {

namespace {

// Borrows the window for one call; skipped without one.
void on_window(const std::function<void(widgets::MainWindow&)>& call) { ui_thread_state().with_window(call); }

}  // namespace

// Wraps each item in an outline selection so that its name comes from the same function as the
// tree's label. Items without warnings are passed over before a name is built; one named "A" with
// warnings "x" and "y" gives "A: x" and "A: y". Repeated warnings are kept.
std::vector<std::string> warning_lines(const std::vector<client::DesignItemView>& items) {
  std::vector<std::string> lines;
  for (const client::DesignItemView& item : items) {
    if (item.warnings.empty()) continue;
    const std::string name = outline_row_text(OutlineSelection{OutlineSelection::Item{item}});
    for (const std::string& warning : item.warnings) lines.push_back(name + ": " + warning);
  }
  return lines;
}

// Gives exactly one tree row per input row, in the same order. `set_outline` relies on this, as
// its selected and scroll positions are indices into the input rows.
std::vector<OutlineTreeRow> outline_tree_rows(const std::vector<OutlineRow>& rows) {
  std::vector<OutlineTreeRow> tree;
  tree.reserve(rows.size());
  for (const OutlineRow& row : rows) {
    OutlineTreeRow shown;
    shown.label = outline_row_text(row.selection);
    if (row.label) shown.label += "  \u00b7 " + *row.label;
    shown.depth = row.depth;
    shown.expanded = row.expanded;
    // The kind is the position of the held alternative in the row's variant, so reordering those
    // alternatives changes the numbers the widget receives.
    shown.kind = static_cast<std::uint8_t>(row.selection.row.index());
    // Only item rows can be in the job; for other kinds `get_if` gives null and the flag is false.
    const auto* item = std::get_if<OutlineSelection::Item>(&row.selection.row);
    shown.in_job = item ? item->item.enabled : false;
    tree.push_back(std::move(shown));
  }
  return tree;
}

// The comparison is made in `size_t`, before narrowing, so a large index cannot wrap to a negative
// one: 2147483647 passes, 2147483648 gives the fallback.
std::int32_t widget_index(std::size_t index, std::int32_t fallback) {
  if (index > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return fallback;
  return static_cast<std::int32_t>(index);
}

// The sheet rows go to the sheet window's own state, never through the
// window slot: a burst of them costs one paint.
void SheetPresenter::set_sheet_drawing(SheetModel model) { show_sheet_model(std::move(model)); }
void SheetPresenter::set_sheet_transform(const SheetTransform& transform) { show_sheet_transform(transform); }
void LayoutPresenter::set_sheet_pieces(std::vector<PlacedOverlay> pieces) { show_sheet_pieces(std::move(pieces)); }

// The preview is built before the window is borrowed and then moved into the widget. Moving out of
// the captured vector is fine because the lambda runs at most once.
void LayoutPresenter::set_layout_tab(const LayoutPanelModel& panel) {
  std::vector<FlatShape> preview;
  preview.reserve(panel.preview.size());
  // Only the polyline differs between preview shapes; the other members get the same fixed values
  // each time.
  for (const PathPolyline& line : panel.preview) preview.push_back(FlatShape{line, {0}, 0, false});
  on_window([&](widgets::MainWindow& window) {
    window.layout().set_layout(panel.manual, panel.palette_labels, panel.status, std::move(preview), panel.snap);
  });
}

void SheetPresenter::set_sheet_summary(const std::string& text, bool ok) {
  on_window([&](widgets::MainWindow& window) { window.sheet().set_message(text, ok); });
}

void SheetPresenter::set_sheet_face(std::uint8_t face, bool back_available) {
  on_window([&](widgets::MainWindow& window) { window.sheet().set_sheet_face(face, back_available); });
}

void OutlinePresenter::set_outline(const std::vector<OutlineRow>& rows, std::optional<std::size_t> selected,
                                   std::size_t scroll_row, double scroll_offset) {
  on_window([&](widgets::MainWindow& window) {
    // -1 stands for no selection, and a selected index too large for the widget becomes -1 as
    // well. The scroll row falls back to 0, the top, instead.
    window.outline().set_outline(outline_tree_rows(rows), selected ? widget_index(*selected, -1) : -1,
                                 widget_index(scroll_row, 0), scroll_offset);
  });
}

void OutlinePresenter::set_outline_error(const std::optional<std::string>& text) {
  on_window([&](widgets::MainWindow& window) { window.outline().set_outline_warning(text.value_or("")); });
}

void ExportPresenter::show_export_progress(const std::optional<ExportProgress>& progress) {
  on_window([&](widgets::MainWindow& window) {
    if (!progress) {
      window.export_pane().set_export_progress(false, "", 0.0);
      return;
    }
    // A missing fraction is sent as -1.0, which keeps progress of unknown length apart from a real
    // 0.0.
    window.export_pane().set_export_progress(true, progress->text, progress->fraction.value_or(-1.0));
  });
}

void ExportPresenter::show_export_pane(const ExportPaneModel& view) {
  const ExportPanel panel = export_panel_of(view);
  on_window([&](widgets::MainWindow& window) { window.export_pane().set_export(panel); });
}

void ShellPresenter::set_title(const std::string& title) {
  on_window([&](widgets::MainWindow& window) { window.set_title(title); });
}

void ShellPresenter::set_recent_files(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> shown;
  shown.reserve(paths.size());
  // A path's bytes need not be valid UTF-8, so the text is for display and may not lead back to
  // the file. The order of the paths is kept, so a position still identifies one.
  for (const std::filesystem::path& path : paths) shown.push_back(unicode::lossy_utf8(path.string()));
  on_window([&](widgets::MainWindow& window) { window.set_recent_files(std::move(shown)); });
}

void ShellPresenter::set_warnings(const std::vector<client::DesignItemView>& items) {
  // The lines are built inside the borrow, so without a window that work is not done.
  on_window([&](widgets::MainWindow& window) { window.set_issues(warning_lines(items)); });
}

void StockPresenter::set_stock_form(const std::vector<client::FormFieldSpec>& rows,
                                    const nlohmann::ordered_json& values) {
  on_window([&](widgets::MainWindow& window) { window.stocks().set_stock_form(build_form_fields(rows, values)); });
}

void StockPresenter::set_stock_list(const std::vector<std::string>& names, std::size_t selected,
                                    const std::vector<std::string>& library_names) {
  on_window([&](widgets::MainWindow& window) {
    // An index that does not fit selects the first stock, not none.
    window.stocks().set_stocks(names, widget_index(selected, 0), library_names);
  });
}

void SheetPresenter::set_sheet_stocks(const std::vector<std::string>& names, std::size_t current) {
  on_window([&](widgets::MainWindow& window) { window.sheet().set_sheet_stocks(names, widget_index(current, 0)); });
}

void ShellPresenter::set_progress(const std::optional<ProgressLine>& progress) {
  on_window([&](widgets::MainWindow& window) {
    if (!progress) {
      window.set_progress(false, "", 0.0);
      return;
    }
    window.set_progress(true, progress->text, progress->fraction);
  });
}

void ShellPresenter::set_kept_aside(const std::optional<std::string>& summary,
                                    const std::vector<std::string>& lines) {
  // An absent summary and an empty one look the same to the window.
  on_window([&](widgets::MainWindow& window) { window.set_kept_aside(summary.value_or(""), lines); });
}

// Quitting is queued, not done here: a presenter may be called from within a window operation, and
// `take_window` hands out nothing while the window is borrowed. The queued task runs once that
// operation has returned.
void ShellPresenter::request_quit() { post_quit(); }

void SettingsPresenter::open_setup_wizard(const std::vector<SetupPageForm>& pages) {
  std::vector<SetupPageRow> rows;
  rows.reserve(pages.size());
  // Rows keep the order of the pages, each form being built from its own page's fields and values.
  for (const SetupPageForm& page : pages) rows.push_back(SetupPageRow{page.title, build_form_fields(page.fields, page.values)});
  on_window([&](widgets::MainWindow& window) { window.settings().open_setup(std::move(rows)); });
}

void SettingsPresenter::show_setup_page(const SetupStepView& step) {
  on_window([&](widgets::MainWindow& window) { window.settings().update_setup(step); });
}

void SettingsPresenter::hide_setup_wizard() {
  on_window([](widgets::MainWindow& window) { window.settings().close_setup(); });
}

void SettingsPresenter::refill_preferences_tab(std::uint8_t tab, const std::vector<client::FormFieldSpec>& rows,
                                               const nlohmann::ordered_json& values) {
  on_window([&](widgets::MainWindow& window) {
    window.settings().refill_preferences_tab(tab, build_form_fields(rows, values));
  });
}

// Fills the whole view before borrowing the window, pairing each of the three forms with its own
// values. The theme is converted to the chooser's index, so `view.theme` need not equal
// `content.theme`.
void SettingsPresenter::show_preferences(const PreferencesContent& content) {
  PreferencesView view;
  view.defaults = build_form_fields(content.setup.form, content.setup.values);
  view.machine = build_form_fields(content.machine.form, content.machine.values);
  view.maker = build_form_fields(content.maker_profile.form, content.maker_profile.values);
  view.packs = content.packs;
  view.theme = theme_chooser_index(content.theme);
  view.quorvane_export = content.quorvane_export;
  on_window([&](widgets::MainWindow& window) { window.settings().open_preferences(view); });
}

void SettingsPresenter::apply_theme(std::uint8_t theme) {
  // No window is borrowed here, so nothing else would stop a call from another thread. It also
  // means the theme can be applied before a window exists or while a window operation is running.
  if (!ui_thread_state().on_bound_thread()) return;
  shell::set_color_scheme(theme);
}

std::optional<std::vector<std::uint8_t>> ShellPresenter::grab_main_window() {
  if (!ui_thread_state().on_bound_thread()) return std::nullopt;
  std::vector<std::uint8_t> png = shell::grab_window_png("main_window");
  // An empty image means the grab failed, so a caller that gets a value has at least some bytes.
  if (png.empty()) return std::nullopt;
  return png;
}

namespace {

// Turns the widgets' convention, empty text for nothing to report, into the optional the pane
// views return.
std::optional<std::string> said(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

// The sentence stays empty when the window call is skipped, so no result means either that the
// window had nothing to say or that it was not reached. Do not take it as proof that an edit was
// finished.
std::optional<std::string> ShellPresenter::finish_edit_in_progress() {
  std::string sentence;
  on_window([&](widgets::MainWindow& window) { sentence = window.finish_edit_in_progress(); });
  return said(std::move(sentence));
}

std::optional<std::string> ShellPresenter::drop_edit_in_progress() {
  std::string dropped;
  on_window([&](widgets::MainWindow& window) { dropped = window.drop_edit_in_progress(); });
  return said(std::move(dropped));
}

// Asks the stock pane alone, whereas the shell's operation of the same name asks the whole window.
std::optional<std::string> StockPresenter::drop_edit_in_progress() {
  std::string dropped;
  on_window([&](widgets::MainWindow& window) { dropped = window.stocks().drop_edit_in_progress(); });
  return said(std::move(dropped));
}

// Can be called before a window is installed, since presenters look it up anew at each operation.
// They keep no state, so a second set made by another call behaves the same as the first.
WindowViews main_window_views() {
  WindowViews views;
  views.shell = std::make_shared<ShellPresenter>();
  views.sheet = std::make_shared<SheetPresenter>();
  views.outline = std::make_shared<OutlinePresenter>();
  views.layout = std::make_shared<LayoutPresenter>();
  views.export_pane = std::make_shared<ExportPresenter>();
  views.stocks = std::make_shared<StockPresenter>();
  views.settings = std::make_shared<SettingsPresenter>();
  return views;
}

}  // namespace kolvo::ui::bridge
