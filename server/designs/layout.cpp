// The layout routes: the stock's layout view with every placement judged, the
// switch between automatic and hand packing, and placing a piece by hand.
// Each edit is the frame's checked edit, under the session's mutex; the view
// is built after the mutex is released, once the stock's nest has landed.
#include "api_model/schema_check.h"
#include "server/designs/design_routes.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "base/unicode.h"
#include "document/settings/machining_settings.h"
#include "design/store/layout_pieces.h"
#include "base/cancellation.h"
#include "job/layout_check.h"
#include "job/nest_job.h"
#include "job/piece_pose.h"
#include "job/placement_checks.h"
#include "server/designs/frame/frame.h"
#include "server/designs/layout_view.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/rebuild/design_work.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/rebuild/stock_jobs.h"
#include "server/designs/renders/view_frame.h"
#include "server/designs/renders/views.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/state/nest_threads.h"

namespace kolvo::server {

namespace aj = api_model;

namespace {

using api_model::ArrayWriter;
using api_model::JsonSink;
using api_model::ObjectWriter;

// The largest value the answer's 32-bit board and index fields can carry; saturated_index caps at
// it.
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

// Clamps before narrowing, so a huge index cannot wrap to a negative one: 7 stays 7, while
// 3000000000 becomes 2147483647.
std::int32_t saturated_index(std::uint64_t index) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(index, static_cast<std::uint64_t>(kI32Max)));
}

// The item id at the piece id's item place; empty when there is none.
std::string item_id_of(std::string_view piece_id, const std::vector<std::string>& item_ids) {
  // The number read from the piece id is a zero-based place in the item list. The list may be
  // shorter than the id expects, so the bound is tested before indexing and the answer is then an
  // empty id.
  const std::optional<std::uint32_t> place = design::store::piece_item_number(piece_id);
  if (!place || *place >= item_ids.size()) return {};
  return item_ids[*place];
}

// Passes the list through unchanged when the check accepts it and turns the check's message into
// an invalid edit otherwise. Seeding, placing, unplacing and filling all run their list through
// here before they store it, so a refused list does not reach the design.
EditResult<std::vector<job::ManualPlacement>> placed_once(std::vector<job::ManualPlacement> layout) {
  const Status once = design::store::check_pieces_placed_once(layout);
  if (!once) return Unexpected<EditFailure>{EditFailure::invalid(once.error().message)};
  return layout;
}

// Writes the view in one pass. Writers nest, so each entry is ended before the next begins and
// each array before the object's next field. A failed write returns its error at once, and no
// partial text is answered.
Result<std::string> view_json(const LayoutView& view) {
  // The number grows with the two long lists: 10 placements and 2 unplaced pieces give 256 + 1920
  // + 192 = 2368. Boards are not counted.
  JsonSink sink(256 + view.placements.size() * 192 + view.unplaced.size() * 96);
  ObjectWriter object(sink);
  KOLVO_TRY_STATUS(aj::json_field_str(object, "mode", view.manual ? "manual" : "auto"));
  KOLVO_TRY(ArrayWriter boards, aj::json_begin_array(object, "boards"));
  for (const LayoutBoard& board : view.boards) {
    KOLVO_TRY(ObjectWriter entry, aj::json_begin_object(boards));
    KOLVO_TRY_STATUS(aj::json_field_i32(entry, "index", board.index));
    KOLVO_TRY_STATUS(aj::json_field_f64(entry, "width", board.width));
    KOLVO_TRY_STATUS(aj::json_field_f64(entry, "length", board.length));
    KOLVO_TRY_STATUS(aj::json_end_object(entry));
  }
  KOLVO_TRY_STATUS(aj::json_end_array(boards));
  KOLVO_TRY(ArrayWriter placements, aj::json_begin_array(object, "placements"));
  for (const LayoutPlacement& p : view.placements) {
    KOLVO_TRY(ObjectWriter entry, aj::json_begin_object(placements));
    KOLVO_TRY_STATUS(aj::json_field_str(entry, "piece_id", p.piece.piece_id));
    KOLVO_TRY_STATUS(aj::json_field_str(entry, "item_id", p.piece.item_id));
    KOLVO_TRY_STATUS(aj::json_field_str(entry, "part", p.piece.part));
    KOLVO_TRY_STATUS(aj::json_field_str(entry, "scope", p.piece.scope));
    KOLVO_TRY_STATUS(aj::json_field_i32(entry, "board", p.board));
    KOLVO_TRY_STATUS(aj::json_field_f64(entry, "x", p.x));
    KOLVO_TRY_STATUS(aj::json_field_f64(entry, "y", p.y));
    KOLVO_TRY_STATUS(aj::json_field_i32(entry, "rotation_deg", p.rotation_deg));
    KOLVO_TRY_STATUS(aj::json_field_bool(entry, "valid", p.valid));
    KOLVO_TRY_STATUS(aj::json_field_str(entry, "invalid_reason", p.invalid_reason));
    KOLVO_TRY_STATUS(aj::json_end_object(entry));
  }
  KOLVO_TRY_STATUS(aj::json_end_array(placements));
  KOLVO_TRY(ArrayWriter unplaced, aj::json_begin_array(object, "unplaced"));
  for (const LayoutPiece& p : view.unplaced) {
    KOLVO_TRY(ObjectWriter entry, aj::json_begin_object(unplaced));
    KOLVO_TRY_STATUS(aj::json_field_str(entry, "piece_id", p.piece_id));
    KOLVO_TRY_STATUS(aj::json_field_str(entry, "item_id", p.item_id));
    KOLVO_TRY_STATUS(aj::json_field_str(entry, "part", p.part));
    KOLVO_TRY_STATUS(aj::json_field_str(entry, "scope", p.scope));
    KOLVO_TRY_STATUS(aj::json_end_object(entry));
  }
  KOLVO_TRY_STATUS(aj::json_end_array(unplaced));
  KOLVO_TRY_STATUS(aj::json_field_f64(object, "gap", view.gap));
  KOLVO_TRY_STATUS(aj::json_field_f64(object, "edge", view.edge));
  KOLVO_TRY_STATUS(aj::json_end_object(object));
  // Taking the text consumes the sink, so this has to follow the end of the outer object.
  return std::move(sink).take();
}

