/*
 * Answers two questions about a catalog product on a stock of an open design: what one unit looks
 * like, and how many more units fit. Both routes resolve the stock query, the design and the
 * product in that order, then build the unit at its defaults and hand a self-contained work record
 * to a nest thread through run_preview_work. The preview nests the unit, shrinks the board round
 * it, writes the SVG and adds the triangles of the assembled unit. The fit starts from the stock's
 * nested job and counts against that, or against the unit alone when nothing is placed.
 */
#include "server/designs/previews/product_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string_view>
#include <utility>

#include "api_model/json_text.h"
#include "assembly/solids/solid_model.h"
#include "export/panel_svg/panel_svg.h"
#include "job/fit_count.h"
#include "server/designs/frame/frame.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/lookups/new_item.h"
#include "server/designs/rebuild/design_work.h"
#include "server/designs/renders/view_frame.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

namespace {

using nest::NestError;

std::mutex work_hook_lock;
std::function<void(const CancelToken&)> work_hook;  // guarded by work_hook_lock

// Copies the hook under the lock and calls it after release, so a hook that blocks, or that itself
// calls set_preview_work_hook, does not hold or deadlock on the lock.
void run_work_hook(const CancelToken& token) {
  std::function<void(const CancelToken&)> hook;
  {
    std::lock_guard lock(work_hook_lock);
    hook = work_hook;
  }
  if (hook) hook(token);
}

// The stock named in a message: the given id, or the design's default.
std::string stock_label(DesignSession& session, const std::optional<std::string>& stock) {
  if (stock) return *stock;
  std::lock_guard lock(session.mutex);
  return session.state.stocks.default_id;
}

// `work` as design work (run_design_work), the hook first.
template <class T>
EditResult<T> run_preview_work(DesignSession& session, const std::optional<std::string>& stock, std::string name,
                               std::function<T()> work) {
  // Registers the token with the session until this function returns, so closing the design
  // cancels the work meanwhile. The lambda keeps its own copy of the token because work that ran
  // past the wait limit may outlive this object.
  const DesignWorkToken token(session);
  const CancelToken cancel = token.token();
  return run_design_work<T>(session, token.token(), std::move(name), stock_label(session, stock),
                            [cancel, work = std::move(work)] {
                              run_work_hook(cancel);
                              return work();
                            });
}

// The test for a whole unit on a single board. Compaction uses it to accept a board, and the fit
// count to decide whether the unit counts itself.
bool one_board_all_placed(const job::JobNest& layout) {
  return layout.boards.size() == 1 && layout.unplaced.empty();
}

// What the preview computes on its nest thread, from its own copies.
struct PreviewWork {
  std::shared_ptr<const product::Product> product;
  mark_base::Settings stock;
  design::JobItem unit;
  std::size_t triangle_limit = kDetailTriangleLimit;
};

EditResult<ProductPreview> compute_preview(const PreviewWork& work) {
  // These settings serve the flat nest only. The assembly further down merges the stock with the
  // unit's own parameters instead, so the preview's changes to sheet and borders do not reach the
  // folded unit.
  const mark_base::Settings flat = mark_base::merge_settings(work.stock, preview_settings());
  const design::JobItem& unit = work.unit;
  Result<job::JobNest, NestError> first = job::preview_nest(flat, unit);
  if (!first) return fail(nest_error_to_message(first.error()));
  Result<job::JobNest, NestError> chosen = compact_preview_board(
      std::move(*first), flat, [&unit](const mark_base::Settings& settings) { return job::preview_nest(settings, unit); });
  if (!chosen) return fail(nest_error_to_message(chosen.error()));
  Result<std::string, NestError> svg =
      exporting::write_panel_svg(*chosen, chosen->sheet.keep_stock, chosen->sheet.cut_width, nullptr);
  if (!svg) return fail(nest_error_to_message(svg.error()));

  ProductPreview preview;
  preview.product = std::string(work.product->id());
  preview.svg = std::move(*svg);
  // A product without an assembled view is no failure here: the triangle list stays empty and the
  // SVG is still answered. A failed assembly, however, fails the whole preview although the SVG is
  // already written.
  Result<std::optional<product::PlacedParts>> assembled =
      work.product->assembly(mark_base::merge_settings(work.stock, unit.params));
  if (!assembled) return fail(EditFailure::invalid(assembled.error().message));
  if (assembled->has_value()) {
    std::vector<part::PlacedPart> parts;
    parts.reserve((*assembled)->size());
    for (const std::shared_ptr<const part::PlacedPart>& part : **assembled)
      if (part != nullptr) parts.push_back(*part);
    Result<std::vector<double>> triangles = preview_triangles(parts, work.triangle_limit);
    if (!triangles) return fail(EditFailure::invalid(triangles.error().message));
    preview.triangles = std::move(*triangles);
  }
  return preview;
}

// A template because the detailed and the plain model have different triangle types; both need
// only corners a, b and c. Two triangles give 18 numbers, corner after corner.
template <class Triangle>
void flatten_into(std::vector<double>& out, const std::vector<Triangle>& triangles) {
  out.reserve(triangles.size() * 9);
  for (const Triangle& t : triangles)
    for (const formats::Vec3& p : {t.a, t.b, t.c}) {
      out.push_back(p.x);
      out.push_back(p.y);
      out.push_back(p.z);
    }
}

service::Response refusal(const EditFailure& failure) {
  return error_response(api_error_from_edit("invalid_request", failure));
}

// The product of the path, found before any work: 404 "unknown product: {id}".
Result<std::shared_ptr<const product::Product>, ApiError> path_product(const AppState& state,
                                                                       const service::Request& request) {
  const std::string id = path_param(request, "product");
  // A server state without a catalog is answered as an unknown product instead of dereferencing
  // the null pointer.
  if (state.catalog.catalog == nullptr) return Unexpected<ApiError>{api_error("not_found", "unknown product: " + id)};
  return find_catalog_product(*state.catalog.catalog, id);
}

// Counts are 64-bit inside and 32-bit in the JSON. They are capped here before the cast, so
// 3000000000 would be written as 2147483647 and not as a negative number.
constexpr std::int64_t kMaxI32 = std::numeric_limits<std::int32_t>::max();

Result<std::string> product_fit_json(std::string_view product, std::int64_t boards, std::int64_t fits) {
  api_model::JsonSink sink;
  api_model::ObjectWriter object(sink);
  KOLVO_TRY_STATUS(api_model::json_field_str(object, "product", product));
  KOLVO_TRY_STATUS(api_model::json_field_i32(object, "boards", static_cast<std::int32_t>(std::min(boards, kMaxI32))));
  KOLVO_TRY_STATUS(api_model::json_field_i32(object, "fits", static_cast<std::int32_t>(std::min(fits, kMaxI32))));
  KOLVO_TRY_STATUS(api_model::json_end_object(object));
  return std::move(sink).take();
}

// How many more units fit: against the job's boards, or, with nothing on any
// of them, against the unit nested by itself (itself counted when it lies on
// one board). A hand layout with every piece still in the palette keeps one
// empty board; it is measured as an empty design is, so the advice does not
// depend on which way the design came to be empty.
struct FitWork {
  NestedJob job;
  mark_base::Settings stock;
  design::JobItem unit;
};

Result<std::pair<std::int64_t, std::int64_t>, NestError> count_fits(const FitWork& work) {
  // Looks at placements and not at the number of boards, since a job can hold a board with nothing
  // on it.
  const bool anything_placed = std::ranges::any_of(
      work.job->boards, [](const nest::NestBoard& board) { return !board.placements.empty(); });
  if (anything_placed) {
    KOLVO_TRY(const std::uint32_t more, job::count_more_fits(*work.job, work.stock, work.unit));
    // The board count takes in every board of the job, empty ones too.
    return std::pair<std::int64_t, std::int64_t>{static_cast<std::int64_t>(work.job->boards.size()), more};
  }
  KOLVO_TRY(const job::JobNest alone, job::preview_nest(work.stock, work.unit));
  // A unit that needs several boards, or leaves pieces unplaced, cannot fit whole on one board:
  // the answer is one board and no fits.
  if (!one_board_all_placed(alone)) return std::pair<std::int64_t, std::int64_t>{1, 0};
  KOLVO_TRY(const std::uint32_t more, job::count_more_fits(alone, work.stock, work.unit));
  // The lone unit is itself one of the fits, so 3 more beside it make 4. The sum is formed in 64
  // bits, where adding one to a 32-bit count cannot wrap, and then capped at the same maximum.
  return std::pair<std::int64_t, std::int64_t>{1, std::min<std::int64_t>(job::MAX_MORE_FITS, 1 + std::int64_t{more})};
}

Result<service::Response, ApiError> fit_answer(DesignSession& session, const NestedJob& job,
                                               const std::shared_ptr<const product::Product>& product,
                                               const std::optional<std::string>& stock) {
  EditResult<document::ParamSet> params = session_stock_params(session, stock);
  if (!params) return Unexpected<ApiError>{api_error_from_edit("invalid_request", params.error())};
  EditResult<design::JobItem> unit = unit_item_at_defaults(session.readers.maker, product, *params);
  if (!unit) return Unexpected<ApiError>{api_error_from_edit("invalid_request", unit.error())};
  using Counted = Result<std::pair<std::int64_t, std::int64_t>, NestError>;
  // Holds copies of the parameters and the unit, and the job handle, so that counting needs
  // nothing from the session and can outlive this call.
  auto work = std::make_shared<const FitWork>(FitWork{job, params_to_map(*params), std::move(*unit)});
  EditResult<Counted> counted =
      run_preview_work<Counted>(session, stock, "product fit", [work] { return count_fits(*work); });
  // Two failures are told apart: the outer one means the work did not run to its end (closed,
  // stopping, timed out or not started), the inner one that the nest itself failed.
  if (!counted) return Unexpected<ApiError>{api_error_from_edit("invalid_request", counted.error())};
  if (!*counted) return Unexpected<ApiError>{api_error_from_edit("invalid_request", nest_error_to_message(counted->error()))};
  return json_view_answer(product_fit_json(product->id(), (*counted)->first, (*counted)->second), "product fit");
}

}  // namespace

