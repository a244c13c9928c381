#include "ui/widgets/testing/recording_events.h"

#include <stdexcept>
#include <utility>

#include "base/float_text.h"

namespace kolvo::ui::widgets::testing {

namespace {

std::string arg(std::string_view text) { return std::string(text); }
std::string arg(double value) { return format_display(value); }
std::string arg(bool value) { return value ? "true" : "false"; }
std::string arg(std::int32_t value) { return std::to_string(value); }
std::string arg(std::uint8_t value) { return std::to_string(value); }
std::string arg(std::size_t value) { return std::to_string(value); }
std::string arg(const FormEdit& edit) {
  return "{" + edit.key + ", " + arg(edit.kind) + ", " + edit.text + ", " + arg(edit.number) + "}";
}
std::string arg(std::span<const double> values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : " ") + arg(values[i]);
  return text + "]";
}

template <class... Args>
std::string line(std::string_view name, const Args&... args) {
  std::string text(name);
  text += '(';
  bool first = true;
  ((text += (first ? "" : ", ") + arg(args), first = false), ...);
  return text + ')';
}

}  // namespace

std::vector<std::string> EventLog::take() { return std::exchange(lines, {}); }

RecordingEvents::RecordingEvents(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}

void RecordingEvents::record(std::string line) {
  log_->lines.push_back(line);
  if (after_recording) after_recording(line);
  if (throw_after_recording) throw std::runtime_error("the handler failed on purpose");
}

RecordingEvents::~RecordingEvents() {
  if (on_destroyed) on_destroyed();
}

void RecordingEvents::action(std::string_view key) { record(line("action", key)); }

void RecordingEvents::close_requested() { record(line("close_requested")); }

void RecordingEvents::open_recent(std::size_t index) { record(line("open_recent", index)); }

void RecordingEvents::kept_aside_remove(std::int32_t index) { record(line("kept_aside_remove", index)); }

void RecordingEvents::sheet_resized(double width, double height, double pixel_ratio) {
  if (ignore_canvas_reports) return;
  record(line("sheet_resized", width, height, pixel_ratio));
}

void RecordingEvents::sheet_press(double x, double y) { record(line("sheet_press", x, y)); }

void RecordingEvents::sheet_release(double x, double y) { record(line("sheet_release", x, y)); }

void RecordingEvents::sheet_pan(double dx, double dy) { record(line("sheet_pan", dx, dy)); }

void RecordingEvents::sheet_wheel(double x, double y, double delta) {
  record(line("sheet_wheel", x, y, delta));
}

void RecordingEvents::sheet_stock(std::int32_t index) { record(line("sheet_stock", index)); }

void RecordingEvents::sheet_exposed(bool exposed) {
  if (!ignore_canvas_reports) record(line("sheet_exposed", exposed));
}

void RecordingEvents::layout_action(std::string_view action) { record(line("layout_action", action)); }

void RecordingEvents::layout_arm(std::int32_t index) { record(line("layout_arm", index)); }

void RecordingEvents::layout_snap(bool on) { record(line("layout_snap", on)); }

void RecordingEvents::layout_toggle(bool on) { record(line("layout_toggle", on)); }

void RecordingEvents::outline_select(std::int32_t row) { record(line("outline_select", row)); }

void RecordingEvents::outline_expand(std::int32_t row, bool expanded) {
  record(line("outline_expand", row, expanded));
}

void RecordingEvents::outline_scroll(std::int32_t top_row, double pixel_offset) {
  record(line("outline_scroll", top_row, pixel_offset));
}

void RecordingEvents::outline_drop(std::int32_t dragged_row, std::int32_t target_row, bool below) {
  record(line("outline_drop", dragged_row, target_row, below));
}

void RecordingEvents::outline_check(std::int32_t row, bool checked) {
  record(line("outline_check", row, checked));
}

void RecordingEvents::order_action(std::string_view action) { record(line("order_action", action)); }

void RecordingEvents::order_rename(std::string_view name) { record(line("order_rename", name)); }

void RecordingEvents::order_placing(std::int32_t mode, double width, double length) {
  record(line("order_placing", mode, width, length));
}

void RecordingEvents::item_action(std::string_view action) { record(line("item_action", action)); }

void RecordingEvents::item_quantity(std::int32_t quantity) { record(line("item_quantity", quantity)); }

void RecordingEvents::item_preset(std::int32_t index) { record(line("item_preset", index)); }

void RecordingEvents::item_fits_in(std::int32_t index) { record(line("item_fits_in", index)); }

void RecordingEvents::item_stock(std::int32_t index) { record(line("item_stock", index)); }

