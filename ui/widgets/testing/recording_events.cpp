/*
 * Turns handler calls into text lines: a pane's double formats its call with `line`, which renders
 * the arguments through the `arg` overloads, and passes the result to the shared
 * `RecordingEvents::record`. That appends to the log, then runs the test's hook and, if asked,
 * throws. Calls that return an answer record first and answer afterwards, so a throw leaves the
 * caller without one. The bug-report double bypasses `record` and writes straight to its log.
 * `recording_window_events` builds separate doubles that share ownership of one recorder, while
 * the doubles inside a recorder hold only a plain pointer back.
 */
#include "ui/widgets/testing/recording_events.h"

#include <stdexcept>
#include <utility>

#include "base/float_text.h"

namespace kolvo::ui::widgets::testing {

namespace {

// The overloads stand above `line` because a template finds overloads for built-in types such as
// double only among the declarations before it. Text must arrive as a string or string_view: a
// plain character pointer would pick the bool overload and print "true".
std::string arg(std::string_view text) { return std::string(text); }
std::string arg(double value) { return format_display(value); }
std::string arg(bool value) { return value ? "true" : "false"; }
std::string arg(std::int32_t value) { return std::to_string(value); }
// to_string widens the byte to int, so kind 2 is written as "2" and not as the character with code
// 2.
std::string arg(std::uint8_t value) { return std::to_string(value); }
std::string arg(std::size_t value) { return std::to_string(value); }
std::string arg(const FormEdit& edit) {
  // The braces keep the edit apart from the arguments around it. Key K, kind 0, an empty text and
  // number 5 give "{K, 0, , 5}": the empty text still holds its place between the commas.
  return "{" + edit.key + ", " + arg(edit.kind) + ", " + edit.text + ", " + arg(edit.number) + "}";
}
std::string arg(std::span<const double> values) {
  // Values are parted by spaces because commas part the arguments: 0, 1 and 2.5 give "[0 1 2.5]",
  // and an empty span gives "[]".
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : " ") + arg(values[i]);
  return text + "]";
}

// The comma fold runs left to right, one step per argument, and `first` is cleared after the first
// step so that ", " goes before the later ones. Mount 5, "spot" and 2 give "mount_edit(5, spot,
// 2)"; without arguments the fold does nothing and the result is "close_requested()".
template <class... Args>
std::string line(std::string_view name, const Args&... args) {
  std::string text(name);
  text += '(';
  bool first = true;
  ((text += (first ? "" : ", ") + arg(args), first = false), ...);
  return text + ')';
}

}  // namespace

// The exchange moves the lines out and leaves an empty list, so a second call straight after
// returns nothing.
std::vector<std::string> EventLog::take() { return std::exchange(lines, {}); }

RecordingEvents::RecordingEvents(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}

// The log receives a copy and the hook sees this call's own string, so the hook may call `take` or
// cause further records without invalidating what it was given. The throw comes last: by then the
// line is in the log and the hook has run.
void RecordingEvents::record(std::string line) {
  log_->lines.push_back(line);
  if (after_recording) after_recording(line);
  if (throw_after_recording) throw std::runtime_error("the handler failed on purpose");
}

// The hook runs in the destructor body, before the members are destroyed, so the log and the pane
// doubles can still be used from it. It must not throw, because an exception leaving this
// destructor ends the program.
RecordingEvents::~RecordingEvents() {
  if (on_destroyed) on_destroyed();
}

// `recorder` must not be null, as it is dereferenced at once. Each double gets the reference to
// record through and its own copy of the shared pointer. The picker's double is not among them; a
// test can take it from the recorder itself.
WindowEvents recording_window_events(std::shared_ptr<RecordingEvents> recorder) {
  RecordingEvents& to = *recorder;
  WindowEvents events;
  events.shell = std::make_unique<RecordingShellEvents>(to, recorder);
  events.sheet = std::make_unique<RecordingSheetEvents>(to, recorder);
  events.layout = std::make_unique<RecordingLayoutEvents>(to, recorder);
  events.outline = std::make_unique<RecordingOutlineEvents>(to, recorder);
  events.cards = std::make_unique<RecordingCardEvents>(to, recorder);
  events.decals = std::make_unique<RecordingDecalEvents>(to, recorder);
  events.stocks = std::make_unique<RecordingStockEvents>(to, recorder);
  events.export_pane = std::make_unique<RecordingExportEvents>(to, recorder);
  events.settings = std::make_unique<RecordingSettingsEvents>(to, recorder);
  return events;
}

// The caller keeps only the log here and has no way to set the recorder's hooks and switches. A
// test that needs them builds the recorder itself and uses the other overload.
WindowEvents recording_window_events(std::shared_ptr<EventLog> log) {
  return recording_window_events(std::make_shared<RecordingEvents>(std::move(log)));
}

