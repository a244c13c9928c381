// The four pane states the model owns (sheet, layout, item editor, CAM
// pane) and the selection records of the items outline. This file fixes
// their common head and how they are wired; the panes' own data joins each
// record's locked part with the logic that uses it.
//
// Ownership: the model holds the only strong handle to each pane state.
// Pane states reach each other and the model only through weak handles (the
// sheet's two hooks, `mark_design_changed`), so dropping the model frees
// them all. The head is set at assembly and not changed afterwards; what
// changes sits behind each state's one lock.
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

// Marks the design as having unsaved changes and refreshes the title; holds
// only a weak model handle, so it does nothing once the model is gone.
using MarkDesignChanged = std::function<void()>;

// What every pane state holds: the server client, the context, its weak self
// and the unsaved-mark callback (set at assembly), and the lock over its data.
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
  // The panes told of the sheet's changes (boards, zoom) and clicks.
  std::weak_ptr<LayoutPane> layout_hook;
  std::weak_ptr<EditorState> editor_hook;

  // The design the last fetch was started for, and whether what the sheet
  // shows still belongs to it (cleared when a fetch starts for another one).
  std::optional<std::string> fetched_design_id;
  // The stock whose boards it fetched last (none: the design's first).
  std::optional<std::string> fetched_stock_id;
  bool content_current = false;
  // The board of the stock shown (mm) and the design's machines and tabs.
  double sheet_w = 0.0;
  double sheet_l = 0.0;
  bool cut_by_laser = false;
  bool engrave_by_laser = false;
  bool tabs_enabled = false;
  // At most one fetch runs; requests meanwhile fold into one more after it.
  bool fetch_in_flight = false;
  bool fetch_again = false;
  // The same for the placements of the selected part.
  bool placements_in_flight = false;
  bool placements_again = false;
  // Set by the sheet logic: the fetch also brings the back drawing.
  bool back_face = false;
  // A sheet landed while an open of this window was in flight and was passed
  // over: the design shown is owed one should the open fail. Any fetch that
  // starts pays it.
  bool sheet_owed = false;

  // Starts the sheet fetch through the model's hook, the in-flight mark
  // already set (set at assembly; holds the model weakly).
  std::function<void()> start_fetch;

  // Under `lock`: the sheet held and what it is drawn with.
  // The editor's highlight (no item: none) and the placements of its part.
  SheetSelection selection;
  std::vector<client::PartPlacement> placements;
  // Held whole and never changed once made: a new sheet replaces it.
  std::shared_ptr<const SheetDrawing> drawing;
  // The drawing's paths for the flattening lane: shares the drawing, which
  // a sheet just fetched is not copied for.
  std::shared_ptr<const std::vector<DrawnPath>> geometry;
  SheetLevelCache level_cache = new_sheet_level_cache();
  std::set<std::int32_t> pending_levels;
  // The level of the model last handed to the window; none to rebuild it.
  std::optional<std::int32_t> shown_level;
  // Raised by every installed sheet; a flattening of an older one is dropped.
  std::uint64_t generation = 0;
  // A drawing point (x, y) shows at (pan_x + zoom·x, pan_y + zoom·y) pixels.
  double pan_x = 0.0;
  double pan_y = 0.0;
  double viewport_width = 0.0;
  double viewport_height = 0.0;
  // A new drawing waits to be fitted; the user panned or zoomed this design.
  bool fit_pending = false;
  bool view_moved = false;
  // The held drawing is the back face.
  bool back_shown = false;
  // Where pointer input and clicks go (set at assembly).
  std::weak_ptr<PointerHandler> pointer_target;
  std::weak_ptr<SheetClickHandler> click_target;
  // The sheet's pointer handlers' own record of a press and drag (pixels).
  SheetPoint pointer{0.0, 0.0};
  double drag_distance = 0.0;
  bool grabbed = false;
};

// A placed piece being dragged: where the press was and where the pointer
// is now (drawing mm, y down).
struct LayoutDrag {
  std::string piece_id;
  SheetPoint start{0.0, 0.0};
  SheetPoint current{0.0, 0.0};
};

// The sheet's pointer handler: presses, drags and releases on the sheet
// place, move and select the hand-placed pieces (panes/layout_pane.cpp).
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

  // Under `lock`: the layout shown is older than the design (the next
  // layout applied fetches every outline again); one fetch runs at a time
  // and requests meanwhile fold into one more after it.
  bool stale = false;
  bool fetch_in_flight = false;
  bool fetch_again = false;

  // Under `lock`: where the boards are drawn (mm, y down), from the sheet.
  std::vector<SheetPoint> board_origins;
  double board_width = 0.0;
  double board_length = 0.0;
  std::optional<LayoutDrag> drag;
  // The layout of the shown stock, none before the first answer, and the
  // cut outlines fetched for its pieces.
  std::optional<client::LayoutView> layout;
  PieceOutlineCache outline_cache = new_piece_outline_cache();
  // The palette piece armed for placing, its turn (0..359), and the placed
  // piece selected.
  std::optional<std::string> armed_piece;
  std::int32_t armed_rotation = 0;
  std::optional<std::string> selected_piece;
  // Snapping to neighbours and edges, and how near it pulls (mm).
  bool snap = true;
  double snap_tolerance = 8.0;
  // The sheet's pixels per mm as last reported; 0 before.
  double zoom = 0.0;
};

