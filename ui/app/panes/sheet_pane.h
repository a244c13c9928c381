// The sheet pane's logic: fetching a design's sheet (sizing, the SVG of the
// face shown, the holding-tab points) on the sheet lane, installing it on
// the Qt thread as a strip of boards, drawing it from the flattening of the
// zoom's detail level (missing levels are prepared on the flattening lane),
// the orientation arrows of a selected part, and the viewport and face.
//
// Everything but the lane steps runs on the Qt thread. The pane's lock is
// held only to copy or swap its fields; the window, the status line, the
// pointer handler and the lanes are called after it is released. Lane tasks
// carry copies and a weak handle; a result for a pane that is gone is
// dropped, and so is a flattening for a sheet that was replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api_model/events.h"
#include "base/result.h"
#include "client/calls_sheet.h"
#include "client/client.h"
#include "service/scheduler.h"
#include "ui/app/pane_states.h"
#include "ui/core/sheet_levels.h"
#include "ui/core/sheet_model.h"
#include "ui/core/sheet_svg.h"

namespace kolvo::ui {

// The gap between drawn boards and the tab markers' radius and ring (mm).
inline constexpr double kBoardSpacing = 5.0;
inline constexpr std::pair<double, double> kTabMarker{1.8, 0.5};
// A new drawing fills this share of the viewport's smaller ratio, centred.
inline constexpr double kFitMargin = 0.95;

inline constexpr std::string_view kPiecesDontFit = "Some pieces don't fit — enlarge the board or reduce quantities.";

// The drawing of a fetched sheet and one level's flattening, built on the
// lane from the settings the fetch began with.
struct PreparedSheet {
  SheetDrawingOptions options;
  SheetDrawing drawing;
  std::int32_t level = 0;
  FlattenedSheet flat;
};

// What a fetch hands to the Qt thread.
struct FetchedSheet {
  SvgSheet sheet;
  client::SizingReport sizing;
  std::vector<SheetPoint> tabs;  // empty unless asked for (never with the back)
  bool back = false;             // the SVG is the back face
  // None: the drawing is built as the sheet is installed.
  std::optional<PreparedSheet> prepared;
};

// The pane's own drawing settings: the board's size, spacing and tab
// markers, and the machines' lasers. The pane's lock held.
SheetDrawingOptions sheet_drawing_settings(const SheetPane& sheet);

// The options a fetched sheet is drawn with: `base` (the pane's settings)
// with the fetch's tab points and two-sided boards.
SheetDrawingOptions fetched_drawing_options(SheetDrawingOptions base, const FetchedSheet& fetched);

// The tabs answer: an array whose elements are [x, y] or {"x": …, "y": …}
// (other members passed over, a repeated one refused); a null or missing
// coordinate reads 0.
Result<std::vector<SheetPoint>> decode_tab_points(std::string_view body);

// The lane step: sizing, then the back face when asked for and the job has
// two-sided boards (else the front), then the tabs for the front when asked
// for. A sheet that does not read fails as "transport" with "failed to parse
// the SVG sheet: {reason}".
client::ClientResult<FetchedSheet> fetch_sheet(const client::Client& client, const std::string& design_id, bool tabs,
                                               bool back);

// The sheet fetch hook: the lane task fetches, builds the drawing and the
// request's level's flattening, and posts `finish_fetch`.
service::Task sheet_fetch_task(SheetFetchRequest request);

// Installs a fetched sheet (or shows the failure, unless the design changed
// or the server answered 404; a summary still saying the current design
// is being nested is emptied), then ends the fetch, starting the one asked
// for meanwhile. A result that arrives while another fetch is wanted is
// dropped unseen, unless the pane shows nothing of the design yet: then its
// boards are drawn before the next fetch starts. A result that arrives while
// an open of this window is in flight is passed over, and owed to the design
// shown (`fetch_owed_sheet`). The lane's drawing is taken when it was built
// with the pane's settings now, its flattening when the zoom's level is the
// same; otherwise they are made here.
void finish_fetch(SheetPane& sheet, const std::string& design_id, client::ClientResult<FetchedSheet> result);

// After an open of this window failed: a sheet passed over while it was in
// flight is fetched again for the design still shown (nothing while another
// open is in flight, or when nothing was passed over).
void fetch_owed_sheet(SheetPane& sheet);

// "{} parts · {} pieces", then board use, two-sided boards and what does not
// fit; in a manual layout, which nests nothing, the pieces on no board are
// those still to place: "⚠ {} pieces not placed" ("1 piece").
std::string sheet_summary_text(const client::SizingReport& sizing, bool manual_layout = false);

// The pointer handler, withheld while the back is shown.
std::shared_ptr<PointerHandler> pointer_handler(SheetPane& sheet);
void send_zoom(SheetPane& sheet);
void send_board_frames(SheetPane& sheet);

// Draws the sheet at the current zoom and pan from the nearest cached level
// (the model is rebuilt only when that level, the sheet, the placements or
// the selection changed) and starts the flattening of the zoom's level and
// its two neighbours where missing.
void redraw_sheet(SheetPane& sheet);

// The flattening lane's task for one level; it posts `store_level`.
service::Task flatten_level(std::shared_ptr<const std::vector<DrawnPath>> geometry, std::int32_t level,
                            std::uint64_t generation, std::weak_ptr<SheetPane> sheet,
                            std::shared_ptr<const service::Executor> ui_executor);
// Caches a flattened level of the sheet still held and redraws.
void store_level(SheetPane& sheet, std::uint64_t generation, std::int32_t level, FlattenedSheet flat);

// The editor's selection: stored as the highlight, redrawn (the model
// rebuilt only for another selection), placements refreshed.
void select_on_sheet(SheetPane& sheet, SheetSelection selection);
// Fetches the placements while a part is selected (one fetch in flight, the
// asks meanwhile folded into one more after it); empties them otherwise.
void refresh_placements(SheetPane& sheet);
// The sheet lane's task for the placements of a design (the client bound
// to the stock shown); it posts `apply_placements`.
service::Task fetch_placements(client::Client client, std::string design_id, std::weak_ptr<SheetPane> sheet,
                               std::shared_ptr<const service::Executor> ui_executor);
// Ends the placements fetch: asked for again meanwhile, the answer is passed
// over for the next fetch. Otherwise takes a placements answer for the
// current design and redraws (the model rebuilt only when they differ from
// those held); an answer for another design is dropped.
void apply_placements(SheetPane& sheet, const std::string& design_id,
                      client::ClientResult<std::vector<client::PartPlacement>> result);

// Stores the viewport's size, fits a pending drawing into it, redraws.
void sheet_viewport_resized(SheetPane& sheet, double width, double height);
// Shows the front or the back: fetches again, or once more after the running fetch.
void show_sheet_face(SheetPane& sheet, bool back);

}  // namespace kolvo::ui