void RecordingShellEvents::action(std::string_view key) { to_->record(line("action", key)); }
void RecordingShellEvents::close_requested() { to_->record(line("close_requested")); }
void RecordingShellEvents::open_recent(std::size_t index) { to_->record(line("open_recent", index)); }
void RecordingShellEvents::kept_aside_remove(std::int32_t index) { to_->record(line("kept_aside_remove", index)); }

void RecordingSheetEvents::sheet_resized(double width, double height, double pixel_ratio) {
  // Returning before `record` means that an ignored report neither lands in the log nor runs the
  // hook nor throws.
  if (to_->ignore_canvas_reports) return;
  to_->record(line("sheet_resized", width, height, pixel_ratio));
}
void RecordingSheetEvents::sheet_press(double x, double y) { to_->record(line("sheet_press", x, y)); }
void RecordingSheetEvents::sheet_release(double x, double y) { to_->record(line("sheet_release", x, y)); }
void RecordingSheetEvents::sheet_pan(double dx, double dy) { to_->record(line("sheet_pan", dx, dy)); }
void RecordingSheetEvents::sheet_wheel(double x, double y, double delta) {
  to_->record(line("sheet_wheel", x, y, delta));
}
void RecordingSheetEvents::sheet_stock(std::int32_t index) { to_->record(line("sheet_stock", index)); }
void RecordingSheetEvents::sheet_exposed(bool exposed) {
  if (!to_->ignore_canvas_reports) to_->record(line("sheet_exposed", exposed));
}

void RecordingLayoutEvents::layout_action(std::string_view action) { to_->record(line("layout_action", action)); }
void RecordingLayoutEvents::layout_arm(std::int32_t index) { to_->record(line("layout_arm", index)); }
void RecordingLayoutEvents::layout_snap(bool on) { to_->record(line("layout_snap", on)); }
void RecordingLayoutEvents::layout_toggle(bool on) { to_->record(line("layout_toggle", on)); }

void RecordingOutlineEvents::outline_select(std::int32_t row) { to_->record(line("outline_select", row)); }
void RecordingOutlineEvents::outline_expand(std::int32_t row, bool expanded) {
  to_->record(line("outline_expand", row, expanded));
}
void RecordingOutlineEvents::outline_scroll(std::int32_t top_row, double pixel_offset) {
  to_->record(line("outline_scroll", top_row, pixel_offset));
}
void RecordingOutlineEvents::outline_drop(std::int32_t dragged_row, std::int32_t target_row, bool below) {
  to_->record(line("outline_drop", dragged_row, target_row, below));
}
void RecordingOutlineEvents::outline_check(std::int32_t row, bool checked) {
  to_->record(line("outline_check", row, checked));
}

void RecordingCardEvents::order_action(std::string_view action) { to_->record(line("order_action", action)); }
void RecordingCardEvents::order_rename(std::string_view name) { to_->record(line("order_rename", name)); }
void RecordingCardEvents::order_placing(std::int32_t mode, double width, double length) {
  to_->record(line("order_placing", mode, width, length));
}
void RecordingCardEvents::item_action(std::string_view action) { to_->record(line("item_action", action)); }
void RecordingCardEvents::item_quantity(std::int32_t quantity) { to_->record(line("item_quantity", quantity)); }
void RecordingCardEvents::item_preset(std::int32_t index) { to_->record(line("item_preset", index)); }
void RecordingCardEvents::item_fits_in(std::int32_t index) { to_->record(line("item_fits_in", index)); }
void RecordingCardEvents::item_stock(std::int32_t index) { to_->record(line("item_stock", index)); }
void RecordingCardEvents::item_stock_role(std::int32_t role, std::int32_t index) {
  to_->record(line("item_stock_role", role, index));
}
void RecordingCardEvents::item_param_number(std::string_view key, double value) {
  to_->record(line("item_param_number", key, value));
}
void RecordingCardEvents::item_param_text(std::string_view key, std::string_view value) {
  // The value is written without quotes, so key K with value "a, b" gives "item_param_text(K, a,
  // b)", and a test has to expect that form.
  to_->record(line("item_param_text", key, value));
}
void RecordingCardEvents::item_param_list(std::string_view key, std::string_view value) {
  to_->record(line("item_param_list", key, value));
}