// One item's edits waiting to be sent: the changed parameters in the order
// first set (a member set again keeps its place), and the quantity entered.
struct PendingItemEdit {
  std::string item_id;
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  std::optional<std::int32_t> quantity;
};

// An item's stock-role map as last chosen, kept until the write that carries
// it is answered, so that a second choice made before then builds on the
// first instead of on the design as last answered. The generation names the
// write; only that write's answer lets the entry go.
struct PendingStockRoles {
  std::uint64_t generation = 0;
  std::map<std::string, std::string> roles;
};

// The editor's sheet-selection callback (the sheet pane's highlight); holds
// the sheet only weakly and does nothing once it is gone.
using SelectOnSheet = std::function<void(SheetSelection)>;

// An item's whole mount list as last edited here, waiting for the answer of
// the write whose generation it carries.
struct PendingMounts {
  std::uint64_t generation = 0;
  std::vector<client::Mount> mounts;
};

// The item editor's state: one per window, created at assembly, living as
// long as the model. Besides the head it holds the design gate, the outline's
// view and the sheet-selection hook (set at assembly). Everything below the
// marker changes, under `lock` only, and is copied out before any view,
// callback or request is called. The outline's key operations take no lock:
// their callers hold it. It takes the sheet's clicks for the decal pick
// (edits/pick_point.cpp).
class EditorState : public PaneHead<EditorState>, public SheetClickHandler {
 public:
  EditorState(client::Client client, std::shared_ptr<const ClientAccess> access, std::shared_ptr<DesignGate> gate,
              std::shared_ptr<OutlinePaneView> view)
      : PaneHead(std::move(client), std::move(access)), gate(std::move(gate)), view(std::move(view)) {}
  std::shared_ptr<DesignGate> gate;
  std::shared_ptr<OutlinePaneView> view;
  SelectOnSheet select_on_sheet;
  // Runs the edit queue's check 120 ms after an edit; none: the check runs
  // at once after each edit.
  std::shared_ptr<service::Scheduler> scheduler;

  void sheet_clicked(SheetPoint point) override;
  bool waits_for_click() const override;

  // Under `lock`:
  // The last design answer the editor was given; none before the first.
  std::optional<client::DesignView> design;
  // The outline as last shown, with its view state for the held design.
  std::vector<OutlineRow> rows;
  OutlineMemo memo;
  OutlineKey selection_key;
  // The selection the cards were last built for.
  std::optional<OutlineSelection> selection;
  // The form of the decal being edited, with its part's name and size.
  std::optional<DecalEdit> decal_edit;
  // Set while a click on the sheet is to place the decal being edited.
  bool decal_pick_armed = false;

  // The catalog, filled by the catalog load: products and shelves, each
  // product's parameter form and size presets by product id, the stock
  // settings form; the engraving fonts the server offers.
  std::vector<client::ProductSummary> products;
  std::vector<client::CategoryView> categories;
  std::map<std::string, std::vector<client::FormFieldSpec>> product_forms;
  std::map<std::string, std::vector<client::SizePresetView>> size_presets;
  std::vector<client::FormFieldSpec> stock_form;
  std::vector<std::string> engraving_fonts;

  // Order numbers made in the editor that no item carries yet.
  std::vector<std::string> empty_orders;
  // The parts of each item as the last placements answer listed them, and
  // the gate that keeps one placements fetch running at a time.
  PartPlacementMap placed_parts;
  bool placements_in_flight = false;
  bool placements_requested_again = false;
  // Items the editor waits to see in a design answer (an add it sent); each
  // id leaves the list with the first answer that holds it.
  std::vector<std::string> awaited_item_ids;
  // Set by the first design the editor is given; then every later design
  // marks the held one as replaced.
  bool has_had_design = false;
  bool design_replaced = false;

  // The item edits not yet sent, one entry per item in the order of each
  // item's first edit; whether an item edit is on its way (one at a time);
  // the count of queued edits, which only grows (a check sends only when no
  // edit came after the one that scheduled it).
  std::vector<PendingItemEdit> pending_item_edits;
  bool item_edit_in_flight = false;
  std::uint64_t edit_generation = 0;
  // The stock-role maps on their way to the server, by item id, and the
  // count of role writes, which only grows.
  std::map<std::string, PendingStockRoles> pending_stock_roles;
  std::uint64_t stock_role_generation = 0;
  // The stocks whose removal is on its way, by id: a second Remove of one
  // (a double click) is not sent.
  std::set<std::string> stock_removals;