// Gives the view, place and unplace paths one conversion from a failed edit to an API error, with
// the same code argument that the other routes pass.
Unexpected<ApiError> edit_refusal(const EditFailure& failure) {
  return Unexpected<ApiError>{api_error_from_edit("invalid_request", failure)};
}

// The stock's layout view answered once its nest has landed (at once, or
// deferred without holding a pool thread).
service::Response answer_layout(std::shared_ptr<DesignSession> session, std::optional<std::string> stock) {
  // The callback may run after this function has returned, so it holds its own copy of the stock.
  // The stock is also copied, not moved, into the first arguments: their order of evaluation
  // against the capture is unspecified, and a move could leave the capture empty.
  return answer_stock_view(
      std::move(session), stock,
      [stock](DesignSession& s, const NestedJob& job) -> Result<service::Response, ApiError> {
        EditResult<LayoutView> view = layout_view_of_job(s, stock, *job);
        if (!view) return edit_refusal(view.error());
        return json_view_answer(view_json(*view), "layout");
      });
}

// The frame's `stock` query, trimmed; a refusal is the framework's answer.
FrameResult<std::optional<std::string>> stock_query(const service::Request& request) {
  FrameResult<std::optional<std::string>> stock = extract_stock_query(request);
  if (!stock) return stock;
  return trimmed_stock(*stock);
}

// The refusal of a stock the design does not have, made before an edit that
// answers with that stock's layout, so that the refusal changes nothing.
std::optional<service::Response> unknown_stock(DesignSession& session, const std::optional<std::string>& stock) {
  // With no stock named there is nothing to look up. Otherwise only the success of the lookup
  // matters, and the parameters it finds are dropped.
  if (!stock) return std::nullopt;
  EditResult<document::ParamSet> known = session_stock_params(session, stock);
  if (known) return std::nullopt;
  return error_response(api_error_from_edit("invalid_request", known.error()));
}

// The member is optional so that the route can tell a missing mode from a wrong one and answer
// each with its own message.
struct ModeRequest {
  std::optional<std::string> mode;
};

// The record description is built on the first call and shared by later ones, so the returned
// reference stays valid. The member is not marked as required here; set_layout_mode tests for it
// after the read.
const aj::JsonRecordSpec<ModeRequest>& mode_request_spec() {
  using R = ModeRequest;
  static const aj::JsonRecordSpec<R> fields{
      "SetLayoutModeRequest",
      {aj::json_field("mode", aj::FieldNeed::Defaulted, &R::mode, aj::optional_form(aj::read_text))}};
  return fields;
}

// Every member is optional at this stage. place_piece_route demands the first four and takes a
// missing rotation as 0. The board is read as 64 bits so that a negative or very large number
// reaches the range checks in place_piece with its value intact.
struct PlacePieceRequest {
  std::optional<std::string> piece_id;
  std::optional<std::int64_t> board;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<std::int32_t> rotation_deg;
};

