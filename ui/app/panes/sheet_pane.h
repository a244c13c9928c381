// The sheet pane's logic: fetching a design's sheet on the sheet lane,
// installing it as a strip of boards, and drawing it from the flattening of
// the zoom's detail level (missing levels made on the flattening lane).
//
// Everything but the lane steps runs on the Qt thread. The pane's lock is
// held only to copy or swap fields; window, status line, pointer handler and
// lanes are called after it is released. Lane tasks carry copies and a weak
// handle; results for a gone pane or a replaced sheet are dropped.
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

// mm: the gap between drawn boards; the tab markers' radius and ring.
inline constexpr double kBoardSpacing = 5.0;
inline constexpr std::pair<double, double> kTabMarker{1.8, 0.5};
// A new drawing fills this share of the viewport, centred.
inline constexpr double kFitMargin = 0.95;

inline constexpr std::string_view kPiecesDontFit = "Some pieces don't fit — enlarge the board or reduce quantities.";

// Built on the lane from the settings the fetch began with.
struct PreparedSheet {
  SheetDrawingOptions options;
  SheetDrawing drawing;
  std::int32_t level = 0;
  FlattenedSheet flat;
};

struct FetchedSheet {
  SvgSheet sheet;
  client::SizingReport sizing;
  std::vector<SheetPoint> tabs;  // empty unless asked for (never with the back)
  bool back = false;             // the SVG is the back face
  // None: the drawing is built as the sheet is installed.
  std::optional<PreparedSheet> prepared;
};

// The pane's lock held.
SheetDrawingOptions sheet_drawing_settings(const SheetPane& sheet);

// `base` with the fetch's tab points and two-sided boards.
SheetDrawingOptions fetched_drawing_options(SheetDrawingOptions base, const FetchedSheet& fetched);

// Elements [x, y] or {"x": …, "y": …} (other members passed over, a repeated
// one refused); a null or missing coordinate reads 0.
Result<std::vector<SheetPoint>> decode_tab_points(std::string_view body);

// Lane step: sizing, the back face when asked for and the job has two-sided
// boards (else the front), then the front's tabs when asked for. An unreadable
// sheet fails as "transport" with "failed to parse the SVG sheet: {reason}".
client::ClientResult<FetchedSheet> fetch_sheet(const client::Client& client, const std::string& design_id, bool tabs,
                                               bool back);

// Fetches, builds the drawing and the request level's flattening, posts `finish_fetch`.
service::Task sheet_fetch_task(SheetFetchRequest request);

// Installs a fetched sheet or shows the failure (not for a changed design or
// a 404; a stale "nesting" summary is emptied), then starts any fetch asked
// for meanwhile. A result while another fetch is wanted is dropped unless the
// pane shows nothing of the design yet; one while an open is in flight is
// passed over and owed (`fetch_owed_sheet`). The lane's drawing and
// flattening are used when built with the current settings and level, else
// made here.
void finish_fetch(SheetPane& sheet, const std::string& design_id, client::ClientResult<FetchedSheet> result);

// After an open failed: fetches again a sheet passed over meanwhile (nothing
// while another open is in flight).
void fetch_owed_sheet(SheetPane& sheet);

// "{} parts · {} pieces", then board use, two-sided boards and what does not
// fit; in a manual layout pieces on no board read "⚠ {} pieces not placed"
// ("1 piece").
std::string sheet_summary_text(const client::SizingReport& sizing, bool manual_layout = false);

// None while the back is shown.
std::shared_ptr<PointerHandler> pointer_handler(SheetPane& sheet);
void send_zoom(SheetPane& sheet);
void send_board_frames(SheetPane& sheet);

// Draws from the nearest cached level (the model rebuilt only when level,
// sheet, placements or selection changed) and starts flattening the zoom's
// level and its two neighbours where missing.
void redraw_sheet(SheetPane& sheet);

// Posts `store_level`.
service::Task flatten_level(std::shared_ptr<const std::vector<DrawnPath>> geometry, std::int32_t level,
                            std::uint64_t generation, std::weak_ptr<SheetPane> sheet,
                            std::shared_ptr<const service::Executor> ui_executor);
// Dropped unless `generation` is the sheet still held.
void store_level(SheetPane& sheet, std::uint64_t generation, std::int32_t level, FlattenedSheet flat);

// The highlight; the model rebuilt only for another selection.
void select_on_sheet(SheetPane& sheet, SheetSelection selection);
// While a part is selected (one fetch in flight, asks meanwhile folded into
// one more); empties them otherwise.
void refresh_placements(SheetPane& sheet);
// `client` bound to the stock shown; posts `apply_placements`.
service::Task fetch_placements(client::Client client, std::string design_id, std::weak_ptr<SheetPane> sheet,
                               std::shared_ptr<const service::Executor> ui_executor);
// Asked for again meanwhile, the answer is passed over for the next fetch;
// an answer for another design is dropped. Redraws only when they differ.
void apply_placements(SheetPane& sheet, const std::string& design_id,
                      client::ClientResult<std::vector<client::PartPlacement>> result);

// Fits a pending drawing.
void sheet_viewport_resized(SheetPane& sheet, double width, double height);
// Fetches again, or once more after the running fetch.
void show_sheet_face(SheetPane& sheet, bool back);

}  // namespace kolvo::ui
