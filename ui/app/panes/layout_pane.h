// The layout pane's logic: the hand-made layout of the shown stock, fetched
// on the client lane with each piece's cut outline (cached by piece id, a
// batch taken whole or not at all), shown as the Layout tab's panel and, in
// manual mode, as pieces drawn over the boards.
//
// Everything but the lane steps runs on the Qt thread. The pane's lock is
// never held across a request, a post, a status text or a view call. Lane
// tasks carry copies and a weak handle; a result for a gone pane is dropped.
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

struct PlacedPiece {
  client::LayoutPlacement placement;
  std::optional<PieceOutline> outline;
  bool selected = false;
};

// The in-flight mark already set; with no design open it ends the fetch at once.
void start_fetch(LayoutPane& layout);

// GET /designs/{id}/layout with the client's stock.
client::ClientResult<client::LayoutView> fetch_layout(const client::Client& client, const std::string& design_id);

// Then starts the fetch asked for meanwhile.
void finish_fetch(LayoutPane& layout, const std::string& design_id, client::ClientResult<client::LayoutView> result);

// Fetches the outlines it lacks (every outline again when stale).
void apply_layout(LayoutPane& layout, client::LayoutView view);

// "Layout: {message}" in the status line, unless the design changed or the
// server answered 404.
void report_error(LayoutPane& layout, const std::string& design_id, const client::ClientError& error);

// Placements first, each once. The caller holds the lock.
std::vector<std::string> missing_outline_ids(const LayoutPane& layout);

client::ClientResult<PieceOutline> get_piece_outline(const client::Client& client, const std::string& design_id,
                                                     const std::string& piece_id);

// The first failure fails the whole batch.
client::ClientResult<std::vector<PieceOutline>> fetch_piece_outlines(const client::Client& client,
                                                                     const std::string& design_id,
                                                                     const std::vector<std::string>& piece_ids);

// A batch for a design no longer shown is dropped: piece ids repeat across designs.
void apply_outlines(LayoutPane& layout, const std::string& design_id,
                    client::ClientResult<std::vector<PieceOutline>> result);

// These three: the caller holds the lock.
std::vector<PlacedPiece> placed_pieces(const LayoutPane& layout);
LayoutPanelModel layout_panel(const LayoutPane& layout);
std::vector<PlacedOverlay> placed_overlay(const LayoutPane& layout);

void push_view(LayoutPane& layout);

// Arms the row's first piece with its turn reset, clearing the selection; an
// index with no row disarms.
void arm_palette_row(LayoutPane& layout, std::int32_t index);

inline constexpr std::string_view kCantPlaceThere =
    "Can't place there \u2014 overlaps a placed piece. Move the drop clear or turn Snap off.";

// Board from 0; (x, y) the bounding box's minimum corner in board-local mm,
// y up; the counter-clockwise turn passed on as it is.
struct PlacePieceRequest {
  std::string piece_id;
  std::int32_t board = 0;
  double x = 0.0;
  double y = 0.0;
  std::int32_t rotation_deg = 0;
  friend bool operator==(const PlacePieceRequest&, const PlacePieceRequest&) = default;
};

// Snap lines along one axis: for the near edge the wall's edge band, then per
// other piece (start, length) the gap after it and its near edge; for the
// far edge the far wall's band, then per piece the gap before it and its far edge.
struct SnapLines {
  std::vector<double> near;
  std::vector<double> far;
};
// The lines a piece's near and far sides snap to along one axis: `edge` from
// the board's ends (the band the cut and the clamps keep), `gap` from each
// other piece's sides.
SnapLines snap_candidates(const std::vector<std::pair<double, double>>& intervals, double extent, double gap,
                          double edge);

// Clamped onto the board and, with snap on and the outline known, pulled to
// the nearest snap line within tolerance; none when then closer than the gap
// to a piece on the same board on both axes. The caller holds the lock.
std::optional<PlacePieceRequest> compute_placement(const LayoutPane& layout, const std::string& piece_id,
                                                   std::int32_t board, double x, double y, std::int32_t rotation_deg);

// Runs on the writes lane with the client bound to the shown stock, marks
// the design changed (the file keeps the manual layout) and applies the
// answer. Without a design nothing is sent or marked; false then.
using LayoutWriteCall =
    std::function<client::ClientResult<client::LayoutView>(const client::Client& client, const std::string& design_id)>;
bool start_layout_write(LayoutPane& layout, LayoutWriteCall call);

// Or shows "Layout: {message}"; nothing when that design is no longer current.
void apply_layout_answer(LayoutPane& layout, const std::string& design_id,
                         client::ClientResult<client::LayoutView> result);

void send_place(LayoutPane& layout, const PlacePieceRequest& request);
client::ClientResult<client::LayoutView> place_piece_task(const client::Client& client, const std::string& design_id,
                                                          const PlacePieceRequest& request);

// Turns the armed piece (nothing sent), else the selected placed piece in
// place, clamped and snapped anew; a refused turn sends and says nothing.
void rotate(LayoutPane& layout, std::int32_t delta);

// Reseeding sets the mode to "auto" then "manual" (a fresh manual layout
// from a new nest); auto-fill nests the palette after the hand-placed pieces.
client::ClientResult<client::LayoutView> reseed_layout_task(const client::Client& client, const std::string& design_id);
client::ClientResult<client::LayoutView> auto_fill_task(const client::Client& client, const std::string& design_id);
client::ClientResult<client::LayoutView> unplace_piece_task(const client::Client& client, const std::string& design_id,
                                                            const std::string& piece_id);

// "rotate_left", "rotate_right", "reseed", "auto_fill", "unplace"; false for
// any other key.
bool layout_action(LayoutPane& layout, std::string_view action);

// "manual" or "auto", for the shown stock.
void switch_layout_mode(LayoutPane& layout, std::string_view mode);
client::ClientResult<client::LayoutView> send_layout_mode(const client::Client& client, const std::string& design_id,
                                                          const std::string& mode);

// The flag alone: no redraw, no request.
void set_layout_snap(LayoutPane& layout, bool on);

}  // namespace kolvo::ui
