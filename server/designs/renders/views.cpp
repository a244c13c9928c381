/*
 * Turns a landed nest into JSON: where the parts and their holding tabs lie on the sheet, the
 * stock's sizing figures and one piece's outline; the cut list is served as well and needs no
 * nest. The nest-based routes hand a lambda to the view frame, which calls it with the landed job.
 * Geometry failures travel as NestError and become API errors in nest_failure, while failures of
 * the JSON text go through json_view_answer. Placements and tabs build their grid from the same
 * four values, so their coordinates agree; a change to one must be made to the other.
 */
#include "server/designs/renders/views.h"

#include <cmath>
#include <limits>
#include <utility>

#include "api_model/events.h"
#include "api_model/json_text.h"
#include "document/settings/board_mark.h"
#include "export/boards/board_layers.h"
#include "formats/svg_writer.h"
#include "export/panel_svg/export_prep.h"
#include "export/panel_svg/panel_svg.h"
#include "export/panels/window_tabs.h"
#include "job/layout_check.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/renders/view_frame.h"
#include "server/designs/summary/sheet_summary.h"
#include "server/export/panels/stock_panels.h"

namespace kolvo::server {

namespace {

using api_model::ArrayWriter;
using api_model::JsonSink;
using api_model::ObjectWriter;
using nest::NestError;

constexpr double kDefaultTool = 3.175;

// In C++ % keeps the sign of the dividend, hence the second step: -1 gives -1, then 3; 6 gives 2;
// -4 gives 0.
std::uint32_t quarter_turns(std::int32_t turns) { return static_cast<std::uint32_t>(((turns % 4) + 4) % 4); }

// The pointer reaches into job.parts and lasts only as long as the job does. A part without
// geometry is refused like a bad index, so callers dereference geometry unchecked.
Result<const part::JobPart*, NestError> job_part(const job::JobNest& job, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= job.parts.size() || !job.parts[index].geometry)
    return fail(NestError::input("no part " + std::to_string(index)));
  return &job.parts[static_cast<std::size_t>(index)];
}

// The linear part by quarter turns: the turn (x, y) -> (-y, x) applied q
// times, then y flipped; the zeros keep the signs clients expect.
SvgMatrix turn_affine(std::uint32_t q) {
  // For q = 1 the turn takes (x, y) to (-y, x) and the flip makes that (-y, -x), which is a = 0, b
  // = -1, c = -1, d = 0 with x' = ax + cy and y' = bx + dy. The offsets e and f stay 0 for the
  // caller to fill in.
  switch (q % 4) {
    case 1:
      return {-0.0, -1.0, -1.0, -0.0, 0.0, 0.0};
    case 2:
      return {-1.0, 0.0, -0.0, 1.0, 0.0, 0.0};
    case 3:
      return {0.0, 1.0, 1.0, 0.0, 0.0, 0.0};
    default:
      return {1.0, -0.0, 0.0, -1.0, 0.0, 0.0};
  }
}

double round_milli(double value) { return std::round(value * 1000.0) / 1000.0; }

Result<service::Response, ApiError> nest_failure(const NestError& error) {
  return Unexpected<ApiError>{api_error_from_edit("invalid_request", nest_error_to_message(error))};
}

Result<std::string> tab_points_json(const std::vector<TabPoint>& points) {
  JsonSink sink(32 + points.size() * 32);
  ArrayWriter array(sink);
  for (const TabPoint& point : points) {
    // next() comes before every element, and the element's object is ended before the following
    // one starts, since both write into the same sink.
    KOLVO_TRY_STATUS(array.next());
    ObjectWriter object(sink);
    KOLVO_TRY_STATUS(api_model::json_field_f64(object, "x", point.x));
    KOLVO_TRY_STATUS(api_model::json_field_f64(object, "y", point.y));
    KOLVO_TRY_STATUS(api_model::json_end_object(object));
  }
  KOLVO_TRY_STATUS(api_model::json_end_array(array));
  return std::move(sink).take();
}

// The outline moved so that its box starts at the origin, as closed path data.
Result<std::string, NestError> origin_path(const geometry::Polygon& outline) {
  const geometry::Rect box = outline.bounds();
  geometry::Path path = document::close_path(geometry::Path{outline.vertices(), outline.edge_arcs()});
  // A box from (-5, 2) moves the vertex (0, 2) to (5, 0).
  for (geometry::Point& p : path.vertices) p = {p.x - box.min_x, p.y - box.min_y};
  // Arc centres are absolute points, not offsets from a vertex, so they must move by the same
  // amount or the curves would no longer meet their ends.
  for (geometry::EdgeArc& arc : path.arcs) arc.centre = {arc.centre.x - box.min_x, arc.centre.y - box.min_y};
  std::string text;
  if (const SvgStatus written = formats::write_path_data(text, path, true); !written)
    return fail(exporting::svg_error_message(written.error()));
  return text;
}

}  // namespace

