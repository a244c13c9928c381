// The four pane states the model owns (sheet, layout, item editor, CAM pane)
// and their common head.
//
// The model holds the only strong handle to each; they reach each other and
// the model only weakly, so dropping the model frees them all. The head is
// fixed at assembly; everything else sits behind each state's one lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/cam_machine.h"
#include "api_model/cam_settings.h"
#include "api_model/cam_tool.h"
#include "client/client.h"
#include "client/calls_catalog.h"
#include "client/design_item.h"
#include "client/design_view.h"
#include "client/forms/form_schema.h"
#include "ui/app/client_context.h"
#include "ui/app/outline.h"
#include "ui/app/window_view.h"
#include "service/scheduler.h"
#include "ui/core/decal_form.h"
#include "ui/core/sheet_levels.h"
#include "ui/core/sheet_model.h"
#include "ui/core/form_values.h"
#include "ui/core/layout_views.h"

namespace kolvo::ui {

class DesignGate;

// Marks the design unsaved and refreshes the title; a no-op once the model is gone.
using MarkDesignChanged = std::function<void()>;

template <class Self>
struct PaneHead {
  explicit PaneHead(client::Client client, std::shared_ptr<const ClientAccess> access)
      : client(std::move(client)), access(std::move(access)) {}
  client::Client client;
  std::shared_ptr<const ClientAccess> access;
  std::weak_ptr<Self> self;
  MarkDesignChanged mark_design_changed;
  mutable std::mutex lock;
};

class LayoutPane;
class EditorState;

class SheetPane : public PaneHead<SheetPane> {
 public:
  SheetPane(client::Client client, std::shared_ptr<const ClientAccess> access, std::shared_ptr<SheetPaneView> view)
      : PaneHead(std::move(client), std::move(access)), view(std::move(view)) {}
  std::shared_ptr<SheetPaneView> view;

  // Under `lock`:
  double zoom = 1.0;
  std::weak_ptr<LayoutPane> layout_hook;
  std::weak_ptr<EditorState> editor_hook;

  // `content_current` is cleared when a fetch starts for another design.
  std::optional<std::string> fetched_design_id;
  // None: the design's first stock.
  std::optional<std::string> fetched_stock_id;
  bool content_current = false;
  // mm.
  double sheet_w = 0.0;
  double sheet_l = 0.0;
  bool cut_by_laser = false;
  bool engrave_by_laser = false;
  bool tabs_enabled = false;
  // At most one fetch runs; requests meanwhile fold into one more after it.
  bool fetch_in_flight = false;
  bool fetch_again = false;
  // The same for the selected part's placements.
  bool placements_in_flight = false;
  bool placements_again = false;
  bool back_face = false;
  // A sheet landed and was passed over while an open was in flight: the
  // design shown is owed one should the open fail; any fetch that starts pays it.
  bool sheet_owed = false;

  // Starts the sheet fetch with the in-flight mark already set (set at
  // assembly; holds the model weakly).
  std::function<void()> start_fetch;

  SheetSelection selection;
  std::vector<client::PartPlacement> placements;
  // Never changed once made: a new sheet replaces it.
  std::shared_ptr<const SheetDrawing> drawing;
  // Shares the drawing's storage for the flattening lane; not a copy.
  std::shared_ptr<const std::vector<DrawnPath>> geometry;
  SheetLevelCache level_cache = new_sheet_level_cache();
  std::set<std::int32_t> pending_levels;
  // The level last handed to the window; none to rebuild it.
  std::optional<std::int32_t> shown_level;
  // Raised by every installed sheet; a flattening of an older one is dropped.
  std::uint64_t generation = 0;
  // A drawing point (x, y) shows at (pan_x + zoom·x, pan_y + zoom·y) pixels.
  double pan_x = 0.0;
  double pan_y = 0.0;
  double viewport_width = 0.0;
  double viewport_height = 0.0;
  // `view_moved`: the user panned or zoomed this design.
  bool fit_pending = false;
  bool view_moved = false;
  bool back_shown = false;
  // Set at assembly.
  std::weak_ptr<PointerHandler> pointer_target;
  std::weak_ptr<SheetClickHandler> click_target;
  // Pixels.
  SheetPoint pointer{0.0, 0.0};
  double drag_distance = 0.0;
  bool grabbed = false;
};

// Drawing mm, y down.
struct LayoutDrag {
  std::string piece_id;
  SheetPoint start{0.0, 0.0};
  SheetPoint current{0.0, 0.0};
};

// The sheet's pointer handler: places, moves and selects hand-placed pieces.
class LayoutPane : public PaneHead<LayoutPane>, public PointerHandler {
 public:
  LayoutPane(client::Client client, std::shared_ptr<const ClientAccess> access, std::shared_ptr<LayoutPaneView> view)
      : PaneHead(std::move(client), std::move(access)), view(std::move(view)) {}
  std::shared_ptr<LayoutPaneView> view;

