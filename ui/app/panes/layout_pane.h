// The layout pane's logic: the hand-made layout of the stock the sheet
// shows, fetched on the client lane with each piece's cut outline (cached by
// piece id, a batch taken whole or not at all), applied on the Qt thread, and
// shown after every change as the Layout tab's panel and, in manual mode,
// the overlay of placed pieces the sheet draws over its boards.
//
// Everything but the lane steps runs on the Qt thread. The pane's lock is
// held only while its fields are read or changed, never across a request, a
// post, a status text or a view call. Lane tasks carry copies and a weak
// handle; a result for a pane that is gone is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/calls_layout.h"
#include "client/client.h"
#include "ui/app/pane_states.h"
#include "ui/core/layout_views.h"

namespace kolvo::ui {

// One placement with its cached outline (if any) and whether it is selected.
struct PlacedPiece {
  client::LayoutPlacement placement;
  std::optional<PieceOutline> outline;
  bool selected = false;
};

// Starts one layout fetch for the current design and the shown stock, the
// in-flight mark already set; with no design open it ends the fetch at once
// (starting the one asked for meanwhile, which ends the same way).
void start_fetch(LayoutPane& layout);

// The lane step: GET /designs/{id}/layout (with the client's stock) decoded.
client::ClientResult<client::LayoutView> fetch_layout(const client::Client& client, const std::string& design_id);

// Applies the answer (or reports its failure), then ends the fetch, starting
// the one asked for meanwhile.
void finish_fetch(LayoutPane& layout, const std::string& design_id, client::ClientResult<client::LayoutView> result);

// Stores the layout, shows it, and fetches the outlines it lacks (every
// outline again after a refresh request).
void apply_layout(LayoutPane& layout, client::LayoutView view);

// "Layout: {message}" in the status line, unless the design is no longer the
// current one or the server answered 404.
void report_error(LayoutPane& layout, const std::string& design_id, const client::ClientError& error);

// The pieces of the held layout without a cached outline, placements first,
// each once (the caller holds the lock).
std::vector<std::string> missing_outline_ids(const LayoutPane& layout);

// GET /designs/{id}/pieces/{piece}/outline decoded.
client::ClientResult<PieceOutline> get_piece_outline(const client::Client& client, const std::string& design_id,
                                                     const std::string& piece_id);

// Every outline in order; the first failure fails the whole batch.
client::ClientResult<std::vector<PieceOutline>> fetch_piece_outlines(const client::Client& client,
                                                                     const std::string& design_id,
                                                                     const std::vector<std::string>& piece_ids);

// Caches a batch for the current design and shows it; a batch of a design no
// longer shown is dropped, since piece ids repeat across designs.
void apply_outlines(LayoutPane& layout, const std::string& design_id,
                    client::ClientResult<std::vector<PieceOutline>> result);

// One per placement in layout order (the caller holds the lock).
std::vector<PlacedPiece> placed_pieces(const LayoutPane& layout);

// The Layout tab's panel and the overlay of the held state (the caller holds
// the lock).
LayoutPanelModel layout_panel(const LayoutPane& layout);
std::vector<PlacedOverlay> placed_overlay(const LayoutPane& layout);

// Builds the panel and the overlay and hands both to the window.
void push_view(LayoutPane& layout);

// Arms the first piece of palette row `index` (another index disarms), its
// turn reset; arming clears the selection.
void arm_palette_row(LayoutPane& layout, std::int32_t index);

inline constexpr std::string_view kCantPlaceThere =
    "Can't place there \u2014 overlaps a placed piece. Move the drop clear or turn Snap off.";

// A pose to send: the board (from 0), the bounding box's minimum corner in
// board-local mm (y up) and a counter-clockwise turn passed on as it is.
struct PlacePieceRequest {
  std::string piece_id;
  std::int32_t board = 0;
  double x = 0.0;
  double y = 0.0;
  std::int32_t rotation_deg = 0;
  friend bool operator==(const PlacePieceRequest&, const PlacePieceRequest&) = default;
};

// The snap lines along one axis of a board of extent `extent`: for the near
// edge the wall's gap, then per other piece (start, length) the gap after it
// and its near edge; for the far edge the far wall's gap, then per piece the
// gap before it and its far edge.
struct SnapLines {
  std::vector<double> near;
  std::vector<double> far;
};
SnapLines snap_candidates(const std::vector<std::pair<double, double>>& intervals, double extent, double gap);

// The pose clamped onto its board and, with snap on and the outline known,
// pulled to the nearest snap line within the tolerance; none when it then
// comes closer than the gap to a piece on the same board on both axes (the
// caller holds the lock).
std::optional<PlacePieceRequest> compute_placement(const LayoutPane& layout, const std::string& piece_id,
                                                   std::int32_t board, double x, double y, std::int32_t rotation_deg);

// A layout write: the call run on the writes lane with the client bound to
// the shown stock and the design id, the design marked changed (the file
// keeps the manual layout), the answer applied by `apply_layout_answer`.
// Without a design nothing is sent or marked; answers whether it started.
using LayoutWriteCall =
    std::function<client::ClientResult<client::LayoutView>(const client::Client& client, const std::string& design_id)>;
bool start_layout_write(LayoutPane& layout, LayoutWriteCall call);

// Applies the answer of a layout write sent for `design_id`, or shows
// "Layout: {message}"; nothing when that design is no longer the current one.
void apply_layout_answer(LayoutPane& layout, const std::string& design_id,
                         client::ClientResult<client::LayoutView> result);

// POST /designs/{id}/layout/place with the pose.
void send_place(LayoutPane& layout, const PlacePieceRequest& request);
client::ClientResult<client::LayoutView> place_piece_task(const client::Client& client, const std::string& design_id,
                                                          const PlacePieceRequest& request);

// Turns the armed piece (nothing sent), else the selected placed piece in
// place (the pose clamped and snapped for its new extents; a refused turn
// sends nothing and says nothing).
void rotate(LayoutPane& layout, std::int32_t delta);

// The mode set to "auto" then "manual" (a fresh manual layout from a new
// nest), the palette nested after the hand-placed pieces, a piece back to
// the palette.
client::ClientResult<client::LayoutView> reseed_layout_task(const client::Client& client, const std::string& design_id);
client::ClientResult<client::LayoutView> auto_fill_task(const client::Client& client, const std::string& design_id);
client::ClientResult<client::LayoutView> unplace_piece_task(const client::Client& client, const std::string& design_id,
                                                            const std::string& piece_id);

// The Layout tab's action keys: "rotate_left", "rotate_right", "reseed",
// "auto_fill", "unplace"; answers false for any other key.
bool layout_action(LayoutPane& layout, std::string_view action);

// The Layout tab's toggle: "manual" or "auto" sent for the shown stock.
void switch_layout_mode(LayoutPane& layout, std::string_view mode);
client::ClientResult<client::LayoutView> send_layout_mode(const client::Client& client, const std::string& design_id,
                                                          const std::string& mode);

// The Layout tab's snap switch: the flag alone, no redraw, no request.
void set_layout_snap(LayoutPane& layout, bool on);

}  // namespace kolvo::ui