// Turns each part in its own frame, measures the turned box, and chooses the offsets that put that
// box's lower corner at the placement's point on its board.
Result<std::vector<PartPlacement>, NestError> part_placements(const job::JobNest& job) {
  const exporting::PanelGrid grid =
      exporting::panel_grid(job.boards.size(), job.sheet.width, job.sheet.length, job.sheet.keep_stock);
  std::vector<PartPlacement> out;
  for (std::size_t k = 0; k < job.boards.size(); ++k) {
    for (const nest::Placement& p : job.boards[k].placements) {
      KOLVO_TRY(const part::JobPart* part, job_part(job, p.part));
      const std::uint32_t q = quarter_turns(p.turns);
      // This turn must be the same one turn_affine(q) describes, because the offsets below correct
      // the matrix by the box measured here.
      KOLVO_TRY(const part::PartGeometry turned, nest::nest_result(part->geometry->turned(q)));
      const geometry::Rect& own = part->geometry->outline.bounds();
      const geometry::Rect& box = turned.outline.bounds();
      PartPlacement record;
      record.name = part->geometry->name;
      record.scope = part->item;
      record.index = p.part;
      // Taken before turning: an 80 by 50 part placed with one quarter turn still reports 80 by
      // 50, although it covers 50 by 80 on the sheet.
      record.local_width = own.max_x - own.min_x;
      record.local_height = own.max_y - own.min_y;
      record.affine = turn_affine(q);
      // An 80 by 50 part with its corner at the origin spans x -50 to 0 after one quarter turn.
      // Placed at x 15 on a board with offset 0 it gets e = 0 + 15 + 50 = 65, so its left edge
      // lands at -50 + 65 = 15.
      record.affine.e = grid.x_offset(k) + p.x - box.min_x;
      // The signs are reversed against e because sheet y runs down: a turned y comes out at flip_y
      // - (p.y + y - box.min_y).
      record.affine.f = grid.flip_y(k) - p.y + box.min_y;
      out.push_back(std::move(record));
    }
  }
  return out;
}

Result<std::string> part_placements_json(const std::vector<PartPlacement>& placements) {
  JsonSink sink(32 + placements.size() * 192);
  ArrayWriter array(sink);
  for (const PartPlacement& p : placements) {
    KOLVO_TRY_STATUS(array.next());
    ObjectWriter object(sink);
    KOLVO_TRY_STATUS(api_model::json_field_str(object, "name", p.name));
    KOLVO_TRY_STATUS(api_model::json_field_str(object, "scope", p.scope));
    KOLVO_TRY_STATUS(api_model::json_field_i32(object, "index", p.index));
    KOLVO_TRY_STATUS(api_model::json_field_f64(object, "local_width", p.local_width));
    KOLVO_TRY_STATUS(api_model::json_field_f64(object, "local_height", p.local_height));
    // The nested object shares the sink with its parent, so it has to be ended before the parent
    // is.
    KOLVO_TRY(ObjectWriter affine, api_model::json_begin_object(object, "affine"));
    KOLVO_TRY_STATUS(api_model::json_field_f64(affine, "a", p.affine.a));
    KOLVO_TRY_STATUS(api_model::json_field_f64(affine, "b", p.affine.b));
    KOLVO_TRY_STATUS(api_model::json_field_f64(affine, "c", p.affine.c));
    KOLVO_TRY_STATUS(api_model::json_field_f64(affine, "d", p.affine.d));
    KOLVO_TRY_STATUS(api_model::json_field_f64(affine, "e", p.affine.e));
    KOLVO_TRY_STATUS(api_model::json_field_f64(affine, "f", p.affine.f));
    KOLVO_TRY_STATUS(api_model::json_end_object(affine));
    KOLVO_TRY_STATUS(api_model::json_end_object(object));
  }
  KOLVO_TRY_STATUS(api_model::json_end_array(array));
  return std::move(sink).take();
}