// The borders go to zero because compact_preview_board estimates its board from the pieces and the
// gap alone and leaves no room for a border.
mark_base::Settings preview_settings() {
  mark_base::Settings settings;
  settings.set("SHEET_FURNITURE", mark_base::SettingValue(std::string("no")));
  for (const char* key : {"CLAMP_BORDER", "BORDER_LEFT", "BORDER_RIGHT", "BORDER_TOP", "BORDER_BOTTOM"})
    settings.set(key, 0.0);
  return settings;
}

Result<job::JobNest, NestError> compact_preview_board(job::JobNest first, const mark_base::Settings& flat,
                                                      const PreviewNest& renest) {
  if (!one_board_all_placed(first)) return first;
  const double gap = first.sheet.keep_stock;
  const double w = first.sheet.width;
  const double l = first.sheet.length;
  double area = 0.0;
  double largest = 0.0;
  for (const part::JobPart& part : first.parts) {
    // Parts without geometry have no outline to measure and add nothing to the estimate.
    if (part.geometry == nullptr) continue;
    const geometry::Rect& box = part.geometry->outline.bounds();
    const double pw = (box.max_x - box.min_x) + gap;
    const double ph = (box.max_y - box.min_y) + gap;
    area += pw * ph;
    largest = std::max({largest, pw, ph});
  }
  // The side must hold the longest padded piece as well as the enlarged total area. One piece of
  // 600 by 400 with a gap of 10 pads to 610 by 410; the area term gives about 592, so 610 wins and
  // the side starts at 620.
  double side = gap + std::max(largest, std::sqrt(kPreviewAreaFactor * area));
  // The side may never grow (0 with no gap and no extent, or NaN): the tries
  // are bounded, and the first layout stands when none fits.
  for (std::uint32_t tried = 0; tried < kPreviewCompactionTries; ++tried) {
    // Once the side reaches the sheet's longer edge, a try would only repeat the full sheet. From
    // 620 on a 1220 by 2440 sheet that allows at most eight tries, the last near 2222. Written as
    // a negated less-than so that a NaN side stops the loop too.
    if (!(side < std::max(w, l))) break;
    if (current_token_cancelled()) return fail(NestError::cancelled());
    // Each try starts from a fresh copy of the flat settings. Width and length are capped
    // separately, so a side of 1286 on that sheet gives a board of 1220 by 1286.
    mark_base::Settings board = flat;
    board.set("SHEET_W", std::min(side, w));
    board.set("SHEET_L", std::min(side, l));
    Result<job::JobNest, NestError> tight = renest(board);
    // Only cancellation ends the search with an error. Any other failure counts as a board that is
    // too small, and the next larger one is tried.
    if (!tight && tight.error().is_cancelled()) return fail(std::move(tight.error()));
    if (tight && one_board_all_placed(*tight)) return std::move(*tight);
    side *= kPreviewGrowth;
  }
  return first;
}