  bool press(SheetPoint point) override;
  void drag_to(SheetPoint point) override;
  void release(SheetPoint point) override;
  void set_board_frames(const BoardFrames& frames) override;
  void set_zoom(double zoom) override;

  // Under `lock`: `stale` makes the next layout applied fetch every outline
  // again; one fetch runs at a time and requests meanwhile fold into one more.
  bool stale = false;
  bool fetch_in_flight = false;
  bool fetch_again = false;

  // mm, y down, as the sheet draws them.
  std::vector<SheetPoint> board_origins;
  double board_width = 0.0;
  double board_length = 0.0;
  std::optional<LayoutDrag> drag;
  // None before the first answer.
  std::optional<client::LayoutView> layout;
  PieceOutlineCache outline_cache = new_piece_outline_cache();
  // The palette piece armed for placing and its turn in degrees, 0..359.
  std::optional<std::string> armed_piece;
  std::int32_t armed_rotation = 0;
  std::optional<std::string> selected_piece;
  bool snap = true;
  // mm.
  double snap_tolerance = 8.0;
  // Pixels per mm as last reported; 0 before.
  double zoom = 0.0;
};

// One item's unsent edits; `params` keep the order first set (a member set
// again keeps its place).
struct PendingItemEdit {
  std::string item_id;
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  std::optional<std::int32_t> quantity;
};

// An item's stock-role map as last chosen, kept until the write of
// `generation` is answered, so a second choice builds on the first rather
// than on the design as last answered.
struct PendingStockRoles {
  std::uint64_t generation = 0;
  std::map<std::string, std::string> roles;
};

// Holds the sheet weakly; a no-op once it is gone.
using SelectOnSheet = std::function<void(SheetSelection)>;

// An item's whole mount list as last edited, until the write of `generation` is answered.
struct PendingMounts {
  std::uint64_t generation = 0;
  std::vector<client::Mount> mounts;
};

// The item editor's state, one per window. Everything below the marker
// changes under `lock` only and is copied out before any view, callback or
// request is called; the outline's key operations expect the caller to hold
// it. Takes the sheet's clicks for the decal pick.
class EditorState : public PaneHead<EditorState>, public SheetClickHandler {
 public:
  EditorState(client::Client client, std::shared_ptr<const ClientAccess> access, std::shared_ptr<DesignGate> gate,
              std::shared_ptr<OutlinePaneView> view)
      : PaneHead(std::move(client), std::move(access)), gate(std::move(gate)), view(std::move(view)) {}
  std::shared_ptr<DesignGate> gate;
  std::shared_ptr<OutlinePaneView> view;
  SelectOnSheet select_on_sheet;
  // Runs the edit queue's check 120 ms after an edit; none: at once.
  std::shared_ptr<service::Scheduler> scheduler;

  void sheet_clicked(SheetPoint point) override;
  bool waits_for_click() const override;

  // Under `lock`:
  std::optional<client::DesignView> design;
  std::vector<OutlineRow> rows;
  OutlineMemo memo;
  OutlineKey selection_key;
  // The selection the cards were last built for.
  std::optional<OutlineSelection> selection;
  std::optional<DecalEdit> decal_edit;
  // A click on the sheet places the decal being edited.
  bool decal_pick_armed = false;

  // Filled by the catalog load; maps are by product id.
  std::vector<client::ProductSummary> products;
  std::vector<client::CategoryView> categories;
  std::map<std::string, std::vector<client::FormFieldSpec>> product_forms;
  std::map<std::string, std::vector<client::SizePresetView>> size_presets;
  std::vector<client::FormFieldSpec> stock_form;
  std::vector<std::string> engraving_fonts;

  // Order numbers made in the editor that no item carries yet.
  std::vector<std::string> empty_orders;
  // One placements fetch runs at a time.
  PartPlacementMap placed_parts;
  bool placements_in_flight = false;
  bool placements_requested_again = false;
  // Items added here; each leaves with the first design answer holding it.
  std::vector<std::string> awaited_item_ids;
  // After the first design, every later one marks the held one replaced.
  bool has_had_design = false;
  bool design_replaced = false;

  // One entry per item, in the order of each item's first edit; one item
  // edit in flight at a time. The generations below only grow: a check sends
  // only when no edit came after the one that scheduled it, and a generation
  // names one write.
  std::vector<PendingItemEdit> pending_item_edits;
  bool item_edit_in_flight = false;
  std::uint64_t edit_generation = 0;
  // By item id.
  std::map<std::string, PendingStockRoles> pending_stock_roles;
  std::uint64_t stock_role_generation = 0;
  // A second Remove of a stock in here (a double click) is not sent.
  std::set<std::string> stock_removals;

