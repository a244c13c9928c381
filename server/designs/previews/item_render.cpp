/*
 * Answers the picture of one design item as a PNG in two stages on two threads. The request's
 * thread checks the size, finds the design and waits; a nest thread copies the item under the
 * session's mutex, then folds, draws and encodes from that copy with the mutex released. The
 * picture therefore shows the item as it stood when copied, and the slow drawing does not hold up
 * others who need the session. Failures come back as ApiError values that the route turns into
 * responses.
 */
#include "server/designs/previews/item_render.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "assembly/render/assembly_view.h"
#include "assembly/render/view_png.h"
#include "base/unicode.h"
#include "mark_base/settings.h"
#include "part/placed_part.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/design_work.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/renders/view_frame.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

namespace {

// Built from the limits themselves, so the sentence follows them when they change. Empty,
// malformed, overflowing and out-of-range text all get this one answer.
ApiError size_refusal() {
  return api_error("invalid_request", "size must be " + std::to_string(kMinRenderSize) + ".." +
                                          std::to_string(kMaxRenderSize));
}

// Shared by three cases: the item's build failed, it has no product, or its product folds no view.
ApiError no_assembled_view(std::string_view item_id) {
  return api_error("no_assembled_view", "item " + std::string(item_id) + " has no assembled view");
}

// What the render needs of the item, copied under the session's mutex.
struct ItemCopy {
  design::JobItem body;
  mark_base::Settings stock;
};

Result<ItemCopy, ApiError> copy_item(DesignSession& session, std::string_view item_id) {
  std::lock_guard lock(session.mutex);
  const DesignState& state = session.state;
  EditResult<std::size_t> place = find_item(state.items, item_id);
  if (!place) return Unexpected<ApiError>{api_error_from_edit("invalid_request", place.error())};
  const StoredItem& item = state.items[*place];
  // An item whose build failed when the design was opened has no view even
  // when its product could fold one.
  if (state.unbuildable_items.contains(item.id)) return Unexpected<ApiError>{no_assembled_view(item_id)};
  // Stays empty both when the item names no stock and when the name is not found; either way the
  // design's default parameters are used.
  std::optional<document::ParamSet> named;
  if (item.body.stock) named = stock_params_by_name(state.stocks, *item.body.stock);
  return ItemCopy{item.body, params_to_map(named ? *named : state.stocks.default_params)};
}

Result<service::Response, ApiError> render_item(DesignSession& session, std::string_view item_id,
                                                std::uint64_t size) {
  Result<ItemCopy, ApiError> copy = copy_item(session, item_id);
  if (!copy) return Unexpected<ApiError>{std::move(copy.error())};
  const design::JobItem& body = copy->body;
  if (body.product == nullptr) return Unexpected<ApiError>{no_assembled_view(item_id)};
  const mark_base::Settings settings = mark_base::merge_settings(copy->stock, body.params);

  std::vector<std::shared_ptr<const product::Decal>> decals;
  decals.reserve(body.decals.size());
  for (const product::Decal& decal : body.decals) decals.push_back(std::make_shared<const product::Decal>(decal));
  // Two layers to tell apart: an error is a failed assembly and keeps its own message, while a
  // success holding no value means the product has no assembled view.
  Result<std::optional<product::PlacedParts>> assembled = body.product->assembly_with_decals(settings, decals);
  if (!assembled) return Unexpected<ApiError>{api_error("invalid_request", assembled.error().message)};
  if (!assembled->has_value()) return Unexpected<ApiError>{no_assembled_view(item_id)};

  std::vector<part::PlacedPart> parts;
  parts.reserve((*assembled)->size());
  for (const std::shared_ptr<const part::PlacedPart>& part : **assembled)
    if (part != nullptr) parts.push_back(*part);

  // A declared facing turns the item so its front meets the eye; without one
  // (or with no horizontal part to it) the item is only mirrored.
  const std::optional<part::Vec3> front = body.product->front();
  Result<assembly::ViewImage> image =
      front && ((*front)[0] != 0.0 || (*front)[1] != 0.0)
          ? assembly::render_assembly_view_turned(parts, (*front)[0], (*front)[1], size)
          : assembly::render_assembly_view(parts, size);
  if (!image) return Unexpected<ApiError>{api_error("invalid_request", image.error().message)};
  Result<std::vector<std::uint8_t>, nest::NestError> png = assembly::encode_view_png(*image);
  if (!png) return Unexpected<ApiError>{api_error("invalid_request", png.error().to_error().message)};
  // The range constructor takes the length from the iterators, so zero bytes inside the PNG are
  // kept.
  return response_with_content_type(std::string(png->begin(), png->end()), "image/png");
}

}  // namespace

Result<std::uint64_t, ApiError> render_size(const std::optional<std::string>& text) {
  if (!text) return kDefaultRenderSize;
  std::string_view digits = unicode::trim_white_space(*text);
  // At most one plus sign is dropped: "+800" gives 800, while "++800" leaves a plus for the digit
  // check to refuse.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return Unexpected<ApiError>{size_refusal()};
  for (const char c : digits)
    if (c < '0' || c > '9') return Unexpected<ApiError>{size_refusal()};
  std::uint64_t size = 0;
  // Only digits are left here, so the failure still possible is overflow: 99999999999999999999
  // does not fit 64 bits and is refused rather than wrapped into the range.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
  if (error != std::errc() || end != digits.data() + digits.size()) return Unexpected<ApiError>{size_refusal()};
  if (size < kMinRenderSize || size > kMaxRenderSize) return Unexpected<ApiError>{size_refusal()};
  return size;
}

service::Response render_item_route(const AppState& state, service::Request& request) {
  FrameResult<std::optional<std::string>> text = extract_query_text(request, "size");
  if (!text) return std::move(text.error());
  // The size is checked before the design is looked up.
  Result<std::uint64_t, ApiError> size = render_size(*text);
  if (!size) return error_response(std::move(size.error()));
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  // As design work, so a picture of 4096 px ends within a band of the stop
  // instead of holding it until it is drawn.
  using Outcome = Result<service::Response, ApiError>;
  Outcome answer = Unexpected<ApiError>{api_error("invalid_request", "the item could not be drawn")};
  try {
    const DesignWorkToken token(**session);
    // The work owns the session pointer, the item id and the size, because after a timeout it may
    // still be running when this call has returned. The calling thread must not hold the session's
    // mutex while it waits, since copy_item takes it on the nest thread.
    EditResult<Outcome> ran = run_design_work<Outcome>(
        **session, token.token(), "item render", "",
        std::function<Outcome()>([session = *session, item = std::string(path_param(request, "item")), size = *size] {
          return render_item(*session, item, size);
        }));
    if (!ran) return error_response(api_error_from_edit("invalid_request", ran.error()));
    answer = std::move(*ran);
  } catch (...) {
    // An exception thrown while drawing is rethrown on this thread by run_design_work and ends
    // here as a failed task.
    return error_response(failed_task_error(panicked_task_description("renderItem", std::current_exception())));
  }
  if (!answer) return error_response(std::move(answer.error()));
  return std::move(*answer);
}

}  // namespace kolvo::server