// Built once and shared, like the mode's description. A member added here also needs a line in the
// route's test for missing members if the edit cannot do without it.
const aj::JsonRecordSpec<PlacePieceRequest>& place_request_spec() {
  using R = PlacePieceRequest;
  static const aj::JsonRecordSpec<R> fields{
      "PlacePieceRequest",
      {aj::json_field("piece_id", aj::FieldNeed::Defaulted, &R::piece_id, aj::optional_form(aj::read_text)),
       aj::json_field("board", aj::FieldNeed::Defaulted, &R::board, aj::optional_form(aj::read_i64)),
       aj::json_field("x", aj::FieldNeed::Defaulted, &R::x, aj::optional_form(aj::read_f64)),
       aj::json_field("y", aj::FieldNeed::Defaulted, &R::y, aj::optional_form(aj::read_f64)),
       aj::json_field("rotation_deg", aj::FieldNeed::Defaulted, &R::rotation_deg,
                      aj::optional_form(aj::read_i32))}};
  return fields;
}

// Every stock's landed nest as manual placements, stock after stock.
EditResult<std::vector<job::ManualPlacement>> seed_manual_layout(DesignSession& session) {
  std::vector<std::string> stock_ids;
  {
    // Only the ids are copied under the mutex. The loop below waits for nests, and holding the
    // mutex through those waits would block every other edit of the design.
    std::lock_guard lock(session.mutex);
    for (const auto& [id, slot] : session.state.nest_slots) stock_ids.push_back(id);
  }
  std::vector<job::ManualPlacement> seed;
  // The first stock whose nest fails ends the seeding, so the switch to manual is refused as a
  // whole and no half-seeded layout is stored.
  for (const std::string& id : stock_ids) {
    KOLVO_TRY(NestedJob job, await_stock_job(session, id));
    KOLVO_TRY(std::vector<job::ManualPlacement> placed, auto_layout_placements(*job));
    // Board numbers are not shifted between stocks: each stock's placements count from board 0, so
    // two stocks may both have pieces on a board 0.
    seed.insert(seed.end(), std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));
  }
  return placed_once(std::move(seed));
}

// Settles everything that can be refused before it edits. The order is the query, the body, the
// design, the stock, the mode's spelling, the seed, and last the edit under the mutex.
service::Response set_layout_mode(const AppState& state, service::Request& request) {
  FrameResult<std::optional<std::string>> stock = stock_query(request);
  if (!stock) return std::move(stock.error());
  FrameResult<ModeRequest> body = read_request_record(request, mode_request_spec(), BlankBody::Refused,
                                                          api_model::missing_member_sentence("mode"));
  if (!body) return std::move(body.error());
  if (!body->mode) return error_response(api_error("invalid_request", api_model::missing_member_sentence("mode")));
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  if (std::optional<service::Response> refused = unknown_stock(**session, *stock)) return std::move(*refused);
  // Case and surrounding white space are forgiven, so " Manual " means manual. The refusal below
  // quotes the text as it was sent, not the tidied form.
  const std::string wanted = unicode::to_lower(unicode::trim_white_space(*body->mode));
  if (wanted != "auto" && wanted != "manual")
    return error_response(api_error("invalid_request", "mode must be auto or manual, got: " + *body->mode));
  const bool manual = wanted == "manual";

  // Stays empty for auto. Storing the empty value is what takes the manual layout away, since a
  // design is in manual mode exactly when manual_layout holds a list, even an empty one.
  std::optional<std::vector<job::ManualPlacement>> seed;
  // The seed is built before the mutex is taken, because seed_manual_layout locks it itself and
  // then waits for nests.
  if (manual) {
    EditResult<std::vector<job::ManualPlacement>> built = seed_manual_layout(**session);
    if (!built) return error_response(api_error_from_edit("invalid_request", built.error()));
    seed = std::move(*built);
  }
  {
    std::lock_guard lock((*session)->mutex);
    DesignState& design = (*session)->state;
    // Compared under the mutex, since another request may have switched the mode during the
    // seeding. When the wanted mode is already in force the seed is dropped, so asking for manual
    // twice does not overwrite pieces placed by hand.
    if (design.manual_layout.has_value() != manual) {
      EditResult<> done = apply_checked_edit(*session, design, [&seed](DesignState& edited) -> EditResult<> {
        edited.manual_layout = std::move(seed);
        return {};
      });
      if (!done) return error_response(api_error_from_edit("invalid_request", done.error()));
    }
  }
  // The lock's block has to end before this call, because building the view takes the session's
  // mutex again.
  return answer_layout(std::move(*session), std::move(*stock));
}