Result<std::vector<double>> preview_triangles(std::span<const part::PlacedPart> parts, std::size_t limit) {
  std::vector<double> out;
  KOLVO_TRY(const std::vector<assembly::SolidTriangle> detailed, assembly::build_solid_model(parts));
  // The limit is inclusive: with 20000, a model of exactly 20000 triangles stays detailed and one
  // of 20001 is rebuilt plain. The plain model is not measured against the limit.
  if (detailed.size() <= limit) {
    flatten_into(out, detailed);
    return out;
  }
  KOLVO_TRY(const std::vector<assembly::PlainTriangle> plain, assembly::build_plain_solid_model(parts));
  flatten_into(out, plain);
  return out;
}

EditResult<ProductPreview> build_product_preview(DesignSession& session,
                                                 std::shared_ptr<const product::Product> product,
                                                 const std::optional<std::string>& stock,
                                                 std::size_t triangle_limit) {
  KOLVO_TRY(const document::ParamSet params, session_stock_params(session, stock));
  KOLVO_TRY(design::JobItem unit, unit_item_at_defaults(session.readers.maker, product, params));
  // The product is moved only now, after the unit has been built from it. The shared record keeps
  // everything compute_preview reads alive on the nest thread.
  auto work = std::make_shared<const PreviewWork>(
      PreviewWork{std::move(product), params_to_map(params), std::move(unit), triangle_limit});
  using Built = EditResult<ProductPreview>;
  // Built is itself a result: the outer layer reports work that was stopped or could not start,
  // and the inner one, returned as it is, carries compute_preview's own failure.
  KOLVO_TRY(Built built, run_preview_work<Built>(session, stock, "product preview",
                                                 [work] { return compute_preview(*work); }));
  return built;
}

