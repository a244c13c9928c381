/*
 * Answers a request for a stock's sheet as an SVG image. The query is read first, then the design
 * is looked up, and then one of three paths is taken: a front face with a positive board width
 * nests the stock's parts again, while the other requests draw the existing nested job from the
 * front or from behind. The session mutex is held only for short reads of state, not while nesting
 * or drawing in this code. Nest and drawing failures become API errors, so a partly drawn sheet is
 * not sent.
 */
#include "server/designs/renders/sheet.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include "base/cancellation.h"
#include "base/float_text.h"
#include "base/unicode.h"
#include "document/settings/machining_settings.h"
#include "export/boards/board_layers.h"
#include "formats/svg_writer.h"
#include "export/panel_svg/cam_paths.h"
#include "export/panel_svg/export_prep.h"
#include "export/panel_svg/panel_svg.h"
#include "export/panel_svg/piece_group_memo.h"
#include "job/layout_check.h"
#include "job/nest_parts.h"
#include "part/contour_builder.h"
#include "part/part_faces.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/renders/view_frame.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

namespace {

using nest::NestError;

// Turns the writer's status into the error type of the drawing code, so that KOLVO_TRY_STATUS can
// return it directly.
Result<void, NestError> svg_status(SvgStatus status) {
  if (!status) return fail(exporting::svg_error_message(status.error()));
  return {};
}

// The decimal syntax of a double: an optional sign, digits with an optional
// fraction and exponent, or inf, infinity and nan in any case.
std::optional<double> parse_board(std::string_view text) {
  std::string_view digits = text;
  // std::from_chars does not accept a leading plus, so one is dropped here and "+600" reads as
  // 600.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // The parenthesis test is needed because from_chars would otherwise accept the "nan(...)" form.
  if (digits.empty() || digits.front() == '+' || digits.find('(') != std::string_view::npos) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text has to be consumed, so "12mm" is refused. Testing this before the range error
  // also refuses "1e400x", which would otherwise pass as infinity.
  if (end != digits.data() + digits.size()) return std::nullopt;
  // Out of range still reads as a double (1e400 is infinity, 1e-400 zero);
  // from_chars leaves the value alone then.
  if (error == std::errc::result_out_of_range) return read_out_of_range_decimal(text);
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::optional<std::string> trimmed(const std::optional<std::string>& text) { return trimmed_stock(text); }

service::Response invalid(std::string message) {
  return error_response(api_error("invalid_request", std::move(message)));
}

Result<service::Response, ApiError> svg_answer(Result<std::string, NestError> svg) {
  if (!svg) return Unexpected<ApiError>{api_error_from_edit("invalid_request", nest_error_to_message(svg.error()))};
  return response_with_content_type(std::move(*svg), "image/svg+xml");
}

// Cancels the trial nest's token once the design closes or the server stops,
// looked at whenever the nest reports a step.
class TrialNestWatch final : public job::ProgressSink {
 public:
  // The watch cancels its own copy of the token, which stops the nest only because copies share
  // one cancelled state. Holding the session by shared pointer keeps its mutex valid for as long
  // as the nest can report.
  TrialNestWatch(std::shared_ptr<DesignSession> session, CancelToken token)
      : session_(std::move(session)), token_(std::move(token)) {}
  void report(std::string_view, std::uint64_t, std::uint64_t) override {
    // The nest threads are held weakly, so a null lock means their owner is gone and counts as
    // closed. The session mutex is taken only if that test has not settled the matter, and is
    // released before the cancel.
    const std::shared_ptr<NestThreads> threads = session_->nests.lock();
    bool closed = threads == nullptr || threads->closed();
    if (!closed) {
      std::lock_guard lock(session_->mutex);
      closed = session_->state.closed;
    }
    if (closed) token_.cancel();
  }

 private:
  std::shared_ptr<DesignSession> session_;
  CancelToken token_;
};

// The stock's parts of its last build nested afresh on boards `board` wide,
// never waiting for a nest in flight.
service::Response trial_sheet(const std::shared_ptr<DesignSession>& session, const SheetQuery& query) {
  EditResult<document::ParamSet> params = session_stock_params(*session, query.stock);
  if (!params) return error_response(api_error_from_edit("invalid_request", params.error()));
  PartList parts;
  {
    // The slot pointer is used only under the lock, and the parts are copied out so the nest can
    // run without it. A stock with no slot leaves the list empty. The default stock id is read
    // under the same lock.
    std::lock_guard lock(session->mutex);
    const std::string id = query.stock.value_or(session->state.stocks.default_id);
    if (const NestSlot* slot = session->state.nest_slots.find(id)) parts = slot->parts;
  }
  const mark_base::Settings settings = params_to_map(*params);
  const double length = document::sheet_length_setting(settings);  // as the stock's own nest reads it
  const CancelToken token;
  // The watch acts only when the nest reports a step, so a server that is already stopping has to
  // cancel the token before the nest starts.
  if (const std::shared_ptr<NestThreads> threads = session->nests.lock(); threads == nullptr || threads->closed())
    token.cancel();
  auto watch = std::make_shared<TrialNestWatch>(session, token);
  // Only the board width comes from the query; the sheet length and kept stock still come from the
  // stock's settings.
  Result<job::JobNest, NestError> nested = run_with_token(&token, [&] {
    return job::nest_shared_parts(parts, query.board, length, document::keep_stock_setting(settings), watch);
  });
  if (!nested) return invalid(nested.error().text());
  Result<service::Response, ApiError> answer = svg_answer(run_with_token(&token, [&] {
    return exporting::write_panel_svg(*nested, nested->sheet.keep_stock, nested->sheet.cut_width, nullptr);
  }));
  return answer ? std::move(*answer) : error_response(std::move(answer.error()));
}

// The session's memo of the sheet's piece groups, made on first use.
std::shared_ptr<exporting::PieceGroupMemo> sheet_groups(DesignSession& session) {
  // The lock covers both the test and the creation, so two requests arriving together share one
  // memo instead of each making their own.
  std::lock_guard guard(session.sheet_groups_lock);
  if (!session.sheet_groups) session.sheet_groups = std::make_shared<exporting::PieceGroupMemo>();
  return session.sheet_groups;
}

}  // namespace

FrameResult<SheetQuery> read_sheet_query(const service::Request& request) {
  FrameResult<std::optional<std::string>> board = extract_query_text(request, "board");
  if (!board) return Unexpected<FrameRefusal>{std::move(board.error())};
  FrameResult<std::optional<std::string>> face = extract_query_text(request, "face");
  if (!face) return Unexpected<FrameRefusal>{std::move(face.error())};
  // All three keys are extracted before any value is parsed, so a repeated stock key is refused
  // ahead of a board that is not a number.
  FrameResult<std::optional<std::string>> stock = extract_stock_query(request);
  if (!stock) return Unexpected<FrameRefusal>{std::move(stock.error())};

  SheetQuery query;
  if (const std::optional<std::string> text = trimmed(*board)) {
    const std::optional<double> width = parse_board(*text);
    if (!width) return Unexpected<FrameRefusal>{invalid("board must be a number: " + *text)};
    // A trial board wider than any stock would nest without end: refused,
    // infinity with it. NaN compares false and keeps the stock's own job.
    if (*width > kMaxSheetBoard)
      return Unexpected<FrameRefusal>{invalid("board must be at most 3000 mm: " + *text)};
    // Zero, negative and NaN widths are stored as they are; sheet_route's `board > 0` test is
    // false for them, which selects the stock's own job.
    query.board = *width;
  }
  if (const std::optional<std::string> text = trimmed(*face)) {
    // The match is exact after trimming: "Back" is refused, while "front" and an absent value both
    // keep the default.
    if (*text == "back") {
      query.face = SheetFace::Back;
    } else if (*text != "front") {
      return Unexpected<FrameRefusal>{invalid("face must be front or back: " + *text)};
    }
  }
  query.stock = trimmed(*stock);
  return query;
}

// Each piece is placed on its board first, then mirrored about x = w / 2, then shifted to its
// board's place in the grid. The order matters: on a board 600 wide, a point at x = 100 goes to
// 500 before the grid offset is added, and shifting first would mirror it about the wrong line.
Result<std::string, NestError> write_back_sheet(const job::JobNest& job, double board_gap,
                                                job::ProgressSink* progress) {
  if (current_token_cancelled()) return fail(NestError::cancelled());
  KOLVO_TRY_STATUS(job::place_board_parts(job));
  // Pieces are counted over all boards beforehand, so progress runs against one fixed total.
  std::uint64_t total = 0;
  for (const nest::NestBoard& board : job.boards) total += board.placements.size();
  const double w = job.sheet.width;
  const exporting::PanelGrid grid = exporting::panel_grid(job.boards.size(), w, job.sheet.length, board_gap);
  const exporting::MarkRoles furniture = exporting::mark_role_set("datum", "pin");
  formats::SvgWriter writer(grid.width, grid.height);
  std::uint64_t done = 0;
  for (std::size_t k = 0; k < job.boards.size(); ++k) {
    const double x_offset = grid.x_offset(k), flip_y = grid.flip_y(k);
    for (const nest::Placement& p : job.boards[k].placements) {
      if (current_token_cancelled()) return fail(NestError::cancelled());
      // The negative test comes before the cast, which would turn -1 into a huge index.
      if (p.part < 0 || static_cast<std::size_t>(p.part) >= job.parts.size() || !job.parts[p.part].geometry)
        return fail(NestError::input("no part " + std::to_string(p.part)));
      const part::JobPart& entry = job.parts[p.part];
      // C++ keeps the sign of a remainder, so 4 is added before the second modulo: -1 turns
      // becomes 3, and 5 becomes 1.
      const auto turns = static_cast<std::uint32_t>(((p.turns % 4) + 4) % 4);
      KOLVO_TRY(const part::PartGeometry placed, nest::nest_result(entry.geometry->placed({p.x, p.y, p.part, turns})));
      // The part index makes the id distinct for parts that share a name, as in "side.3" and
      // "side.4".
      const std::string id = placed.name + "." + std::to_string(p.part);
      writer.begin_group(exporting::part_group_class(exporting::scope_class_words(entry.item),
                                                     exporting::class_token(placed.name)),
                         id);

      KOLVO_TRY(geometry::Polygon outline, nest::nest_result(part::mirrored_polygon(placed.outline, w / 2)));
      std::vector<geometry::Polygon> cuts;
      cuts.reserve(placed.holes.size());
      // Holes are mirrored about the same board line as the outline, not about the piece's own
      // centre, so they keep their place within the piece.
      for (const geometry::Polygon& hole : placed.holes) {
        KOLVO_TRY(geometry::Polygon mirrored, nest::nest_result(part::mirrored_polygon(hole, w / 2)));
        cuts.push_back(std::move(mirrored));
      }
      // A fresh geometry is built from the mirrored outline and through-cuts alone, which is how
      // pockets and front engraving stay off the back view.
      part::PartGeometry back_cut = part::add_polygons(
          part::PartGeometry(placed.name, std::move(outline), placed.thickness), std::move(cuts), "", 0, 0);
      KOLVO_TRY(const part::PartGeometry shown, nest::nest_result(exporting::shifted_x(back_cut, x_offset)));
      KOLVO_TRY_STATUS(exporting::write_cam_paths(writer, shown, {id, entry.item, flip_y}, {}));

      // Parts without a back face get only their cuts. The marks take the same grid shift as the
      // outline and go into the same group, so they line up with it.
      if (placed.back != nullptr) {
        KOLVO_TRY(const part::PartGeometry marks, exporting::mirrored_back_face(placed, w));
        KOLVO_TRY(const part::PartGeometry moved, nest::nest_result(exporting::shifted_x(marks, x_offset)));
        const exporting::LayerContext context{id, exporting::scope_class_words(entry.item), entry.item_handle.get(), flip_y};
        KOLVO_TRY_STATUS(exporting::write_engrave_layer(writer, moved, context, nullptr));
      }
      KOLVO_TRY_STATUS(svg_status(writer.end_group()));
      ++done;
      if (progress != nullptr) progress->report("render", done, total);
    }
    writer.begin_group("furniture");
    // There may be fewer mark lists than boards; a board without one still gets its group, left
    // empty. The marks receive only the grid offset and the flip, with no mirroring.
    if (k < job.board_marks.size())
      KOLVO_TRY_STATUS(exporting::write_board_marks(writer, job.board_marks[k], x_offset, flip_y, furniture));
    KOLVO_TRY_STATUS(svg_status(writer.end_group()));
  }
  auto svg = writer.finish();
  if (!svg) return fail(exporting::svg_error_message(svg.error()));
  return exporting::stamp_svg_desc(*svg);
}

// Query errors are answered before the design is looked up, so a bad board value on an unknown
// design reports the board.
service::Response sheet_route(const AppState& state, service::Request& request) {
  FrameResult<SheetQuery> query = read_sheet_query(request);
  if (!query) return std::move(query.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  // A back view ignores the trial width: face=back with board=600 draws the stock's own nested
  // job.
  if (query->face == SheetFace::Front && query->board > 0) return trial_sheet(*session, *query);
  const SheetFace face = query->face;
  return answer_stock_view(std::move(*session), query->stock,
                           [face](DesignSession& open, const NestedJob& nested) -> Result<service::Response, ApiError> {
                             ProgressReporter progress(open.id, open.events);
                             // A hand placement off its board is left off the
                             // sheet (the design's warnings name it), so the
                             // rest of the layout is still shown.
                             Result<std::vector<job::OffBoardPiece>, NestError> off = job::off_board_pieces(*nested);
                             if (!off) return svg_answer(Result<std::string, NestError>(fail(std::move(off.error()))));
                             // A reduced job is made only when some piece is off its board. It is
                             // held in this local because `job` below refers either to it or to
                             // the nested job itself, and must stay valid until the drawing is
                             // done.
                             const std::optional<job::JobNest> on_boards =
                                 off->empty() ? std::nullopt : std::optional(job::without_pieces(*nested, *off));
                             const job::JobNest& job = on_boards ? *on_boards : *nested;
                             const double gap = job.sheet.keep_stock;
                             if (face == SheetFace::Back) return svg_answer(write_back_sheet(job, gap, &progress));
                             // The front view passes in the session's shared piece-group memo, so
                             // later front views of this design use the same one.
                             return svg_answer(exporting::write_panel_svg(job, gap, job.sheet.cut_width,
                                                                          &progress, sheet_groups(open).get()));
                           });
}

}  // namespace kolvo::server