// Only reads, so the stock is not checked up front as it is before an edit; a refusal comes out of
// building the answer.
service::Response get_layout(const AppState& state, service::Request& request) {
  FrameResult<std::optional<std::string>> stock = stock_query(request);
  if (!stock) return std::move(stock.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  return answer_layout(std::move(*session), std::move(*stock));
}

// The placing itself, after the request is read and the design found.
Result<void, ApiError> place_piece(const std::shared_ptr<DesignSession>& session,
                                   const std::optional<std::string>& stock, const std::string& piece_id,
                                   std::int64_t board, double x, double y, std::int32_t rotation_deg) {
  // The board and the rotation are checked before the wait below, so a request that cannot succeed
  // does not wait for a nest.
  if (board < 0)
    return Unexpected<ApiError>{api_error("invalid_placement", "no board " + std::to_string(board))};
  if (board >= static_cast<std::int64_t>(job::MAX_JOB_BOARDS))
    return Unexpected<ApiError>{api_error("invalid_placement", "no board " + std::to_string(board) +
                                                                    "; a layout has at most " +
                                                                    std::to_string(job::MAX_JOB_BOARDS) + " boards")};
  // Brings any angle into 0 to 359. The remainder of a negative number is negative in C++, hence
  // the added 360: -90 gives -90, then 270, and 270 stays; 450 gives 90.
  const std::int32_t turn = ((rotation_deg % 360) + 360) % 360;
  // Testing the normalised angle is enough, as 360 is itself a multiple of 90. An angle of 45 is
  // refused, and the message quotes the angle as sent.
  if (turn % 90 != 0)
    return Unexpected<ApiError>{api_error(
        "invalid_placement", "rotationDeg must be a multiple of 90, got " + std::to_string(rotation_deg))};
  // Waits with the mutex free. The nested job is needed for its parts, whose labels are the piece
  // ids a placement may name.
  EditResult<NestedJob> job = await_stock_job(*session, stock);
  if (!job) return edit_refusal(job.error());

  std::lock_guard lock(session->mutex);
  DesignState& design = session->state;
  // The mode is tested only now, under the mutex, because it may have changed during the wait. The
  // mutex then stays held to the end, so the tests and the edit see the same layout.
  EditResult<std::vector<job::ManualPlacement>*> layout = require_manual(design.manual_layout);
  if (!layout) return edit_refusal(layout.error());
  const bool known = std::any_of((*job)->parts.begin(), (*job)->parts.end(),
                                 [&](const part::JobPart& part) { return part.label == piece_id; });
  if (!known) return Unexpected<ApiError>{api_error("invalid_placement", unknown_piece_message("piece_id", piece_id))};
  // The layout grows by at most one board at a time: a far board number would
  // make thousands of empty boards, each exported as its own files.
  std::int64_t last_used = 0;
  // The piece being placed does not count, since it leaves its old board. If it stands alone on
  // board 3 and the others reach board 1, boards 0 to 2 are open to it and 3 is refused. With no
  // other piece placed, boards 0 and 1 are open.
  for (const job::ManualPlacement& placed : **layout)
    if (placed.piece != piece_id) last_used = std::max<std::int64_t>(last_used, placed.board);
  if (board > last_used + 1)
    return Unexpected<ApiError>{api_error("invalid_placement", "no board " + std::to_string(board) +
                                                                    "; a piece goes on one of boards 0 to " +
                                                                    std::to_string(last_used + 1))};
  // The narrowing loses nothing, as the board has been shown to be at least 0 and below the job's
  // limit. The normalised turn is stored, not the angle sent. Neither x nor y is tested in this
  // function; the layout view reports a piece that lies off its board.
  const job::ManualPlacement pose{piece_id, static_cast<std::uint32_t>(board), x, y, turn};
  // Drops the piece's earlier entry and appends the new one, so placing a piece again moves it
  // instead of duplicating it. The other entries keep their order and the moved piece goes last.
  EditResult<> done = apply_checked_edit(session, design, [&pose](DesignState& edited) -> EditResult<> {
    std::vector<job::ManualPlacement> next;
    for (const job::ManualPlacement& kept : *edited.manual_layout)
      if (kept.piece != pose.piece) next.push_back(kept);
    next.push_back(pose);
    // Checked before the assignment, so a refusal leaves the edited state's layout as it was.
    KOLVO_TRY(std::vector<job::ManualPlacement> checked, placed_once(std::move(next)));
    edited.manual_layout = std::move(checked);
    return {};
  });
  if (!done) return edit_refusal(done.error());
  return {};
}

service::Response place_piece_route(const AppState& state, service::Request& request) {
  FrameResult<std::optional<std::string>> stock = stock_query(request);
  if (!stock) return std::move(stock.error());
  FrameResult<PlacePieceRequest> body = read_request_record(request, place_request_spec());
  if (!body) return std::move(body.error());
  // Names the first missing member in this fixed order: a body with only piece_id and x is
  // answered about board. The pointers below may be followed only because this test has passed.
  const char* missing = !body->piece_id ? "piece_id" : !body->board ? "board" : !body->x ? "x" : !body->y ? "y" : nullptr;
  if (missing != nullptr) return error_response(api_error("invalid_request", api_model::missing_member_sentence(missing)));
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  // The placing takes and releases the mutex itself, so the layout can be answered right after it.
  Result<void, ApiError> placed = place_piece(*session, *stock, *body->piece_id, *body->board, *body->x, *body->y,
                                              body->rotation_deg.value_or(0));
  if (!placed) return error_response(std::move(placed.error()));
  return answer_layout(std::move(*session), std::move(*stock));
}

struct UnplacePieceRequest {
  std::optional<std::string> piece_id;
};

const aj::JsonRecordSpec<UnplacePieceRequest>& unplace_request_spec() {
  using R = UnplacePieceRequest;
  static const aj::JsonRecordSpec<R> fields{
      "UnplacePieceRequest",
      {aj::json_field("piece_id", aj::FieldNeed::Defaulted, &R::piece_id, aj::optional_form(aj::read_text))}};
  return fields;
}

// Takes the piece's entries out of the manual layout, the others in their
// order; a piece of the job that is not placed changes nothing and keeps the
// revision, an id that names no piece of the job is 404.
Result<void, ApiError> unplace_piece(const std::shared_ptr<DesignSession>& session,
                                     const std::optional<std::string>& stock, const std::string& piece_id) {
  // Waits before locking, as place_piece does. The job is the session's landed result, so the
  // piece can be looked up in it before the mutex is taken.
  EditResult<NestedJob> job = await_stock_job(*session, stock);
  if (!job) return edit_refusal(job.error());
  const bool known = std::any_of((*job)->parts.begin(), (*job)->parts.end(),
                                 [&](const part::JobPart& part) { return part.label == piece_id; });
  std::lock_guard lock(session->mutex);
  // A piece may still be listed in the manual layout although the job no longer has it. Such an id
  // counts as found, so its leftover entry can be taken out.
  const bool placed = session->state.manual_layout &&
                      std::any_of(session->state.manual_layout->begin(), session->state.manual_layout->end(),
                                  [&](const job::ManualPlacement& pose) { return pose.piece == piece_id; });
  // This comes before the test of the mode. In auto mode an unknown id is therefore answered as
  // not found, while a piece of the job gets the refusal that asks for manual layout.
  if (!known && !placed) return Unexpected<ApiError>{api_error("not_found", unknown_piece_message("piece_id", piece_id))};
  DesignState& design = session->state;
  EditResult<std::vector<job::ManualPlacement>*> layout = require_manual(design.manual_layout);
  if (!layout) return edit_refusal(layout.error());
  // Removes every entry with this id and leaves the rest in place. Boards are not renumbered, so a
  // board emptied this way can remain between two used ones.
  EditResult<> done = apply_checked_edit(session, design, [&piece_id](DesignState& edited) -> EditResult<> {
    std::vector<job::ManualPlacement> next;
    for (const job::ManualPlacement& kept : *edited.manual_layout)
      if (kept.piece != piece_id) next.push_back(kept);
    KOLVO_TRY(std::vector<job::ManualPlacement> checked, placed_once(std::move(next)));
    edited.manual_layout = std::move(checked);
    return {};
  });
  if (!done) return edit_refusal(done.error());
  return {};
}

service::Response unplace_piece_route(const AppState& state, service::Request& request) {
  FrameResult<std::optional<std::string>> stock = stock_query(request);
  if (!stock) return std::move(stock.error());
  FrameResult<UnplacePieceRequest> body = read_request_record(request, unplace_request_spec());
  if (!body) return std::move(body.error());
  if (!body->piece_id)
    return error_response(api_error("invalid_request", api_model::missing_member_sentence("piece_id")));
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  Result<void, ApiError> done = unplace_piece(*session, *stock, *body->piece_id);
  if (!done) return error_response(std::move(done.error()));
  return answer_layout(std::move(*session), std::move(*stock));
}

// Bounds the work under steady editing, since each try nests every stock again from the start.
constexpr int kFillTries = 3;

// A nest of the whole job as bounded design work, so the server's stop cancels
// and joins it. A closed design or a stopping server is DesignClosed.
EditResult<job::JobNest> fill_nest(DesignSession& session, const CancelToken& token, const std::string& stock_id,
                                   std::shared_ptr<const job::BuiltJob> built) {
  using Outcome = Result<job::JobNest, nest::NestError>;
  // Two kinds of failure are told apart. This macro returns one from running the work, such as a
  // closed design; an error of the nest itself comes back inside the outcome and is turned into a
  // message below. The callback holds a share of the job, so the job lives as long as the work
  // does.
  KOLVO_TRY(Outcome nested, run_design_work<Outcome>(session, token, "palette fill", stock_id, [built] {
              return job::nest_job(*built, nullptr, nullptr);
            }));
  if (!nested) return Unexpected<EditFailure>{nest_error_to_message(nested.error())};
  return std::move(*nested);
}

// Guards only the stored function, not its run. It is separate from any session's mutex because
// the hook is one for the whole process.
std::mutex fill_hook_lock;
std::function<void(const CancelToken&)> fill_hook;  // guarded by fill_hook_lock

// Copies the hook under the lock and calls it after release. A hook that calls set_fill_nest_hook
// would otherwise deadlock on this lock, and a slow one would hold up other fills.
void run_fill_hook(const CancelToken& token) {
  std::function<void(const CancelToken&)> hook;
  {
    std::lock_guard lock(fill_hook_lock);
    hook = fill_hook;
  }
  if (hook) hook(token);
}

// One try of the fill: none when the layout changed while the nests ran.
EditResult<std::optional<bool>> try_fill(const std::shared_ptr<DesignSession>& session) {
  // Works in three steps: copy the layout and build the jobs under the mutex, nest with the mutex
  // free, then lock again and store only if the revision is unchanged. A true result means stored,
  // an empty one means the caller may try again, and a failure is final.
  std::vector<job::ManualPlacement> existing;
  std::vector<StockJob> jobs;
  std::uint32_t revision = 0;
  {
    std::lock_guard lock(session->mutex);
    DesignState& design = session->state;
    KOLVO_TRY(std::vector<job::ManualPlacement> * layout, require_manual(design.manual_layout));
    if (design.closed) return Unexpected<EditFailure>{EditFailure::design_closed()};
    existing = *layout;
    // Remembered together with the copied layout, so that the comparison after the nests covers
    // both the poses and the items the jobs were built from.
    revision = design.revision;
    KOLVO_TRY(const std::vector<document::Stock> stocks, rebuild_stock_list(design.stocks, session->readers.machine));
    // The jobs are built while the mutex is still held, because they read the design's items. Only
    // the nesting itself is left for later.
    auto built = build_stock_jobs(stocks, clone_items_for_rebuild(design.unbuildable_items, design.items), nullptr);
    if (!built) return Unexpected<EditFailure>{nest_error_to_message(built.error())};
    jobs = std::move(*built);
  }
  std::vector<job::ManualPlacement> filled;
  {
    // One token covers the nests of every stock in this try, so a single cancellation reaches
    // whichever is running.
    const DesignWorkToken fill(*session);
    for (StockJob& stock : jobs) {
      run_fill_hook(fill.token());
      auto built = std::make_shared<const job::BuiltJob>(std::move(stock.job));
      KOLVO_TRY(const job::JobNest nested, fill_nest(*session, fill.token(), stock.stock_id, built));
      // The same filter as the rebuild's placements of one job.
      std::vector<job::ManualPlacement> own = job::collect_piece_name_set(existing, built->pieces);
      KOLVO_TRY(std::vector<job::ManualPlacement> fresh, auto_layout_placements(nested));
      // The first board free of hand-placed pieces of this stock. With such pieces on boards 0 and
      // 2 it is 3, so the nest's boards 0 and 1 become 3 and 4; with none it is 0 and the nest's
      // numbers stand. The 64-bit sum cannot wrap.
      std::uint64_t offset = 0;
      std::set<std::string> placed;
      for (const job::ManualPlacement& pose : own) {
        offset = std::max<std::uint64_t>(offset, std::uint64_t{pose.board} + 1);
        placed.insert(pose.piece);
      }
      for (job::ManualPlacement& pose : fresh) {
        // The nest covers the whole job, including pieces that already have a place. Those keep
        // their hand-made pose, and only the others are taken from the nest.
        if (placed.contains(pose.piece)) continue;
        const std::uint64_t board = offset + pose.board;
        // One piece beyond the limit refuses the whole fill. Nothing has been stored by then, so
        // the layout stays as it was.
        if (board >= job::MAX_JOB_BOARDS)
          return Unexpected<EditFailure>{EditFailure::invalid_placement(
              "no board " + std::to_string(board) + "; a layout has at most " +
              std::to_string(job::MAX_JOB_BOARDS) + " boards")};
        pose.board = static_cast<std::uint32_t>(board);
        own.push_back(std::move(pose));
      }
      KOLVO_TRY(own, placed_once(std::move(own)));
      filled.insert(filled.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
  }
  // The check inside the loop sees one stock at a time; this one also catches a piece that appears
  // under two stocks.
  KOLVO_TRY(filled, placed_once(std::move(filled)));
  std::lock_guard lock(session->mutex);
  DesignState& design = session->state;
  // Mode and closing are tested again, as either may have changed while the mutex was free. Only
  // the refusal matters here, since the new list replaces the old one whole.
  KOLVO_TRY(std::vector<job::ManualPlacement> * layout, require_manual(design.manual_layout));
  (void)layout;
  if (design.closed) return Unexpected<EditFailure>{EditFailure::design_closed()};
  // An edit committed while the nests ran would be lost by storing this list.
  if (design.revision != revision) return std::optional<bool>();
  KOLVO_TRY_STATUS(apply_checked_edit(session, design, [&filled](DesignState& edited) -> EditResult<> {
    edited.manual_layout = std::move(filled);
    return {};
  }));
  // The value is true whenever there is one; the caller looks only at whether a value is present.
  return std::optional<bool>(true);
}

// Fills the layouts of all stocks. The stock in the query only chooses which layout is answered,
// and an unknown one is refused before any nest runs.
service::Response auto_fill_route(const AppState& state, service::Request& request) {
  FrameResult<std::optional<std::string>> stock = stock_query(request);
  if (!stock) return std::move(stock.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  if (std::optional<service::Response> refused = unknown_stock(**session, *stock)) return std::move(*refused);
  // Only an empty result leads to another try, which starts from the changed layout. A failure
  // ends the loop at once.
  for (int attempt = 0; attempt < kFillTries; ++attempt) {
    EditResult<std::optional<bool>> done = try_fill(*session);
    if (!done) return error_response(api_error_from_edit("invalid_request", done.error()));
    if (done->has_value()) return answer_layout(std::move(*session), std::move(*stock));
  }
  return error_response(
      api_error("invalid_placement", "the layout changed while the palette was being filled; fill it again"));
}

}  // namespace

// Hands back the hook that was set before, so a caller can restore it afterwards. An empty
// function turns the hook off.
std::function<void(const CancelToken&)> set_fill_nest_hook(std::function<void(const CancelToken&)> hook) {
  std::lock_guard lock(fill_hook_lock);
  return std::exchange(fill_hook, std::move(hook));
}

// The pointer leads into the caller's own optional. It is good only until that layout is replaced
// or reset, so callers take it while holding the session's mutex.
EditResult<std::vector<job::ManualPlacement>*> require_manual(std::optional<std::vector<job::ManualPlacement>>& layout) {
  if (!layout)
    return Unexpected<EditFailure>{
        EditFailure::invalid_placement("the design is in auto mode; switch to manual layout first")};
  return &*layout;
}

EditResult<std::vector<job::ManualPlacement>> auto_layout_placements(const job::JobNest& job) {
  std::vector<job::ManualPlacement> out;
  for (std::size_t b = 0; b < job.boards.size(); ++b) {
    for (const nest::Placement& p : job.boards[b].placements) {
      // Skips a placement whose index names no part. The sign is tested first, because a negative
      // index cast to an unsigned type would become a huge one.
      if (p.part < 0 || static_cast<std::size_t>(p.part) >= job.parts.size()) continue;
      // Quarter turns become degrees within one circle: 5 turns leave 1, so 90. A negative count
      // is taken as 0.
      const std::int32_t turns = std::max(p.turns, 0);
      out.push_back({job.parts[static_cast<std::size_t>(p.part)].label, static_cast<std::uint32_t>(b), p.x, p.y,
                     (turns % 4) * 90});
    }
  }
  return placed_once(std::move(out));
}

// Joins the nested job with the session's present mode and item ids, has the placements judged,
// and shapes the result for the answer. It locks the session's mutex itself, so the caller must
// not hold it.
EditResult<LayoutView> layout_view_of_job(DesignSession& session, const std::optional<std::string>& stock,
                                          const job::JobNest& job) {
  KOLVO_TRY(document::ParamSet params, session_stock_params(session, stock));
  std::vector<std::string> item_ids;
  bool manual = false;
  {
    std::lock_guard lock(session.mutex);
    // The order matters: item_id_of uses the number in a piece id as an index into this list.
    for (const StoredItem& item : session.state.items) item_ids.push_back(item.id);
    manual = session.state.manual_layout.has_value();
  }
  const mark_base::Settings settings = params_to_map(params);
  // The board as the stock's nest reads it, a missing size included.
  const double width = document::sheet_width_setting(settings);
  const double length = document::sheet_length_setting(settings);

  LayoutView view;
  view.manual = manual;
  view.gap = document::keep_stock_setting(settings);
  view.edge = job.sheet.cut_plus_edge;
  std::vector<job::ManualPlacement> placements;
  double check_width = width;
  double check_length = length;
  // Auto mode shows the nest's placements; a job keyed by a manual layout shows the ones in its
  // key. In the remaining case the design is manual but the job came from a nest, as may happen
  // when the mode changes after the job was made. The list then stays empty, and the nest's poses
  // are not passed off as hand-made ones.
  if (!manual) {
    KOLVO_TRY(placements, auto_layout_placements(job));
  } else if (const auto* laid = std::get_if<job::NoNestRunKey>(&job.key)) {
    placements = laid->placements;
    check_width = job.sheet.width;
    check_length = job.sheet.length;
  }
  // A hand-made layout is judged as the cut needs it; the nest's own keeps
  // its rule by construction.
  const bool judged_by_sheet = manual && std::holds_alternative<job::NoNestRunKey>(job.key);
  Result<job::LayoutCheck, nest::NestError> check =
      judged_by_sheet ? job::check_layout(job.parts, placements, job.sheet)
                      : job::check_layout(job.parts, placements, check_width, check_length);
  if (!check) return Unexpected<EditFailure>{nest_error_to_message(check.error())};

  // Returns a pointer into the job's parts, or null for an id the job does not have. The search
  // runs to the end, so the last part with a given label would win.
  const auto piece_of = [&job](std::string_view id) -> const part::JobPart* {
    const part::JobPart* found = nullptr;
    for (const part::JobPart& part : job.parts)
      if (part.label == id) found = &part;
    return found;
  };
  const auto piece_record = [&](const part::JobPart& part) {
    return LayoutPiece{part.label, item_id_of(part.label, item_ids),
                       part.geometry != nullptr ? part.geometry->name : std::string(), part.item};
  };
  // Starts at 1, so a layout without placements still shows one board to place pieces on.
  std::uint64_t boards = 1;
  for (const job::PlacementCheck& c : check->placements) {
    const part::JobPart* part = piece_of(c.piece_id);
    LayoutPlacement placed;
    // A placed piece that the job no longer has is still listed, with what the check knows of it
    // and an empty scope, so that it can be seen and unplaced.
    placed.piece = part != nullptr ? piece_record(*part) : LayoutPiece{c.piece_id, item_id_of(c.piece_id, item_ids), c.part, {}};
    placed.piece.part = c.part;
    placed.board = saturated_index(c.board);
    placed.x = c.x;
    placed.y = c.y;
    placed.rotation_deg = c.rotation_deg;
    placed.valid = c.valid;
    // The first matching reason wins, from the combined case down. A piece that overlaps another
    // and also lies in the border is called a collision; too_close is what remains when an invalid
    // piece meets none of the named tests.
    placed.invalid_reason = placed.valid                ? ""
                            : !c.on_board && c.overlaps ? "off_board_and_collision"
                            : c.overlaps                ? "collision"
                            : !c.on_board               ? "off_board"
                            : c.in_border               ? "in_border"
                                                        : "too_close";
    // The count follows the highest board in use, so pieces on boards 0 and 2 give 3. A board
    // number at or above the limit keeps its placement in the list but does not count, which keeps
    // the loop below bounded.
    if (c.board < job::MAX_JOB_BOARDS) boards = std::max<std::uint64_t>(boards, std::uint64_t{c.board} + 1);
    view.placements.push_back(std::move(placed));
  }
  // Boards are listed without gaps, empty ones included, and all carry the size from the stock's
  // settings.
  for (std::uint64_t i = 0; i < boards; ++i) view.boards.push_back({saturated_index(i), width, length});
  // An unplaced id without a part in the job is left out, as there is no record to show for it.
  for (const std::string& id : check->unplaced)
    if (const part::JobPart* part = piece_of(id)) view.unplaced.push_back(piece_record(*part));
  return view;
}

// Each handler captures its own copy of the state, so the table does not depend on the reference
// passed in. The table is returned by value.
RouteTable layout_routes(const AppState& state) {
  RouteTable table;
  table.add("GET", "/designs/{id}/layout", "getLayout", BodyKind::none,
            [state](service::Request& request) { return get_layout(state, request); });
  table.add("POST", "/designs/{id}/layout/mode", "setLayoutMode", BodyKind::record,
            [state](service::Request& request) { return set_layout_mode(state, request); });
  table.add("POST", "/designs/{id}/layout/place", "placePiece", BodyKind::record,
            [state](service::Request& request) { return place_piece_route(state, request); });
  table.add("POST", "/designs/{id}/layout/unplace", "unplacePiece", BodyKind::record,
            [state](service::Request& request) { return unplace_piece_route(state, request); });
  // Takes no body: the fill works on the whole design, and the stock to answer with comes from the
  // query.
  table.add("POST", "/designs/{id}/layout/auto", "autoFillLayout", BodyKind::none,
            [state](service::Request& request) { return auto_fill_route(state, request); });
  table.add("GET", "/designs/{id}/pieces/{piece}/outline", "getPieceOutline", BodyKind::none,
            [state](service::Request& request) { return piece_outline_route(state, request); });
  return table;
}

}  // namespace kolvo::server
