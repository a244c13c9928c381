/*
 * Fetches a design's sheet layout and piece outlines, keeps them in the pane state, and turns
 * presses, drags and palette choices into layout writes. Requests run on lanes with copied ids and
 * a weak handle, and their answers come back through the UI executor, where apply_layout or
 * apply_outlines changes the state under the lock and push_view shows it. Reads use the Client
 * lane and writes the Writes lane; a successful write answers with a whole layout and enters
 * through apply_layout just as a fetch does. The state has one lock, which push_view takes itself,
 * so callers release it first.
 */
#include "ui/app/panes/layout_pane.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "client/calls_stock.h"
#include "client/decode.h"
#include "ui/app/answer_rule.h"

namespace kolvo::ui {

namespace {

// The client bound to the stock the sheet shows (none: the design's first).
client::Client shown_stock_client(const LayoutPane& layout) {
  // Runs while a task is being built, before it is posted, so a request keeps the stock that was
  // shown when it was asked for even if the sheet switches stock before the lane gets to it.
  const std::optional<std::string> stock = layout.access->selected_stock_id();
  return layout.client.for_stock(api_model::optional_id<client::StockId>(stock));
}

// Ends the running fetch; answers whether the one asked for meanwhile starts.
bool end_fetch(LayoutPane& layout) {
  std::lock_guard guard(layout.lock);
  // The flag is handed on rather than cleared: with a repeat asked for it stays true through to
  // the next start_fetch, so there is no moment in between in which the pane looks idle and a
  // second fetch could start beside it. Both flags change under one lock for the same reason.
  layout.fetch_in_flight = layout.fetch_again;
  layout.fetch_again = false;
  return layout.fetch_in_flight;
}

// Asks for the outlines in one task on the lane, one request per id. The design id travels with
// the answer, because apply_outlines has to tell whether the design is still the one open.
void post_outline_fetch(LayoutPane& layout, std::vector<std::string> ids) {
  const std::optional<std::string> design_id = layout.access->current_design_id();
  if (!design_id) return;
  layout.access->lane(LaneKind::Client)([client = shown_stock_client(layout), design_id = *design_id,
                                         ids = std::move(ids), weak = layout.self,
                                         ui = layout.access->ui_executor()]() mutable {
    client::ClientResult<std::vector<PieceOutline>> result = fetch_piece_outlines(client, design_id, ids);
    (*ui)([weak, design_id, result = std::move(result)]() mutable {
      if (std::shared_ptr<LayoutPane> live = weak.lock()) apply_outlines(*live, design_id, std::move(result));
    });
  });
}

// Brings a turn into 0 to 359. The C++ remainder keeps the sign of the dividend, so -90 gives -90
// and needs the added 360 to become 270; 270 + 90 gives 0. Callers add in 64 bits, so the sum
// can't overflow before it gets here.
std::int32_t turn_in_circle(std::int64_t degrees) {
  std::int64_t r = degrees % 360;
  if (r < 0) r += 360;
  return static_cast<std::int32_t>(r);
}

// A piece's drawn extents for a turn: its outline's, swapped for an odd
// number of quarter turns; 0 by 0 without an outline.
std::pair<double, double> piece_extents(const LayoutPane& layout, const std::string& piece_id,
                                        std::int32_t rotation_deg) {
  const PieceOutline* found = layout.outline_cache.find(piece_id);
  if (found == nullptr) return {0.0, 0.0};
  // A piece 600 wide and 300 high at -90 degrees becomes 270, which is three quarter turns, so its
  // extents are 300 by 600. The division drops any remainder: 45 degrees counts as no quarter
  // turn.
  const bool odd = (turn_in_circle(rotation_deg) / 90) % 2 == 1;
  return odd ? std::pair{found->height, found->width} : std::pair{found->width, found->height};
}

// Reads the layout without locking, so the caller holds the lock.
bool manual_layout_held(const LayoutPane& layout) { return layout.layout && layout.layout->mode == "manual"; }

// The first board holding the point, edges included.
std::optional<std::size_t> board_at(const LayoutPane& layout, SheetPoint point) {
  // On an edge shared by two boards the lower index wins, since both ends of the range are
  // inclusive and the first match returns.
  for (std::size_t i = 0; i < layout.board_origins.size(); ++i) {
    const auto [ox, oy] = layout.board_origins[i];
    if (ox <= point.first && point.first <= ox + layout.board_width && oy <= point.second &&
        point.second <= oy + layout.board_length)
      return i;
  }
  return std::nullopt;
}

// One coordinate pulled to the nearest line within `tolerance`; a later
// line at the same distance wins, the far edge's after the near edge's.
double snapped(double start, double extent, const SnapLines& lines, double tolerance) {
  // Starting at the tolerance and comparing with <= lets a line exactly at the tolerance still
  // pull. Example with tolerance 8, start 103 and extent 50: a near line at 100 is 3 away and
  // gives shift -3, then a far line at 155 is 2 away from the far edge at 153 and replaces it with
  // +2, so the result is 105. With no line in reach the start comes back unchanged.
  double best = tolerance;
  double shift = 0.0;
  for (double c : lines.near) {
    const double d = std::abs(c - start);
    if (d <= best) {
      shift = c - start;
      best = d;
    }
  }
  for (double c : lines.far) {
    const double d = std::abs(c - (start + extent));
    if (d <= best) {
      shift = c - (start + extent);
      best = d;
    }
  }
  return start + shift;
}

}  // namespace

// Posts one layout fetch and returns without waiting. It doesn't raise fetch_in_flight itself: the
// flag is already up when finish_fetch calls it again, and end_fetch lowers it, either after the
// answer or here when no design is open.
void start_fetch(LayoutPane& layout) {
  // A loop rather than a call to itself: with no design open the repeat asked
  // for meanwhile ends the same way.
  while (true) {
    const std::optional<std::string> design_id = layout.access->current_design_id();
    if (design_id) {
      layout.access->lane(LaneKind::Client)([client = shown_stock_client(layout), design_id = *design_id,
                                             weak = layout.self, ui = layout.access->ui_executor()]() mutable {
        client::ClientResult<client::LayoutView> result = fetch_layout(client, design_id);
        (*ui)([weak, design_id, result = std::move(result)]() mutable {
          if (std::shared_ptr<LayoutPane> live = weak.lock()) finish_fetch(*live, design_id, std::move(result));
        });
      });
      return;
    }
    if (!end_fetch(layout)) return;
  }
}

client::ClientResult<client::LayoutView> fetch_layout(const client::Client& client, const std::string& design_id) {
  const std::string path = client::stock_scoped_path(client, design_id, "/layout");
  KOLVO_TRY(client::Answer answer, client.request("GET", path));
  return client::decode_layout_view(path, answer);
}

void finish_fetch(LayoutPane& layout, const std::string& design_id, client::ClientResult<client::LayoutView> result) {
  // The view is applied even when the design changed meanwhile: the change
  // itself asked for a refresh, whose fetch replaces it.
  if (result) {
    // Applied before end_fetch, so a repeat asked for meanwhile starts from the state this answer
    // left.
    apply_layout(layout, std::move(*result));
  } else {
    report_error(layout, design_id, result.error());
  }
  // Reached after a failure too; otherwise one failed fetch would leave the in-flight flag up.
  if (end_fetch(layout)) start_fetch(layout);
}

// Takes over a layout from a fetch or a write, then works out which outlines it needs. The ids are
// gathered under the lock, but the push and the outline request wait until it is released.
void apply_layout(LayoutPane& layout, client::LayoutView view) {
  std::vector<std::string> ids;
  {
    std::lock_guard guard(layout.lock);
    // The mark is read and cleared in the same locked step that stores the view, so a change
    // marking the pane stale afterwards is kept for the next layout.
    const bool stale = layout.stale;
    layout.stale = false;
    layout.layout = std::move(view);
    if (!manual_layout_held(layout)) {
      // Outlines serve the manual layout alone (the automatic one hides the
      // Layout tab), so an automatic layout fetches none: else every edit
      // would cost a request per piece while the edited sheet is on its way.
      // Those a change may have made old go, so a switch to manual fetches
      // them all.
      if (stale) layout.outline_cache = new_piece_outline_cache();
    } else if (stale) {
      // Every piece again; the cache keeps its entries until the answers
      // replace them.
      PieceOutlineCache kept = new_piece_outline_cache();
      // missing_outline_ids skips what the cache holds, so an empty cache is swapped in while it
      // runs and it lists each piece of the layout. The second swap puts the old outlines back,
      // and the sheet can go on drawing them meanwhile.
      std::swap(kept, layout.outline_cache);
      ids = missing_outline_ids(layout);
      std::swap(kept, layout.outline_cache);
    } else {
      ids = missing_outline_ids(layout);
    }
  }
  push_view(layout);
  if (!ids.empty()) post_outline_fetch(layout, std::move(ids));
}

void report_error(LayoutPane& layout, const std::string& design_id, const client::ClientError& error) {
  const std::optional<std::string> current = layout.access->current_design_id();
  // Errors for a design that is no longer open are dropped, and so is a 404, which shows nothing
  // in the status line.
  if (!current || *current != design_id || error.status == 404) return;
  layout.access->show_status("Layout: " + error.message);
}

// Lists the pieces of the layout, placed ones first, that have no cached outline. An id met twice
// is listed once, so it costs one request. The caller holds the lock.
std::vector<std::string> missing_outline_ids(const LayoutPane& layout) {
  std::vector<std::string> ids;
  if (!layout.layout) return ids;
  std::set<std::string_view> listed;
  const auto take = [&](const std::string& piece_id) {
    if (layout.outline_cache.contains(piece_id) || listed.contains(piece_id)) return;
    listed.insert(piece_id);
    ids.push_back(piece_id);
  };
  for (const client::LayoutPlacement& placement : layout.layout->placements) take(placement.piece_id.text());
  for (const client::LayoutPiece& piece : layout.layout->unplaced) take(piece.piece_id.text());
  return ids;
}

client::ClientResult<PieceOutline> get_piece_outline(const client::Client& client, const std::string& design_id,
                                                     const std::string& piece_id) {
  // The piece id is encoded because it becomes a single path segment; a slash in it would
  // otherwise split the path.
  const std::string path =
      client::stock_scoped_path(client, design_id, "/pieces/" + client::encode_path_segment(piece_id) + "/outline");
  KOLVO_TRY(client::Answer answer, client.request("GET", path));
  Result<PieceOutline> outline = decode_piece_outline(answer.body);
  // A body that can't be decoded becomes a client error carrying the path and status, so callers
  // handle it like a failed request.
  if (!outline) return client::client_failure(client::not_decoded(path, answer.status, outline.error().message));
  return std::move(*outline);
}

client::ClientResult<std::vector<PieceOutline>> fetch_piece_outlines(const client::Client& client,
                                                                     const std::string& design_id,
                                                                     const std::vector<std::string>& piece_ids) {
  std::vector<PieceOutline> outlines;
  outlines.reserve(piece_ids.size());
  for (const std::string& piece_id : piece_ids) {
    // The first failure ends the loop and becomes the result, so the outlines already read in this
    // batch are not delivered.
    KOLVO_TRY(PieceOutline outline, get_piece_outline(client, design_id, piece_id));
    outlines.push_back(std::move(outline));
  }
  return outlines;
}

void apply_outlines(LayoutPane& layout, const std::string& design_id,
                    client::ClientResult<std::vector<PieceOutline>> result) {
  // Failures are handled before the design check below because report_error compares the design
  // ids itself.
  if (!result) {
    report_error(layout, design_id, result.error());
    return;
  }
  // Piece ids repeat across designs: another design's outlines would be
  // drawn for this one's pieces.
  if (layout.access->current_design_id() != design_id) return;
  {
    std::lock_guard guard(layout.lock);
    // The outlines of the layout shown stay; older layouts' go first.
    std::set<std::string_view> shown;
    if (layout.layout) {
      for (const client::LayoutPlacement& placement : layout.layout->placements) shown.insert(placement.piece_id.text());
      for (const client::LayoutPiece& piece : layout.layout->unplaced) shown.insert(piece.piece_id.text());
    }
    // Tells the cache which entries belong to the layout now held, which may be newer than the one
    // the outlines were requested for.
    const auto in_use = [&shown](const std::string& piece_id) { return shown.contains(piece_id); };
    for (PieceOutline& outline : *result) {
      // The key is copied out first because the same call moves the outline that holds it.
      std::string key = outline.piece_id;
      layout.outline_cache.insert_or_assign(std::move(key), std::move(outline), in_use);
    }
  }
  push_view(layout);
}

// Pairs each placement with a copy of its outline, or none while that is still to be fetched, and
// with whether it is selected. Order follows the placements, and the caller holds the lock.
std::vector<PlacedPiece> placed_pieces(const LayoutPane& layout) {
  std::vector<PlacedPiece> pieces;
  if (!layout.layout) return pieces;
  pieces.reserve(layout.layout->placements.size());
  for (const client::LayoutPlacement& placement : layout.layout->placements) {
    PlacedPiece piece{placement, std::nullopt, layout.selected_piece == placement.piece_id.text()};
    if (const PieceOutline* found = layout.outline_cache.find(placement.piece_id.text())) piece.outline = *found;
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

LayoutPanelModel layout_panel(const LayoutPane& layout) {
  LayoutPanelModel panel;
  panel.snap = layout.snap;
  if (layout.layout) {
    panel.manual = layout.layout->mode == "manual";
    // The rows follow the order palette_groups gives for the unplaced pieces; arm_palette_row
    // groups the same list again and relies on a row index meaning the same group there.
    for (const PaletteGroup& group : palette_groups(layout.layout->unplaced))
      panel.palette_labels.push_back(palette_label(group));
    panel.status = layout_status_text(*layout.layout);
  }
  // The piece as it is, whatever turn it is armed or placed with.
  const std::optional<std::string>& key = layout.armed_piece ? layout.armed_piece : layout.selected_piece;
  if (key) {
    if (const PieceOutline* found = layout.outline_cache.find(*key)) panel.preview = outline_preview(*found);
  }
  return panel;
}

std::vector<PlacedOverlay> placed_overlay(const LayoutPane& layout) {
  std::vector<PlacedOverlay> overlay;
  if (!layout.layout || layout.layout->mode != "manual") return overlay;
  for (const client::LayoutPlacement& placement : layout.layout->placements) {
    // A board the sheet has not reported (yet) has nowhere to be drawn.
    if (placement.board < 0 || static_cast<std::size_t>(placement.board) >= layout.board_origins.size()) continue;
    const auto [ox, oy] = layout.board_origins[static_cast<std::size_t>(placement.board)];
    double dx = 0.0, dy = 0.0;
    // The drag offset is added for drawing alone; the placement stays as it was until a write
    // answers with a new layout.
    if (layout.drag && layout.drag->piece_id == placement.piece_id.text()) {
      dx = layout.drag->current.first - layout.drag->start.first;
      dy = layout.drag->current.second - layout.drag->start.second;
    }
    PlacedOverlay shown{placement.piece_id.text(), {}, placement.valid, layout.selected_piece == placement.piece_id.text()};
    if (const PieceOutline* found = layout.outline_cache.find(placement.piece_id.text())) {
      const PieceOutline& outline = *found;
      const double tx = placement.x + ox + dx;
      // Placements measure y upwards from the board's bottom edge while the sheet's y grows
      // downwards, hence the subtraction. On a board 2000 long with its origin at 0, a placement
      // at y 100 has its lower edge at sheet y 1900.
      const double ty = layout.board_length + oy + dy - placement.y;
      shown.polylines = outline_polylines(
          outline.path, placed_outline_transform(placement.rotation_deg, outline.width, outline.height, tx, ty));
    }
    overlay.push_back(std::move(shown));
  }
  return overlay;
}

// Builds both models under the lock and hands them to the view after releasing it, so whatever the
// view calls back, such as set_board_frames, can take the lock.
void push_view(LayoutPane& layout) {
  LayoutPanelModel panel;
  std::vector<PlacedOverlay> overlay;
  {
    std::lock_guard guard(layout.lock);
    panel = layout_panel(layout);
    overlay = placed_overlay(layout);
  }
  layout.view->set_layout_tab(panel);
  layout.view->set_sheet_pieces(std::move(overlay));
}

void arm_palette_row(LayoutPane& layout, std::int32_t index) {
  {
    std::lock_guard guard(layout.lock);
    // Cleared first, so a negative index, one past the last group or a missing layout leaves
    // nothing armed.
    layout.armed_piece.reset();
    if (layout.layout && index >= 0) {
      const std::vector<PaletteGroup> groups = palette_groups(layout.layout->unplaced);
      if (static_cast<std::size_t>(index) < groups.size() && !groups[static_cast<std::size_t>(index)].piece_ids.empty())
        layout.armed_piece = groups[static_cast<std::size_t>(index)].piece_ids.front();
    }
    // A newly armed piece starts unturned, whatever turn the one before had.
    layout.armed_rotation = 0;
    // Armed and selected exclude each other: arming clears the selection here, and selecting in
    // release clears the armed piece.
    if (layout.armed_piece) layout.selected_piece.reset();
  }
  push_view(layout);
}

// Lists, for one axis, where a piece's near and far edges may snap: the board's edge band, beside
// each neighbour at the gap, or flush with it. With extent 1000, gap 10, edge 15 and a neighbour
// at 100 of length 200, near holds 15, 310, 100 and far holds 985, 90, 300. The order matters,
// since snapped lets a later line win a tie.
SnapLines snap_candidates(const std::vector<std::pair<double, double>>& intervals, double extent, double gap,
                          double edge) {
  SnapLines lines;
  lines.near.reserve(1 + 2 * intervals.size());
  lines.far.reserve(1 + 2 * intervals.size());
  lines.near.push_back(edge);
  lines.far.push_back(extent - edge);
  for (const auto& [start, length] : intervals) {
    lines.near.push_back(start + length + gap);
    lines.near.push_back(start);
    lines.far.push_back(start - gap);
    lines.far.push_back(start + length);
  }
  return lines;
}

// Turns a wanted lower left corner into a request: clamp onto the board, snap, then test against
// the neighbours. Nothing comes back when the snapped pose would stand too close to one. Call it
// under the lock with a layout held, as release and rotate do.
std::optional<PlacePieceRequest> compute_placement(const LayoutPane& layout, const std::string& piece_id,
                                                   std::int32_t board, double x, double y, std::int32_t rotation_deg) {
  double board_w = 0.0, board_l = 0.0, gap = 0.0, edge = 0.0;
  if (layout.layout) {
    gap = layout.layout->gap;
    // A server that does not say its edge band snapped to the gap.
    edge = layout.layout->edge > 0.0 ? layout.layout->edge : gap;
    const std::vector<client::LayoutBoard>& boards = layout.layout->boards;
    const auto found = std::ranges::find(boards, board, &client::LayoutBoard::index);
    if (found != boards.end()) {
      board_w = found->width;
      board_l = found->length;
    } else if (!boards.empty()) {
      // A board index the layout doesn't list takes the first board's size. With no boards the
      // sizes stay 0 and clamping is skipped.
      board_w = boards.front().width;
      board_l = boards.front().length;
    }
  }
  const auto [u, v] = piece_extents(layout, piece_id, rotation_deg);
  const bool outline_known = layout.outline_cache.contains(piece_id);
  const auto clamp_onto = [](double value, double extent, double size) {
    if (extent <= 0) return value;
    // A piece as large as the board or larger goes to 0. Otherwise its far edge is kept on the
    // board: 500 wide on a board of 1200, a wanted 900 becomes 700.
    if (extent - size <= 0) return 0.0;
    return std::min(std::max(value, 0.0), extent - size);
  };
  x = clamp_onto(x, board_w, u);
  y = clamp_onto(y, board_l, v);
  // With snapping off or the outline unknown the clamped pose goes out without a local collision
  // test, and the server decides. An unknown outline counts as 0 by 0, so the corner alone is kept
  // on the board.
  if (!layout.snap || !outline_known) return PlacePieceRequest{piece_id, board, x, y, rotation_deg};

  // Only the target board's pieces: the server judges collisions per board,
  // and a piece on another board must neither pull nor refuse this pose.
  struct Box {
    double x, y, w, h;
  };
  std::vector<Box> obstacles;
  for (const client::LayoutPlacement& placement : layout.layout->placements) {
    if (placement.piece_id.text() == piece_id || placement.board != board) continue;
    // A neighbour without an outline has no known size, so it neither pulls nor refuses.
    if (!layout.outline_cache.contains(placement.piece_id.text())) continue;
    const auto [w, h] = piece_extents(layout, placement.piece_id.text(), placement.rotation_deg);
    obstacles.push_back({placement.x, placement.y, w, h});
  }
  std::vector<std::pair<double, double>> along_x, along_y;
  for (const Box& box : obstacles) {
    along_x.emplace_back(box.x, box.w);
    along_y.emplace_back(box.y, box.h);
  }
  x = snapped(x, u, snap_candidates(along_x, board_w, gap, edge), layout.snap_tolerance);
  y = snapped(y, v, snap_candidates(along_y, board_l, gap, edge), layout.snap_tolerance);
  for (const Box& box : obstacles) {
    // Too close means closer than the gap on both axes at once. The comparisons are strict, so
    // standing exactly a gap apart is allowed: a neighbour at 100 of width 200 with gap 10 reaches
    // 310, and a piece at x 310 passes.
    if (box.x + box.w + gap > x && x + u + gap > box.x && box.y + box.h + gap > y && y + v + gap > box.y)
      return std::nullopt;
  }
  return PlacePieceRequest{piece_id, board, x, y, rotation_deg};
}

void LayoutPane::set_zoom(double value) {
  std::lock_guard guard(lock);
  zoom = value;
  // The reach is 10 divided by the zoom, at most 8: zoom 2 gives 5, zoom 1 would give 10 and is
  // held at 8. A zoom of 0 or less also gives 8, and the test before the division keeps it from
  // dividing by zero.
  snap_tolerance = value > 0 && 10.0 / value < 8.0 ? 10.0 / value : 8.0;
}

void LayoutPane::set_board_frames(const BoardFrames& frames) {
  {
    std::lock_guard guard(lock);
    // The sheet reports its frames after every redraw; unchanged frames
    // change nothing shown.
    if (board_origins == frames.board_origins && board_width == frames.board_width &&
        board_length == frames.board_length)
      return;
    board_origins = frames.board_origins;
    board_width = frames.board_width;
    board_length = frames.board_length;
  }
  // placed_overlay skips pieces on boards without a frame, so new frames can bring pieces into
  // view.
  push_view(*this);
}

// Starts a drag when the point hits a placed piece and answers whether it did. Nothing is selected
// or moved yet; release decides between a click and a drag.
bool LayoutPane::press(SheetPoint point) {
  std::lock_guard guard(lock);
  if (!manual_layout_held(*this)) return false;
  const std::vector<client::LayoutPlacement>& placements = layout->placements;
  // The piece drawn last lies on top and is hit first.
  for (auto it = placements.rbegin(); it != placements.rend(); ++it) {
    if (it->board < 0 || static_cast<std::size_t>(it->board) >= board_origins.size()) continue;
    const auto [ox, oy] = board_origins[static_cast<std::size_t>(it->board)];
    const auto [w, h] = piece_extents(*this, it->piece_id.text(), it->rotation_deg);
    const double left = ox + it->x;
    // The piece's lower edge on the sheet; its box reaches up from there to bottom - h. The hit
    // test uses the whole rectangle, not the outline's shape, and a piece without an outline is
    // hit at its corner point alone.
    const double bottom = oy + board_length - it->y;
    if (left <= point.first && point.first <= left + w && bottom - h <= point.second && point.second <= bottom) {
      drag = LayoutDrag{it->piece_id.text(), point, point};
      return true;
    }
  }
  return false;
}

void LayoutPane::drag_to(SheetPoint point) {
  {
    std::lock_guard guard(lock);
    if (drag) drag->current = point;
  }
  push_view(*this);
}

// Ends a press in one of three ways: with no drag running it places the armed piece, a short
// movement selects the pressed piece, a longer one moves it. What to do is decided under the lock;
// sending, status and push follow after it is released.
void LayoutPane::release(SheetPoint point) {
  std::optional<LayoutDrag> dragged;
  {
    std::lock_guard guard(lock);
    // The drag is taken out first, so each path below, early returns included, leaves none
    // running.
    dragged = std::exchange(drag, std::nullopt);
  }
  std::optional<PlacePieceRequest> request;
  bool refused = false;
  bool push = false;
  {
    std::lock_guard guard(lock);
    if (!dragged) {
      // A click that pressed no placed piece places the armed one.
      if (!manual_layout_held(*this) || !armed_piece) return;
      const std::optional<std::size_t> board = board_at(*this, point);
      if (!board) return;
      const auto [ox, oy] = board_origins[*board];
      // The clicked point becomes the piece's lower left corner, with y turned to count from the
      // bottom: on a board 2000 long with its origin at 0, a click at (300, 1500) asks for x 300,
      // y 500.
      request = compute_placement(*this, *armed_piece, static_cast<std::int32_t>(*board), point.first - ox,
                                  board_length - (point.second - oy), armed_rotation);
      // The zoom scales the movement before the test, so the limit of 3 doesn't depend on
      // magnification: a move of 2 sheet units counts as a drag at zoom 2 (4) but as a click at
      // zoom 1.
      refused = !request;
    } else if (std::hypot(point.first - dragged->start.first, point.second - dragged->start.second) * zoom >= 3.0) {
      push = true;
      const std::vector<PlacedPiece> pieces = placed_pieces(*this);
      const auto found = std::ranges::find_if(
          pieces, [&](const PlacedPiece& piece) { return piece.placement.piece_id.text() == dragged->piece_id; });
      if (found != pieces.end() && found->placement.board >= 0 &&
          static_cast<std::size_t>(found->placement.board) < board_origins.size()) {
        const client::LayoutPlacement& placed = found->placement;
        const auto [ox, oy] = board_origins[static_cast<std::size_t>(placed.board)];
        // The lower left corner after the move, in sheet coordinates. It picks the target board,
        // so a piece can change boards. From x 100, y 100 on a board 2000 long at origin 0, a drag
        // by (50, -30) puts it at (150, 1870), which is x 150, y 130.
        const SheetPoint corner{ox + placed.x + point.first - dragged->start.first,
                                oy + board_length - placed.y + point.second - dragged->start.second};
        if (const std::optional<std::size_t> board = board_at(*this, corner)) {
          const auto [tx, ty] = board_origins[*board];
          request = compute_placement(*this, placed.piece_id.text(), static_cast<std::int32_t>(*board), corner.first - tx,
                                      board_length - (corner.second - ty), placed.rotation_deg);
          refused = !request;
          // With the drag gone, a push now would draw the piece back at its old place. That is
          // wanted for a refused pose or a drop outside the boards, but not while a request is on
          // its way, whose answer apply_layout pushes.
          push = refused;
        }
      }
    } else {
      // A press and release in place selects the piece.
      selected_piece = dragged->piece_id;
      armed_piece.reset();
      push = true;
    }
  }
  if (request) send_place(*this, *request);
  if (refused) access->show_status(std::string(kCantPlaceThere));
  if (push) push_view(*this);
}

// The common path for layout writes: `call` runs on the Writes lane and its layout comes back to
// apply_layout_answer. False, with nothing marked or sent, when no design is open.
bool start_layout_write(LayoutPane& layout, LayoutWriteCall call) {
  const std::optional<std::string> design_id = layout.access->current_design_id();
  if (!design_id) return false;
  // Marked before the answer is known, so the design counts as changed even if the write is then
  // refused.
  call_hook(layout.mark_design_changed);
  layout.access->lane(LaneKind::Writes)([client = shown_stock_client(layout), design_id = *design_id,
                                         call = std::move(call), weak = layout.self,
                                         ui = layout.access->ui_executor()]() mutable {
    client::ClientResult<client::LayoutView> result = call(client, design_id);
    (*ui)([weak, design_id, result = std::move(result)]() mutable {
      if (std::shared_ptr<LayoutPane> live = weak.lock()) apply_layout_answer(*live, design_id, std::move(result));
    });
  });
  return true;
}

// Unlike finish_fetch it leaves the fetch flags alone, since a write isn't counted as the fetch in
// flight.
void apply_layout_answer(LayoutPane& layout, const std::string& design_id,
                         client::ClientResult<client::LayoutView> result) {
  // The design changed while the write ran: its layout would stand over the
  // design shown, its refusal name a gone design ("unknown design: ..."), and
  // the change asked for a fresh fetch.
  if (layout.access->current_design_id() != design_id) return;
  if (!result) {
    if (refusal_dropped(*layout.access, design_id, result.error())) return;
    layout.access->show_status("Layout: " + result.error().message);
    return;
  }
  apply_layout(layout, std::move(*result));
}

client::ClientResult<client::LayoutView> place_piece_task(const client::Client& client, const std::string& design_id,
                                                          const PlacePieceRequest& request) {
  return client::post_for_layout(
      client, client::stock_scoped_path(client, design_id, "/layout/place"),
      client::layout_place_body(client::PieceKey(request.piece_id), request.board, request.x, request.y, request.rotation_deg));
}

void send_place(LayoutPane& layout, const PlacePieceRequest& request) {
  start_layout_write(layout, [request](const client::Client& client, const std::string& design_id) {
    return place_piece_task(client, design_id, request);
  });
}

void rotate(LayoutPane& layout, std::int32_t delta) {
  std::optional<PlacePieceRequest> request;
  {
    std::lock_guard guard(layout.lock);
    if (layout.armed_piece) {
      // Turning an armed piece sends nothing; the turn is kept and goes out with the click that
      // places it.
      layout.armed_rotation = turn_in_circle(static_cast<std::int64_t>(layout.armed_rotation) + delta);
    } else if (layout.selected_piece && layout.layout) {
      const std::vector<client::LayoutPlacement>& placements = layout.layout->placements;
      const auto found = std::ranges::find(placements, client::PieceKey(*layout.selected_piece), &client::LayoutPlacement::piece_id);
      if (found != placements.end()) {
        // The corner stays and the extents swap, so the pose is clamped, snapped and tested
        // afresh. A piece 300 wide at x 900 on a board of 1200 becomes 600 wide when turned and
        // moves to x 600. If the new pose is refused, no write is sent and the piece keeps its
        // turn.
        request = compute_placement(layout, found->piece_id.text(), found->board, found->x, found->y,
                                    turn_in_circle(static_cast<std::int64_t>(found->rotation_deg) + delta));
      }
    }
  }
  if (request) {
    send_place(layout, *request);
  } else {
    push_view(layout);
  }
}

client::ClientResult<client::LayoutView> reseed_layout_task(const client::Client& client, const std::string& design_id) {
  // Switches to automatic and back to manual in one task, so no other write of this pane's lane
  // task comes between the two calls. A failure here ends it before the second call, and the
  // second answer is the one shown.
  KOLVO_TRY(client::LayoutView dropped, client::set_layout_mode(client, design_id, "auto"));
  (void)dropped;
  return client::set_layout_mode(client, design_id, "manual");
}

client::ClientResult<client::LayoutView> auto_fill_task(const client::Client& client, const std::string& design_id) {
  return client::post_for_layout(client, client::stock_scoped_path(client, design_id, "/layout/auto"),
                                 nlohmann::ordered_json::object());
}

client::ClientResult<client::LayoutView> unplace_piece_task(const client::Client& client, const std::string& design_id,
                                                            const std::string& piece_id) {
  return client::post_for_layout(client, client::stock_scoped_path(client, design_id, "/layout/unplace"),
                                 nlohmann::ordered_json{{"piece_id", piece_id}});
}

// Answers whether the action's name is known, not whether anything was sent: a known action
// returns true even with nothing selected or no design open.
bool layout_action(LayoutPane& layout, std::string_view action) {
  if (action == "rotate_left") {
    rotate(layout, 90);
  } else if (action == "rotate_right") {
    rotate(layout, -90);
  } else if (action == "reseed") {
    start_layout_write(layout, reseed_layout_task);
  } else if (action == "auto_fill") {
    start_layout_write(layout, auto_fill_task);
  } else if (action == "unplace") {
    std::optional<std::string> selected;
    {
      std::lock_guard guard(layout.lock);
      // The selection is taken out before the write is sent, so a second unplace before the answer
      // finds nothing selected and sends nothing.
      selected = std::exchange(layout.selected_piece, std::nullopt);
      layout.armed_piece.reset();
    }
    if (selected) {
      start_layout_write(layout, [piece_id = *selected](const client::Client& client, const std::string& design_id) {
        return unplace_piece_task(client, design_id, piece_id);
      });
    }
  } else {
    return false;
  }
  return true;
}

client::ClientResult<client::LayoutView> send_layout_mode(const client::Client& client, const std::string& design_id,
                                                          const std::string& mode) {
  return client::set_layout_mode(client, design_id, mode);
}

void switch_layout_mode(LayoutPane& layout, std::string_view mode) {
  // The mode is copied into the task, since the caller's view may be gone by the time the lane
  // runs it.
  start_layout_write(layout, [mode = std::string(mode)](const client::Client& client, const std::string& design_id) {
    return send_layout_mode(client, design_id, mode);
  });
}

// The switch shows its own tick; the flag counts from the next drag or
// placing.
void set_layout_snap(LayoutPane& layout, bool on) {
  std::lock_guard guard(layout.lock);
  layout.snap = on;
}

}  // namespace kolvo::ui
