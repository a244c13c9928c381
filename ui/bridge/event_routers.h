// One router per pane's events, each call reaching the application through
// the slot; before the application is published and once it is gone, calls
// do nothing, silently.
//
// Qt thread, under a guard that logs a failure and lets the window carry on.
// No call sends a request itself: server work is posted to a client lane.
// Keys are compared byte for byte: case and spaces count.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/bridge/ui_thread.h"
#include "ui/widgets/events.h"

namespace kolvo::ui::bridge {

// The window-level actions, by the control's key.
enum class WindowAction : std::uint8_t {
  // A new value also needs a row in `kWindowActions`, or no key leads to it, and a case in
  // `run_window_action`, whose switch has no default branch: without a case the action silently
  // does nothing.
  New,
  Open,
  Save,
  SaveAs,
  DrillSpoilboard,
  Quit,
  Preferences,
  SaveComponent,
  AddComponent,
  Documentation,
  ReportBug,
  About,
  Packs,
  AddItem,
  AddOrder,
  SheetFront,
  SheetBack,
  CamReload,
  ExportFiles,
  ExportJob,
};

// "new", "save_as", "sheet_back", ...; none for any other text.
std::optional<WindowAction> window_action(std::string_view key);

// The log target of the warning for a key that `window_action` doesn't know.
inline constexpr std::string_view kEventsLogTarget = "kolvo_qt::events";
// A prefix: the reported key is appended straight after it, hence the trailing space.
inline constexpr std::string_view kUnknownActionMessage = "the window reported an unknown action: ";

// The frame its calls run in is in event_router.h.
class EventRouter {
 public:
  // The routers share ownership of one slot. A null slot is accepted, since `frame` tests it
  // before use and then treats the call as one without an application.
  explicit EventRouter(std::shared_ptr<AppSlot> slot) : slot_(std::move(slot)) {}

 protected:
  // A template defined outside this header, so a source file that calls it must include the
  // defining header too. The body has finished when `frame` returns, which is why it may capture
  // views and references from the caller. Nothing is returned, so the caller can't tell whether
  // the body ran.
  template <class Body>
  void frame(std::string_view label, Body&& body) const;