  // By item id, compared byte by byte.
  std::map<std::string, PendingMounts> pending_mounts;
  std::uint64_t mount_generation = 0;
};

class ExportPaneState : public PaneHead<ExportPaneState> {
 public:
  ExportPaneState(client::Client client, std::shared_ptr<const ClientAccess> access, std::shared_ptr<DesignGate> gate,
                  std::shared_ptr<ExportPaneView> view, api_model::CamSettings settings)
      : PaneHead(std::move(client), std::move(access)),
        gate(std::move(gate)),
        view(std::move(view)),
        cam(settings),
        saved_cam(settings),
        last_sent(std::move(settings)) {}
  std::shared_ptr<DesignGate> gate;
  std::shared_ptr<ExportPaneView> view;

  // Under `lock`: `cam` is what the pane edits, `saved_cam` what the design
  // last answered; while `export_running`, progress goes to the export dialog.
  api_model::CamSettings cam;
  api_model::CamSettings saved_cam;
  // What the server is taken to hold: each write's merge patch runs from
  // these, and an edit that leaves them equal sends nothing. A refused write
  // puts back the design's, so the next patch carries again what was not taken.
  api_model::CamSettings last_sent;
  bool export_running = false;
  std::optional<std::string> design_id;
  std::vector<std::string> stock_ids;
  // The default stock's sheet.
  StockSheetSummary stock_summary;
  // Filters the tool choices.
  std::optional<std::string> material;
  bool material_known = false;
  // Matched against the view's list entry ids; a new design clears it.
  std::optional<std::uint32_t> entry_id;
  // Holds the library fetch back until the pane's reload: set once the
  // library is loaded, cleared by the reload, a switch-off and an export the
  // CAM application was not there for.
  bool library_held_back = false;

  // Under `lock`: in the CAM application's order; empty until a fetch
  // succeeded and after a failed one.
  std::vector<api_model::CamTool> tools;
  std::vector<api_model::CamMachine> machines;
  std::string status_text;
  std::vector<api_model::CamWarning> design_warnings;
  std::int32_t board_count = 0;
  std::optional<std::string> warnings_design_id;
  // One library fetch at a time; `export_off`: nothing is fetched.
  bool cam_ready = false;
  bool tools_fetch_in_flight = false;
  bool export_off = false;
  // Only the first design answer asks for the library (the poll and a reload
  // refresh it), so an absent CAM application costs an edit nothing.
  bool library_asked = false;
  // At most one readiness fetch runs; answers meanwhile fold into one more.
  bool readiness_in_flight = false;
  bool readiness_again = false;
  // Starts each readiness fetch after its pause; none: at once.
  std::shared_ptr<service::Scheduler> scheduler;
  // None: every board.
  std::optional<std::int32_t> export_panel;
  bool include_models = true;
  bool include_printed = true;
  bool include_guides = true;
};

// `client` is scoped to the stock shown.
struct SheetFetchRequest {
  client::Client client;
  std::string design_id;
  bool tabs_enabled = false;
  bool back_face = false;
  std::weak_ptr<SheetPane> sheet;
  std::shared_ptr<const service::Executor> ui_executor;
  // As the fetch began (tab points and flagged boards come with the fetch):
  // the lane builds and flattens, so the Qt thread only installs.
  SheetDrawingOptions drawing;
  std::int32_t level = 0;
};

// The pane steps the design answer's fixed order reaches, a seam the model's
// tests record. `new_app_model` fills every one, or checks that a test's set
// does; a hook emptied later is skipped.
struct PaneHooks {
  // `fetch_layout` is called with the in-flight mark set. Either, when
  // empty, settles its pane's marks at once so none stays set without a fetch.
  std::function<service::Task(SheetFetchRequest)> fetch_sheet;
  std::function<void(LayoutPane&)> fetch_layout;
  std::function<void(ExportPaneState&)> build_export_pane;
  std::function<void(ExportPaneState&)> fetch_cam_library;
  std::function<void(ExportPaneState&)> pick_default_material;
  std::function<void(ExportPaneState&)> check_cam_readiness;
  // The status text of a failed client call; empty gives "Error: {message}".
  std::function<std::string(const client::ClientError&)> send_failure_text;
  std::function<void(EditorState&)> sync_selection;
  std::function<void(EditorState&)> request_part_placements;
  std::function<void(EditorState&)> refresh_selected_card;
  std::function<void(DesignGate&)> resync_design;
};

template <class Hook, class... Args>
void call_hook(const Hook& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

std::string failure_text(const PaneHooks& hooks, const client::ClientError& error);

// In declaration order.
std::vector<std::string_view> unset_pane_hooks(const PaneHooks& hooks);

}  // namespace kolvo::ui