// Drops off-board pieces, checks the layout, has the router panels worked out, then walks boards
// and placements by index, matching each placement to its holder entry. The steps depend on that
// order, as the panels are made from the filtered job.
Result<std::vector<TabPoint>, NestError> tab_points(const job::JobNest& nested, const mark_base::Settings& settings) {
  if (current_token_cancelled()) return fail(NestError::cancelled());
  // As on the sheet, a hand placement off its board is left out (the
  // design's warnings name it) and the rest are shown.
  KOLVO_TRY(const std::vector<job::OffBoardPiece> off, job::off_board_pieces(nested));
  // The job is copied only when a piece has to go. The copy must outlive `job`, which refers
  // either to it or to the caller's nest.
  const std::optional<job::JobNest> on_boards =
      off.empty() ? std::nullopt : std::optional(job::without_pieces(nested, off));
  const job::JobNest& job = on_boards ? *on_boards : nested;
  KOLVO_TRY_STATUS(job::place_board_parts(job));
  const double tool = settings.number("TOOL", kDefaultTool);
  KOLVO_TRY(const std::vector<exporting::TabbedPanel> panels, exporting::check_router_hold(job, settings, tool));
  const exporting::PanelGrid grid =
      exporting::panel_grid(job.boards.size(), job.sheet.width, job.sheet.length, job.sheet.keep_stock);
  std::vector<TabPoint> out;
  for (std::size_t k = 0; k < job.boards.size(); ++k) {
    // Fewer panels than boards is an error rather than a shorter list, so a client never takes
    // missing tabs for none needed. The number in the message counts from 1.
    if (k >= panels.size()) return fail(NestError::input("no hold for panel " + std::to_string(k + 1)));
    const exporting::TabbedPanel& panel = panels[k];
    const double ox = grid.x_offset(k), by = grid.flip_y(k);
    // Board y runs up and sheet y down: with ox = 210 and by = 100 the point (12.34567, 20)
    // becomes (222.346, 80).
    const auto emit = [&](geometry::Point p) { out.push_back({round_milli(ox + p.x), round_milli(by - p.y)}); };
    const std::vector<nest::Placement>& placements = job.boards[k].placements;
    for (std::size_t j = 0; j < placements.size(); ++j) {
      const nest::Placement& p = placements[j];
      KOLVO_TRY(const part::JobPart* part, job_part(job, p.part));
      // The tab spots are positions along the placed outline, so the part has to be turned and
      // moved onto the board before spot_point can resolve them.
      KOLVO_TRY(const part::PartGeometry placed,
                nest::nest_result(part->geometry->placed({p.x, p.y, p.part, quarter_turns(p.turns)})));
      // Skipped only after the part was looked up and placed, so a bad part index still fails even
      // where there is no holder entry.
      if (j >= panel.holders.size()) continue;
      const exporting::PieceTabs& tabs = panel.holders[j];
      // A piece whose outline is not cut gives no outline tabs, but the tabs of its holes are
      // still listed below.
      if (placed.cut)
        for (const exporting::OutlineSpot& spot : tabs.tabs) emit(exporting::spot_point(placed.outline, spot));
      // Tab lists and holes are paired by index; the shorter of the two sets the end.
      for (std::size_t h = 0; h < tabs.inner_tabs.size() && h < placed.holes.size(); ++h)
        for (const exporting::OutlineSpot& spot : tabs.inner_tabs[h]) emit(exporting::spot_point(placed.holes[h], spot));
    }
  }
  return out;
}

service::Response placements_route(const AppState& state, service::Request& request) {
  return stock_view_route(state, request, [](DesignSession&, const NestedJob& job) -> Result<service::Response, ApiError> {
    Result<std::vector<PartPlacement>, NestError> records = part_placements(*job);
    if (!records) return nest_failure(records.error());
    return json_view_answer(part_placements_json(*records), "getPlacements");
  });
}