Result<std::string> product_preview_json(const ProductPreview& preview) {
  // The size is an estimate from the SVG's length, twelve characters per number and 64 for the
  // rest: 10000 characters and 900 numbers give 20864.
  api_model::JsonSink sink(preview.svg.size() + preview.triangles.size() * 12 + 64);
  api_model::ObjectWriter object(sink);
  KOLVO_TRY_STATUS(api_model::json_field_str(object, "product", preview.product));
  KOLVO_TRY_STATUS(api_model::json_field_str(object, "svg", preview.svg));
  KOLVO_TRY_STATUS(api_model::json_field_f64_list(object, "triangles", preview.triangles));
  KOLVO_TRY_STATUS(api_model::json_end_object(object));
  return std::move(sink).take();
}

// An empty function switches the hook off. Work that has already copied the previous hook still
// runs it.
std::function<void(const CancelToken&)> set_preview_work_hook(std::function<void(const CancelToken&)> hook) {
  std::lock_guard lock(work_hook_lock);
  return std::exchange(work_hook, std::move(hook));
}

service::Response preview_product_route(const AppState& state, service::Request& request) {
  FrameResult<std::optional<std::string>> stock = extract_stock_query(request);
  if (!stock) return std::move(stock.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  Result<std::shared_ptr<const product::Product>, ApiError> product = path_product(state, request);
  if (!product) return error_response(std::move(product.error()));
  EditResult<ProductPreview> preview = build_product_preview(**session, std::move(*product), trimmed_stock(*stock));
  if (!preview) return refusal(preview.error());
  Result<service::Response, ApiError> answer = json_view_answer(product_preview_json(*preview), "product preview");
  if (!answer) return error_response(std::move(answer.error()));
  return std::move(*answer);
}

service::Response fit_product_route(const AppState& state, service::Request& request) {
  FrameResult<std::optional<std::string>> stock = extract_stock_query(request);
  if (!stock) return std::move(stock.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  Result<std::shared_ptr<const product::Product>, ApiError> product = path_product(state, request);
  if (!product) return error_response(std::move(product.error()));
  // The trimmed id is needed twice, to choose the nest that is waited for and again in fit_answer
  // for the unit's parameters, so both refer to the same stock.
  std::optional<std::string> id = trimmed_stock(*stock);
  return answer_stock_view(std::move(*session), id,
                           [product = std::move(*product), id](DesignSession& open, const NestedJob& job) {
                             return fit_answer(open, job, product, id);
                           });
}

}  // namespace kolvo::server