void RecordingDecalEvents::part_add_decal() { to_->record(line("part_add_decal")); }
void RecordingDecalEvents::mount_edit(std::int32_t mount, std::string_view field, double value) {
  // The value is a double for every field, so an index comes out in display form: spot 2 is
  // written "2".
  to_->record(line("mount_edit", mount, field, value));
}
void RecordingDecalEvents::decal_action(std::string_view action) { to_->record(line("decal_action", action)); }
void RecordingDecalEvents::decal_choice(std::string_view key, std::int32_t index) {
  to_->record(line("decal_choice", key, index));
}
void RecordingDecalEvents::decal_text(std::string_view key, std::string_view value) {
  to_->record(line("decal_text", key, value));
}
void RecordingDecalEvents::decal_pair(std::string_view key, double first, double second) {
  to_->record(line("decal_pair", key, first, second));
}
void RecordingDecalEvents::decal_qr(std::string_view level, std::string_view encoding) {
  to_->record(line("decal_qr", level, encoding));
}

void RecordingStockEvents::stock_action(std::string_view action, std::int32_t index, std::string_view argument) {
  to_->record(line("stock_action", action, index, argument));
}
void RecordingStockEvents::stock_edit(std::string_view key, std::uint8_t kind, std::string_view text, double number) {
  to_->record(line("stock_edit", key, kind, text, number));
}

void RecordingExportEvents::cam_choice(std::string_view key, std::int32_t index) {
  to_->record(line("cam_choice", key, index));
}
void RecordingExportEvents::cam_flag(std::string_view key, bool on) { to_->record(line("cam_flag", key, on)); }
void RecordingExportEvents::cam_number(std::string_view key, double value) {
  to_->record(line("cam_number", key, value));
}
void RecordingExportEvents::cam_laser(std::string_view key, std::int32_t power_percent, double speed) {
  to_->record(line("cam_laser", key, power_percent, speed));
}

void RecordingSettingsEvents::setup_step(bool forward) { to_->record(line("setup_step", forward)); }
void RecordingSettingsEvents::setup_finish(bool save) { to_->record(line("setup_finish", save)); }
void RecordingSettingsEvents::setup_edit(std::int32_t page, std::string_view key, std::uint8_t kind,
                                         std::string_view text, double number) {
  to_->record(line("setup_edit", page, key, kind, text, number));
}
void RecordingSettingsEvents::preference_edit(std::uint8_t tab, const FormEdit& edit) {
  to_->record(line("preference_edit", tab, edit));
}
void RecordingSettingsEvents::pack_ticked(std::string_view id, bool on) { to_->record(line("pack_ticked", id, on)); }
void RecordingSettingsEvents::theme_chosen(std::int32_t index) { to_->record(line("theme_chosen", index)); }
void RecordingSettingsEvents::quorvane_export(bool on) { to_->record(line("quorvane_export", on)); }

void RecordingPickerEvents::mesh_resized(double width, double height, double pixel_ratio) {
  if (to_->ignore_canvas_reports) return;
  to_->record(line("mesh_resized", width, height, pixel_ratio));
}
void RecordingPickerEvents::mesh_exposed(bool exposed) {
  if (!to_->ignore_canvas_reports) to_->record(line("mesh_exposed", exposed));
}
void RecordingPickerEvents::mesh_pressed(double x, double y) { to_->record(line("mesh_pressed", x, y)); }
void RecordingPickerEvents::mesh_dragged(double x, double y) { to_->record(line("mesh_dragged", x, y)); }
void RecordingPickerEvents::mesh_scrolled(double delta) { to_->record(line("mesh_scrolled", delta)); }
void RecordingPickerEvents::mesh_closed() { to_->record(line("mesh_closed")); }
void RecordingPickerEvents::picker_selected(std::string_view key) { to_->record(line("picker_selected", key)); }
std::vector<PickerRow> RecordingPickerEvents::picker_rows(std::string_view search) {
  // The search is recorded before `rows_answer` runs, so anything that function records itself
  // follows this line. When it is unset the answer is an empty list, as calling an empty
  // std::function would throw.
  to_->record(line("picker_rows", search));
  return to_->rows_answer ? to_->rows_answer(search) : std::vector<PickerRow>{};
}
ThumbnailFit RecordingPickerEvents::thumbnail_fit(double width, double height, double margin,
                                                  std::span<const double> bounds) {
  to_->record(line("thumbnail_fit", width, height, margin, bounds));
  return to_->fit_answer;
}

// These lines go to the log directly, so `after_recording` and `throw_after_recording` have no
// effect on the report dialog's handler.
void RecordingReportEvents::selected(std::string_view id) { log_->lines.push_back(line("selected", id)); }
void RecordingReportEvents::edited(std::string_view key, std::string_view value) {
  log_->lines.push_back(line("edited", key, value));
}
void RecordingReportEvents::send() { log_->lines.push_back(line("send")); }
void RecordingReportEvents::closed() { log_->lines.push_back(line("closed")); }

}  // namespace kolvo::ui::widgets::testing