// Does by hand what stock_view_route does, because the work needs the trimmed stock id as well, to
// find the settings.
service::Response tabs_route(const AppState& state, service::Request& request) {
  FrameResult<std::optional<std::string>> stock = extract_stock_query(request);
  if (!stock) return std::move(stock.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  const std::optional<std::string> stock_id = trimmed_stock(*stock);
  return answer_stock_view(
      std::move(*session), stock_id,
      [stock_id](DesignSession& open, const NestedJob& job) -> Result<service::Response, ApiError> {
        // Asked for when the work runs, after any wait for the nest, not when the request came in.
        EditResult<mark_base::Settings> settings = stock_export_settings(open, stock_id);
        if (!settings) return Unexpected<ApiError>{api_error_from_edit("invalid_request", settings.error())};
        Result<std::vector<TabPoint>, NestError> points = tab_points(*job, *settings);
        if (!points) return nest_failure(points.error());
        return json_view_answer(tab_points_json(*points), "getTabs");
      });
}

// Joins two sources: the part counts from the slot as it is now, and the measure of the job handed
// in, reused when it is still the slot's own.
service::Response sizing_route(const AppState& state, service::Request& request) {
  FrameResult<std::optional<std::string>> stock = extract_stock_query(request);
  if (!stock) return std::move(stock.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  const std::optional<std::string> stock_id = trimmed_stock(*stock);
  return answer_stock_view(
      std::move(*session), stock_id,
      [stock_id](DesignSession& open, const NestedJob& job) -> Result<service::Response, ApiError> {
        // The part counts and the nest's measure as it landed are read under
        // the mutex; a measure not kept is made after it is released, so an
        // edit never waits for a report.
        PartCounts counts;
        std::shared_ptr<const api_model::SheetSummary> measured;  // the job's, as it landed
        {
          std::lock_guard lock(open.mutex);
          // The default id is session state, so it is resolved under the mutex too. If the slot is
          // gone, the counts keep their initial values and the job is measured afresh.
          const std::string id = stock_id.value_or(open.state.stocks.default_id);
          if (const NestSlot* slot = open.state.nest_slots.find(id)) {
            counts = part_counts(slot->parts);
            // Another nest may have landed since this job was handed over; its summary would
            // describe different boards, so it is used only when the jobs match.
            if (slot->last_good == job) measured = slot->last_good_summary;
          }
        }
        Result<api_model::SheetSummary> summary = measured != nullptr ? with_part_counts(*measured, counts)
                                                                      : [&]() -> Result<api_model::SheetSummary> {
          // KOLVO_TRY returns from this inner lambda, so a failed measure ends up in `summary` and
          // is answered below.
          KOLVO_TRY(api_model::SheetSummary nested, nest_sheet_summary(*job));
          return with_part_counts(std::move(nested), counts);
        }();
        if (!summary) return Unexpected<ApiError>{api_error("invalid_request", summary.error().message)};
        JsonSink sink(128);
        if (const Status written = api_model::json_write_sheet_summary(sink, *summary); !written)
          return json_view_answer(fail(written.error()), "checkSizing");
        return json_view_answer(std::move(sink).take(), "checkSizing");
      });
}

// Reads the design's own cut list, so it answers at once even while a nest is running. Names and
// quantities are copied under the mutex and the JSON is written after its release.
service::Response parts_route(const AppState& state, service::Request& request) {
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  std::vector<std::pair<std::string, std::uint32_t>> copied;
  {
    std::lock_guard lock((*session)->mutex);
    copied.reserve((*session)->state.parts.size());
    for (const part::SharedCutListEntry& entry : (*session)->state.parts)
      copied.emplace_back(entry.geometry->name, entry.quantity);
  }
  // Lets go of the session before the text is built. The lock's block must have ended by then,
  // since this may be the last reference to the object that holds the mutex.
  session->reset();
  JsonSink sink(32 + copied.size() * 48);
  ArrayWriter array(sink);
  // Quantities are unsigned but the field is a signed 32-bit number, so larger ones are written as
  // 2147483647; a plain cast would turn 3000000000 into -1294967296.
  for (const auto& [name, quantity] : copied) {
    (void)array.next();
    ObjectWriter object(sink);
    (void)api_model::json_field_str(object, "name", name);
    (void)api_model::json_field_i32(
        object, "quantity",
        static_cast<std::int32_t>(std::min<std::uint32_t>(quantity, std::numeric_limits<std::int32_t>::max())));
    (void)api_model::json_end_object(object);
  }
  (void)api_model::json_end_array(array);
  Result<service::Response, ApiError> answer = json_view_answer(std::move(sink).take(), "getParts");
  return answer ? std::move(*answer) : error_response(std::move(answer.error()));
}

service::Response piece_outline_route(const AppState& state, service::Request& request) {
  // Held as a string of its own, since the lambda may run long after this function has returned.
  const std::string piece_id = path_param(request, "piece");
  return stock_view_route(
      state, request, [piece_id](DesignSession&, const NestedJob& job) -> Result<service::Response, ApiError> {
        const part::JobPart* found = nullptr;
        for (const part::JobPart& part : job->parts) {
          // Labels have the form "0/plate#1" and must match exactly. The first match that has
          // geometry wins.
          if (part.label == piece_id && part.geometry != nullptr) {
            found = &part;
            break;
          }
        }
        // Known only once the nest has landed, so a request for an unknown piece waits like any
        // other.
        if (found == nullptr) return Unexpected<ApiError>{api_error("not_found", unknown_piece_message("pieceId", piece_id))};
        const geometry::Polygon& outline = found->geometry->outline;
        // The same box that origin_path subtracts, so the path lies within 0 to width and 0 to
        // height. The outline is the part's own, without the turn of its placement.
        const geometry::Rect box = outline.bounds();
        Result<std::string, NestError> path = origin_path(outline);
        if (!path) return nest_failure(path.error());
        JsonSink sink(64 + path->size());
        ObjectWriter object(sink);
        (void)api_model::json_field_str(object, "piece_id", found->label);
        (void)api_model::json_field_f64(object, "width", box.max_x - box.min_x);
        (void)api_model::json_field_f64(object, "height", box.max_y - box.min_y);
        (void)api_model::json_field_str(object, "path", *path);
        (void)api_model::json_end_object(object);
        return json_view_answer(std::move(sink).take(), "getPieceOutline");
      });
}

}  // namespace kolvo::server