  // Each item's mounts as edited here until the write of that generation is
  // answered (item id, compared byte by byte), and the count of mount
  // replacements, which only grows, so a generation names one write.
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

  // Under `lock`: the settings the pane edits and those the design last
  // answered, and whether a job export is running (its progress then goes to
  // the export progress dialog).
  api_model::CamSettings cam;
  api_model::CamSettings saved_cam;
  // What the server is taken to hold: each write's merge patch runs from
  // these to the new settings, and an edit that leaves them equal sends
  // nothing. A design answer sets them; a refused write puts back the
  // design's, so the next patch carries again what the server never took.
  api_model::CamSettings last_sent;
  bool export_running = false;
  // The design the pane was built for, its stocks in order, and its default
  // stock's sheet.
  std::optional<std::string> design_id;
  std::vector<std::string> stock_ids;
  StockSheetSummary stock_summary;
  // The material the tool choices are filtered by, and whether it is known.
  std::optional<std::string> material;
  bool material_known = false;
  // The pane's view matches this against one of its lists' entry ids; a new
  // design clears it.
  std::optional<std::uint32_t> entry_id;
  // Holds back the library fetch until the pane's reload: set once the
  // tool library is loaded, cleared by the reload, a switch-off and an
  // export the CAM application was not there for.
  bool library_held_back = false;

  // Under `lock`: the CAM application's tool presets and machines in its
  // order (empty until a fetch succeeded and after a failed one), the pane's
  // notice, and the design's advisory warnings and board total.
  std::vector<api_model::CamTool> tools;
  std::vector<api_model::CamMachine> machines;
  std::string status_text;
  std::vector<api_model::CamWarning> design_warnings;
  std::int32_t board_count = 0;
  // The design the warnings and board total were last asked for.
  std::optional<std::string> warnings_design_id;
  // The last library fetch was answered; one fetch runs at a time; the
  // export to the CAM application is switched off (nothing is fetched).
  bool cam_ready = false;
  bool tools_fetch_in_flight = false;
  bool export_off = false;
  // The first design answer asked for the library; later answers do not
  // (the poll and a reload refresh it), so an absent CAM application costs
  // an edit nothing.
  bool library_asked = false;
  // At most one readiness fetch runs; answers meanwhile fold into one more.
  bool readiness_in_flight = false;
  bool readiness_again = false;
  // Starts each readiness fetch after its pause; none: at once.
  std::shared_ptr<service::Scheduler> scheduler;
  // The job export's options: the one board (none: every board) and what
  // besides the boards is written.
  std::optional<std::int32_t> export_panel;
  bool include_models = true;
  bool include_printed = true;
  bool include_guides = true;
};

// One sheet fetch as `start_sheet_fetch` hands it on: a client scoped to the
// stock shown, the design, what to fetch besides the sheet, and where the
// answer goes.
struct SheetFetchRequest {
  client::Client client;
  std::string design_id;
  bool tabs_enabled = false;
  bool back_face = false;
  std::weak_ptr<SheetPane> sheet;
  std::shared_ptr<const service::Executor> ui_executor;
  // The pane's drawing settings (no tab points, no flagged boards: the
  // fetch brings those) and zoom level as the fetch began: the lane builds
  // the drawing and flattens that level, so the Qt thread only installs them.
  SheetDrawingOptions drawing;
  std::int32_t level = 0;
};

// The steps of the panes that the design answer's fixed order reaches, held
// as a seam so the model's tests record them (testing/recording_pane_hooks).
// `new_app_model` fills every one, or checks that the set a test gives does;
// a hook emptied later is skipped (the call helpers below).
struct PaneHooks {
  // The sheet fetch's lane task (posted to the sheet lane); the layout
  // fetch's start, called with the layout's in-flight mark set. Either, when
  // empty, settles its pane's marks at once so none stays set without a fetch.
  std::function<service::Task(SheetFetchRequest)> fetch_sheet;
  std::function<void(LayoutPane&)> fetch_layout;
  std::function<void(ExportPaneState&)> build_export_pane;
  std::function<void(ExportPaneState&)> fetch_cam_library;
  std::function<void(ExportPaneState&)> pick_default_material;
  // Posts the readiness fetch for the pane's design and stocks.
  std::function<void(ExportPaneState&)> check_cam_readiness;
  // The status text of a failed client call; empty gives "Error: {message}".
  std::function<std::string(const client::ClientError&)> send_failure_text;
  std::function<void(EditorState&)> sync_selection;
  std::function<void(EditorState&)> request_part_placements;
  std::function<void(EditorState&)> refresh_selected_card;
  std::function<void(DesignGate&)> resync_design;
};

// Calls the hook when it is set; does nothing otherwise.
template <class Hook, class... Args>
void call_hook(const Hook& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

std::string failure_text(const PaneHooks& hooks, const client::ClientError& error);

// The names of the hooks left empty, in declaration order; none when all are set.
std::vector<std::string_view> unset_pane_hooks(const PaneHooks& hooks);

}  // namespace kolvo::ui