void RecordingEvents::item_stock_role(std::int32_t role, std::int32_t index) {
  record(line("item_stock_role", role, index));
}

void RecordingEvents::item_param_number(std::string_view key, double value) {
  record(line("item_param_number", key, value));
}

void RecordingEvents::item_param_text(std::string_view key, std::string_view value) {
  record(line("item_param_text", key, value));
}

void RecordingEvents::item_param_list(std::string_view key, std::string_view value) {
  record(line("item_param_list", key, value));
}

void RecordingEvents::part_add_decal() { record(line("part_add_decal")); }

void RecordingEvents::mount_edit(std::int32_t mount, std::string_view field, double value) {
  record(line("mount_edit", mount, field, value));
}

void RecordingEvents::decal_action(std::string_view action) { record(line("decal_action", action)); }

void RecordingEvents::decal_choice(std::string_view key, std::int32_t index) {
  record(line("decal_choice", key, index));
}

void RecordingEvents::decal_text(std::string_view key, std::string_view value) {
  record(line("decal_text", key, value));
}

void RecordingEvents::decal_pair(std::string_view key, double first, double second) {
  record(line("decal_pair", key, first, second));
}

void RecordingEvents::decal_qr(std::string_view level, std::string_view encoding) {
  record(line("decal_qr", level, encoding));
}

void RecordingEvents::stock_action(std::string_view action, std::int32_t index, std::string_view argument) {
  record(line("stock_action", action, index, argument));
}

void RecordingEvents::stock_edit(std::string_view key, std::uint8_t kind, std::string_view text, double number) {
  record(line("stock_edit", key, kind, text, number));
}

void RecordingEvents::setup_step(bool forward) { record(line("setup_step", forward)); }

void RecordingEvents::setup_finish(bool save) { record(line("setup_finish", save)); }

void RecordingEvents::setup_edit(std::int32_t page, std::string_view key, std::uint8_t kind, std::string_view text,
                                 double number) {
  record(line("setup_edit", page, key, kind, text, number));
}

void RecordingEvents::preference_edit(std::uint8_t tab, const FormEdit& edit) {
  record(line("preference_edit", tab, edit));
}

void RecordingEvents::pack_ticked(std::string_view id, bool on) { record(line("pack_ticked", id, on)); }

void RecordingEvents::theme_chosen(std::int32_t index) { record(line("theme_chosen", index)); }

void RecordingEvents::quorvane_export(bool on) { record(line("quorvane_export", on)); }

void RecordingEvents::cam_choice(std::string_view key, std::int32_t index) {
  record(line("cam_choice", key, index));
}

void RecordingEvents::cam_flag(std::string_view key, bool on) { record(line("cam_flag", key, on)); }

void RecordingEvents::cam_number(std::string_view key, double value) {
  record(line("cam_number", key, value));
}

void RecordingEvents::cam_laser(std::string_view key, std::int32_t power_percent, double speed) {
  record(line("cam_laser", key, power_percent, speed));
}

void RecordingEvents::mesh_resized(double width, double height, double pixel_ratio) {
  if (ignore_canvas_reports) return;
  record(line("mesh_resized", width, height, pixel_ratio));
}

void RecordingEvents::mesh_exposed(bool exposed) {
  if (!ignore_canvas_reports) record(line("mesh_exposed", exposed));
}

void RecordingEvents::mesh_pressed(double x, double y) { record(line("mesh_pressed", x, y)); }

void RecordingEvents::mesh_dragged(double x, double y) { record(line("mesh_dragged", x, y)); }

void RecordingEvents::mesh_scrolled(double delta) { record(line("mesh_scrolled", delta)); }

void RecordingEvents::mesh_closed() { record(line("mesh_closed")); }

void RecordingEvents::picker_selected(std::string_view key) { record(line("picker_selected", key)); }

std::vector<PickerRow> RecordingEvents::picker_rows(std::string_view search) {
  record(line("picker_rows", search));
  return rows_answer ? rows_answer(search) : std::vector<PickerRow>{};
}

ThumbnailFit RecordingEvents::thumbnail_fit(double width, double height, double margin,
                                            std::span<const double> bounds) {
  record(line("thumbnail_fit", width, height, margin, bounds));
  return fit_answer;
}

void RecordingReportEvents::selected(std::string_view id) { log_->lines.push_back(line("selected", id)); }
void RecordingReportEvents::edited(std::string_view key, std::string_view value) {
  log_->lines.push_back(line("edited", key, value));
}
void RecordingReportEvents::send() { log_->lines.push_back(line("send")); }
void RecordingReportEvents::closed() { log_->lines.push_back(line("closed")); }

}  // namespace kolvo::ui::widgets::testing