  // The slot is held rather than the model: `frame` asks it for a fresh handle on each call and
  // drops that handle at the end, so a router doesn't keep the application alive between events.
  std::shared_ptr<AppSlot> slot_;
};

// The first base brings the slot and `frame`, the second the virtual calls that the widgets make;
// the inherited constructor takes the slot. The other routers are built the same way.
class ShellEventRouter final : public EventRouter, public widgets::ShellEvents {
 public:
  using EventRouter::EventRouter;
  void action(std::string_view key) override;
  void close_requested() override;
  // The index is unsigned here but signed in `kept_aside_remove`, so only the latter can carry a
  // negative value.
  void open_recent(std::size_t index) override;
  void kept_aside_remove(std::int32_t index) override;
};

class SheetEventRouter final : public EventRouter, public widgets::SheetEvents {
 public:
  using EventRouter::EventRouter;
  void sheet_resized(double width, double height, double pixel_ratio) override;
  void sheet_press(double x, double y) override;
  void sheet_release(double x, double y) override;
  void sheet_pan(double dx, double dy) override;
  void sheet_wheel(double x, double y, double delta) override;
  void sheet_stock(std::int32_t index) override;
  void sheet_exposed(bool exposed) override;
};

class LayoutEventRouter final : public EventRouter, public widgets::LayoutEvents {
 public:
  using EventRouter::EventRouter;
  // The view borrows the caller's text for the length of the call. Work posted to a lane must take
  // its own copy.
  void layout_action(std::string_view action) override;
  void layout_arm(std::int32_t index) override;
  void layout_snap(bool on) override;
  void layout_toggle(bool on) override;
};

class OutlineEventRouter final : public EventRouter, public widgets::OutlineEvents {
 public:
  using EventRouter::EventRouter;
  void outline_select(std::int32_t row) override;
  void outline_expand(std::int32_t row, bool expanded) override;
  void outline_scroll(std::int32_t top_row, double pixel_offset) override;
  void outline_drop(std::int32_t dragged_row, std::int32_t target_row, bool below) override;
  void outline_check(std::int32_t row, bool checked) override;
};

class CardEventRouter final : public EventRouter, public widgets::CardEvents {
 public:
  using EventRouter::EventRouter;
  void order_action(std::string_view action) override;
  void order_rename(std::string_view name) override;
  void order_placing(std::int32_t mode, double width, double length) override;
  void item_action(std::string_view action) override;
  void item_quantity(std::int32_t quantity) override;
  void item_preset(std::int32_t index) override;
  void item_fits_in(std::int32_t index) override;
  void item_stock(std::int32_t index) override;
  // Role comes first, then index. Both have the same type, so swapped arguments still compile.
  void item_stock_role(std::int32_t role, std::int32_t index) override;
  void item_param_number(std::string_view key, double value) override;
  void item_param_text(std::string_view key, std::string_view value) override;
  // The list travels as one text, unlike the number in `item_param_number`, and still has to be
  // read into values.
  void item_param_list(std::string_view key, std::string_view value) override;
};

class DecalEventRouter final : public EventRouter, public widgets::DecalEvents {
 public:
  using EventRouter::EventRouter;
  void part_add_decal() override;
  void mount_edit(std::int32_t mount, std::string_view field, double value) override;
  void decal_action(std::string_view action) override;
  void decal_choice(std::string_view key, std::int32_t index) override;
  void decal_text(std::string_view key, std::string_view value) override;
  void decal_pair(std::string_view key, double first, double second) override;
  void decal_qr(std::string_view level, std::string_view encoding) override;
};

class StockEventRouter final : public EventRouter, public widgets::StockEvents {
 public:
  using EventRouter::EventRouter;
  void stock_action(std::string_view action, std::int32_t index, std::string_view argument) override;
  // Text and number are both passed with each edit, next to the raw `kind` byte. `setup_edit` ends
  // in the same four parameters, so keep the two in step.
  void stock_edit(std::string_view key, std::uint8_t kind, std::string_view text, double number) override;
};

class ExportEventRouter final : public EventRouter, public widgets::ExportEvents {
 public:
  using EventRouter::EventRouter;
  void cam_choice(std::string_view key, std::int32_t index) override;
  void cam_flag(std::string_view key, bool on) override;
  void cam_number(std::string_view key, double value) override;
  void cam_laser(std::string_view key, std::int32_t power_percent, double speed) override;
};

class SettingsEventRouter final : public EventRouter, public widgets::SettingsEvents {
 public:
  using EventRouter::EventRouter;
  void setup_step(bool forward) override;
  void setup_finish(bool save) override;
  void setup_edit(std::int32_t page, std::string_view key, std::uint8_t kind, std::string_view text,
                  double number) override;
  // The edit comes by reference and belongs to the caller, so copy what has to outlive the call.
  void preference_edit(std::uint8_t tab, const FormEdit& edit) override;
  void pack_ticked(std::string_view id, bool on) override;
  void theme_chosen(std::int32_t index) override;
  void quorvane_export(bool on) override;
};

class PickerEventRouter final : public EventRouter, public widgets::PickerEvents {
 public:
  using EventRouter::EventRouter;
  void mesh_resized(double width, double height, double pixel_ratio) override;
  void mesh_exposed(bool exposed) override;
  void mesh_pressed(double x, double y) override;
  void mesh_dragged(double x, double y) override;
  void mesh_scrolled(double delta) override;
  void mesh_closed() override;
  void picker_selected(std::string_view key) override;
  // This call and `thumbnail_fit` return a value while `frame` returns none. A result made inside
  // a body has to leave through a captured variable, which needs a sensible value beforehand for
  // the case where the body doesn't run.
  std::vector<PickerRow> picker_rows(std::string_view search) override;
  // `bounds` is a borrowed span, valid for the length of the call.
  ThumbnailFit thumbnail_fit(double width, double height, double margin, std::span<const double> bounds) override;
};

// A router of each pane over the one slot.
widgets::WindowEvents route_window_events(const std::shared_ptr<AppSlot>& slot);

}  // namespace kolvo::ui::bridge
