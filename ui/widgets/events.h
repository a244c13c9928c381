// The handlers through which the widgets report every user action, one per
// pane plus the picker and the bug-report dialog. The logic implements them;
// the widgets only call them, so they never link the logic.
//
// Every call runs on the Qt thread, synchronously inside the signal or event
// that caused it; texts (UTF-8) and views are borrowed for the call. A widget
// keeps a plain reference to the handler its owner holds; the owner drops it
// only after every widget referring to it is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log.h"
#include "ui/core/widget_records.h"

namespace kolvo::ui::widgets {

// The window frame, its menus, the kept-aside banner and every button whose
// press is a window action.
class ShellEvents {
 public:
  virtual ~ShellEvents() = default;
  // The key is the control's object name, one of ui/core/action_keys.h.
  virtual void action(std::string_view key) = 0;
  // The frame stays open; the logic decides.
  virtual void close_requested() = 0;
  // 0 for the first in the order the paths were given.
  virtual void open_recent(std::size_t index) = 0;
  virtual void kept_aside_remove(std::int32_t index) = 0;
};

// The sheet view: its canvas and its stock chooser.
class SheetEvents {
 public:
  virtual ~SheetEvents() = default;
  virtual void sheet_resized(double width, double height, double pixel_ratio) = 0;
  virtual void sheet_press(double x, double y) = 0;
  virtual void sheet_release(double x, double y) = 0;
  virtual void sheet_pan(double dx, double dy) = 0;
  virtual void sheet_wheel(double x, double y, double delta) = 0;
  virtual void sheet_stock(std::int32_t index) = 0;
  virtual void sheet_exposed(bool exposed) = 0;
};

// The Layout tab.
class LayoutEvents {
 public:
  virtual ~LayoutEvents() = default;
  virtual void layout_action(std::string_view action) = 0;
  virtual void layout_arm(std::int32_t index) = 0;
  virtual void layout_snap(bool on) = 0;
  virtual void layout_toggle(bool on) = 0;
};

// The items outline; −1 for no row.
class OutlineEvents {
 public:
  virtual ~OutlineEvents() = default;
  virtual void outline_select(std::int32_t row) = 0;
  virtual void outline_expand(std::int32_t row, bool expanded) = 0;
  virtual void outline_scroll(std::int32_t top_row, double pixel_offset) = 0;
  virtual void outline_drop(std::int32_t dragged_row, std::int32_t target_row, bool below) = 0;
  virtual void outline_check(std::int32_t row, bool checked) = 0;
};

// The order's and the item's cards under the outline.
class CardEvents {
 public:
  virtual ~CardEvents() = default;
  virtual void order_action(std::string_view action) = 0;
  virtual void order_rename(std::string_view name) = 0;
  virtual void order_placing(std::int32_t mode, double width, double length) = 0;
  virtual void item_action(std::string_view action) = 0;
  virtual void item_quantity(std::int32_t quantity) = 0;
  virtual void item_preset(std::int32_t index) = 0;
  virtual void item_fits_in(std::int32_t index) = 0;
  virtual void item_stock(std::int32_t index) = 0;
  virtual void item_stock_role(std::int32_t role, std::int32_t index) = 0;
  virtual void item_param_number(std::string_view key, double value) = 0;
  virtual void item_param_text(std::string_view key, std::string_view value) = 0;
  virtual void item_param_list(std::string_view key, std::string_view value) = 0;
};

// The part's card (its mounts, a new decal) and the decal's card.
class DecalEvents {
 public:
  virtual ~DecalEvents() = default;
  virtual void part_add_decal() = 0;
  virtual void mount_edit(std::int32_t mount, std::string_view field, double value) = 0;
  virtual void decal_action(std::string_view action) = 0;
  virtual void decal_choice(std::string_view key, std::int32_t index) = 0;
  virtual void decal_text(std::string_view key, std::string_view value) = 0;
  virtual void decal_pair(std::string_view key, double first, double second) = 0;
  virtual void decal_qr(std::string_view level, std::string_view encoding) = 0;
};

// The Setup tab's stock list and stock form.
class StockEvents {
 public:
  virtual ~StockEvents() = default;
  virtual void stock_action(std::string_view action, std::int32_t index, std::string_view argument) = 0;
  virtual void stock_edit(std::string_view key, std::uint8_t kind, std::string_view text, double number) = 0;
};

// The Export tab's CAM controls (its buttons are window actions).
class ExportEvents {
 public:
  virtual ~ExportEvents() = default;
  virtual void cam_choice(std::string_view key, std::int32_t index) = 0;
  virtual void cam_flag(std::string_view key, bool on) = 0;
  virtual void cam_number(std::string_view key, double value) = 0;
  virtual void cam_laser(std::string_view key, std::int32_t power_percent, double speed) = 0;
};

// The setup wizard and the preferences window.
class SettingsEvents {
 public:
  virtual ~SettingsEvents() = default;
  virtual void setup_step(bool forward) = 0;
  virtual void setup_finish(bool save) = 0;
  virtual void setup_edit(std::int32_t page, std::string_view key, std::uint8_t kind, std::string_view text,
                          double number) = 0;
  // 0 Defaults, 1 Machine, 2 Maker profile.
  virtual void preference_edit(std::uint8_t tab, const FormEdit& edit) = 0;
  virtual void pack_ticked(std::string_view id, bool on) = 0;
  virtual void theme_chosen(std::int32_t index) = 0;
  virtual void quorvane_export(bool on) = 0;
};

// The add-item picker's 3-D preview and product list (a dialog of its own,
// given its handler when it opens).
class PickerEvents {
 public:
  virtual ~PickerEvents() = default;
  virtual void mesh_resized(double width, double height, double pixel_ratio) = 0;
  virtual void mesh_exposed(bool exposed) = 0;
  virtual void mesh_pressed(double x, double y) = 0;
  virtual void mesh_dragged(double x, double y) = 0;
  virtual void mesh_scrolled(double delta) = 0;
  virtual void mesh_closed() = 0;
  virtual void picker_selected(std::string_view key) = 0;
  // An empty search gives everything; in display order.
  virtual std::vector<PickerRow> picker_rows(std::string_view search) = 0;
  // `bounds` is [x, y, w, h]; computed by the logic so picker and logic agree.
  virtual ThumbnailFit thumbnail_fit(double width, double height, double margin, std::span<const double> bounds) = 0;
};

// The window holds them all and hands each widget its pane's handler.
struct WindowEvents {
  std::unique_ptr<ShellEvents> shell;
  std::unique_ptr<SheetEvents> sheet;
  std::unique_ptr<LayoutEvents> layout;
  std::unique_ptr<OutlineEvents> outline;
  std::unique_ptr<CardEvents> cards;
  std::unique_ptr<DecalEvents> decals;
  std::unique_ptr<StockEvents> stocks;
  std::unique_ptr<ExportEvents> export_pane;
  std::unique_ptr<SettingsEvents> settings;

  bool complete() const {
    return shell && sheet && layout && outline && cards && decals && stocks && export_pane && settings;
  }
};

// Owned by the dialog and dropped with it (the logic's clean-up runs in its destructor).
class ReportEvents {
 public:
  virtual ~ReportEvents() = default;
  virtual void selected(std::string_view id) = 0;
  // Keys "title", "happened", "expected", "steps", "category", "damaged",
  // "keep", "test_case", "include"; flags as "true" or "false".
  virtual void edited(std::string_view key, std::string_view value) = 0;
  virtual void send() = 0;
  virtual void closed() = 0;
};

// A handler that throws is logged and the window carries on: a failure must
// never unwind into the Qt event loop.
template <class Call>
void raise_event(Call&& call) {
  log::catch_logged("a window event handler", std::forward<Call>(call));
}

}  // namespace kolvo::ui::widgets
