/*
 * Answers the HTTP requests that add, change, copy, remove and move a design's items. A route
 * reads the path and query, then the body if it takes one, looks up the session, runs the edit and
 * answers with the whole design or an error. Request records become checked design values here,
 * before the edit takes the session's lock; checks that need the item or the design are left to
 * the edit itself. The lock is released again before design_response is called.
 */
#include "api_model/schema_check.h"
#include "server/designs/items/item_routes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/float_text.h"
#include "base/given_number.h"
#include "base/unicode.h"
#include "server/designs/answers/design_view.h"
#include "server/designs/components/component_edit.h"
#include "server/designs/decals/decal_request.h"
#include "server/designs/frame/frame.h"
#include "server/designs/items/item_edit.h"
#include "server/designs/items/item_requests.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/lookups/new_item.h"

namespace kolvo::server {

namespace {

using json = nlohmann::ordered_json;

// The files a request names may together hold no more than a request body may.
constexpr std::size_t kRequestFilesMaxBytes = 33554432;

// Unexpected<ApiError> converts to any Result with that error type, so the checks below can share
// this whatever value they answer.
Unexpected<ApiError> refused(std::string_view code, std::string message) {
  return Unexpected<ApiError>{api_error(code, std::move(message))};
}

// The request's decals as the design's decal records; the first that does not
// convert is the answer.
Result<std::vector<document::Decal>, ApiError> convert_item_decals(const std::vector<api_model::RawDecal>& raw) {
  std::vector<document::Decal> decals;
  decals.reserve(raw.size());
  for (const api_model::RawDecal& record : raw) {
    EditResult<document::Decal> decal = decal_from_record(record);
    // The edit's failure is turned into an API error here, so callers can pass it on unchanged.
    if (!decal) return Unexpected<ApiError>{api_error_from_edit("invalid_request", decal.error())};
    decals.push_back(std::move(*decal));
  }
  return decals;
}

// The ids sent with the request's decals, in order ("" where none or a blank
// one was sent: that decal keeps or gets an id of its own). An id sent twice
// is refused: ids are unique within an item, and a later PATCH names one.
Result<std::vector<std::string>, ApiError> given_decal_ids(const std::vector<api_model::RawDecal>& raw) {
  std::vector<std::string> ids;
  ids.reserve(raw.size());
  for (std::size_t k = 0; k < raw.size(); ++k) {
    const std::optional<std::string>& id = raw[k].id;
    // Trimming decides only whether an id counts as blank; the text itself is compared and kept as
    // sent.
    const bool given = id && !unicode::trim_white_space(*id).empty();
    // Blank ids skip the search, so several decals may come without one. The ids a, none, b give
    // "a", "", "b"; the ids a, none, a are refused at decals[2].
    if (given && std::find(ids.begin(), ids.end(), *id) != ids.end())
      return refused("invalid_request", "decals[" + std::to_string(k) + "].id " + *id +
                                            " is given twice: each decal of an item has an id of its own");
    // A blank still adds an entry, which keeps this list parallel to the decals: entry k belongs
    // to decal k.
    ids.push_back(given ? *id : std::string());
  }
  return ids;
}

Result<document::OrderPlacing, ApiError> check_placing(const OrderPlacingRequest& placing) {
  // Only a fixed order has a rectangle: a size given to another would be
  // dropped without a word.
  if (placing.mode != "fixed" && (placing.width != 0 || placing.length != 0)) {
    // The message names one member, the width if it was given and otherwise the length. Mode auto
    // with width 0 and length 50 is refused over placing.length.
    const char* member = placing.width != 0 ? "width" : "length";
    return refused("invalid_params", std::string("placing.") + member + " = " +
                                         format_given(placing.width != 0 ? placing.width : placing.length) +
                                         " sizes a fixed order only, and placing.mode is " + placing.mode +
                                         "; give placing.mode fixed with it, or leave the size out");
  }
  // Modes are compared exactly, so "Auto" falls through to the last refusal.
  if (placing.mode == "auto") return document::OrderPlacing::automatic();
  if (placing.mode == "distribute") return document::OrderPlacing::distribute();
  if (placing.mode == "fixed") {
    // Both sizes must be over 0. As absent and null sizes arrive as 0, a fixed order sent without
    // one of them is refused here too.
    if (placing.width > 0 && placing.length > 0) return document::OrderPlacing::fixed(placing.width, placing.length);
    return refused("invalid_params", "a fixed order needs a width and a length over 0 mm, not " +
                                         format_given(placing.width) + " \u00d7 " + format_given(placing.length));
  }
  // An unknown mode gets this far only without a size; with one, the size check above has already
  // refused it.
  return refused("invalid_params", "placing " + placing.mode + " is not one of auto, fixed or distribute");
}

// The error is a bare sentence; item_patch adds the code when it passes it on.
Result<document::Mount, std::string> check_mount(const MountRequest& mount) {
  if (unicode::trim_white_space(mount.part).empty()) return Unexpected<std::string>{"a mount needs a part"};
  // The comparisons are negated so that a value that is not a number fails as well. A length of 0
  // is accepted, a diameter of 0 is not.
  if (!(mount.diameter > 0) || !(mount.length >= 0))
    return Unexpected<std::string>{"a mount needs a diameter over 0 mm and a length of 0 mm or more, not " +
                                   format_given(mount.diameter) + " and " + format_given(mount.length)};
  document::Mount made;
  // The part is kept as sent; the trimming above only tests for blank text.
  made.part = mount.part;
  made.x = mount.x;
  made.y = mount.y;
  made.diameter = mount.diameter;
  made.length = mount.length;
  made.angle = mount.angle;
  // Margin, offsets and anchor belong to a placement and are copied only with one. Without it the
  // mount keeps its x and y and the default placement values.
  if (!mount.placement.empty()) {
    made.placement.spot = document::parse_placement(mount.placement);
    if (!made.placement.spot) return Unexpected<std::string>{"unknown mount placement: " + mount.placement};
    // With a placement, an empty anchor goes to the parser like any other text; without one, the
    // branch below lets an empty anchor pass.
    const std::optional<document::Anchor> anchor = document::parse_anchor_point(mount.anchor);
    if (!anchor) return Unexpected<std::string>{"unknown mount anchor: " + mount.anchor};
    made.placement.anchor = *anchor;
    made.placement.placement_margin = mount.placement_margin;
    made.placement.offset_x = mount.offset_x;
    made.placement.offset_y = mount.offset_y;
  } else if (!mount.anchor.empty() && !document::parse_anchor_point(mount.anchor)) {
    // An anchor without a placement is not used, but a misspelt one is
    // refused as it would be with one, not kept and silently ignored.
    return Unexpected<std::string>{"unknown mount anchor: " + mount.anchor};
  }
  return made;
}

// The request as a checked change: parameter files read into the parameters
// (by name, each after its clash check), decals converted, the order
// trimmed, the placing and mounts checked. Touches no design.
Result<ItemPatch, ApiError> item_patch(SetItemRequest request) {
  ItemPatch patch;
  // Moved out of the request because file texts are added to it below. It stays empty if neither
  // params nor files were sent, and patch.params is then null, which tells the edit to leave the
  // parameters alone.
  std::optional<json> params = std::move(request.params);
  if (request.param_files && !request.param_files->empty()) {
    std::size_t total = 0;
    for (const auto& [name, path] : *request.param_files) {
      // File names cannot clash with each other, as they are keys of a map, so this finds names
      // given in params. It comes before the read, so a clash costs no file access for that name.
      if (params && params->contains(name))
        return refused("invalid_request", name + " is given in params and in param_files; give it once");
      Result<std::string, ApiError> text = read_request_file("param_files." + name, path);
      if (!text) return Unexpected<ApiError>{std::move(text.error())};
      total += text->size();
      // The sum is tested after each file, so reading stops at the first one that goes over. Two
      // files of 20000000 bytes make 40000000 and are refused at the second; a sum of exactly
      // 33554432 passes.
      if (total > kRequestFilesMaxBytes)
        return refused("invalid_request", "the param_files come to more than " +
                                              std::to_string(kRequestFilesMaxBytes) +
                                              " bytes, the most one request may carry");
      // A request with files and no params still needs an object to hold the texts, each stored as
      // a string under its parameter's name.
      if (!params) params = json::object();
      (*params)[name] = std::move(*text);
    }
  }
  if (params) patch.params = std::make_shared<const json>(std::move(*params));
  if (request.decals) {
    Result<std::vector<document::Decal>, ApiError> decals = convert_item_decals(*request.decals);
    if (!decals) return Unexpected<ApiError>{std::move(decals.error())};
    Result<std::vector<std::string>, ApiError> ids = given_decal_ids(*request.decals);
    if (!ids) return Unexpected<ApiError>{std::move(ids.error())};
    // Both lists are stored only once both have passed, so decal_ids matches decals entry by
    // entry.
    patch.decals = std::move(*decals);
    patch.decal_ids = std::move(*ids);
  }
  // A blank order becomes an empty text, not an absent one: the item leaves its order, while an
  // absent member would keep it.
  if (request.order) patch.order = std::string(unicode::trim_white_space(*request.order));
  if (request.placing) {
    Result<document::OrderPlacing, ApiError> placing = check_placing(*request.placing);
    if (!placing) return Unexpected<ApiError>{std::move(placing.error())};
    patch.placing = *placing;
  }
  if (request.mounts) {
    // The list is built apart and stored when each mount has passed. An empty list is stored as
    // well, and removes the item's mounts.
    std::vector<document::Mount> mounts;
    for (const MountRequest& raw : *request.mounts) {
      Result<document::Mount, std::string> mount = check_mount(raw);
      if (!mount) return refused("invalid_params", std::move(mount.error()));
      mounts.push_back(std::move(*mount));
    }
    patch.mounts = std::move(mounts);
  }
  // From here on values are handed over unchecked, because patched_item checks them against the
  // item: a quantity of 0, for instance, is refused there.
  patch.quantity = request.quantity;
  patch.fits_in = std::move(request.fits_in);
  patch.fill_finish = std::move(request.fill_finish);
  patch.stock = std::move(request.stock);
  patch.stock_roles = std::move(request.stock_roles);
  patch.enabled = request.enabled;
  patch.full_height = request.full_height;
  return patch;
}

// The blocking half of setItem: the checked change, then the item edit.
service::Response set_item_task(const std::shared_ptr<DesignSession>& session, bool compact,
                                const std::string& item_id, SetItemRequest request) {
  // Converting first means that parameter files are read before edit_item takes the session's
  // lock, so a slow read holds up no other edit of the design.
  Result<ItemPatch, ApiError> patch = item_patch(std::move(request));
  if (!patch) return error_response(std::move(patch.error()));
  if (EditResult<> edited = edit_item(session, item_id, *patch); !edited)
    return error_response(api_error_from_edit("invalid_params", edited.error()));
  return design_response(*session, compact, 200);
}

// The edit's answer: the design with `status`, or the edit's failure.
service::Response edit_answer(const std::shared_ptr<DesignSession>& session, bool compact, std::uint16_t status,
                              const EditResult<>& edited) {
  // The edit has already run when this is called: the routes pass its result as an argument.
  if (!edited) return error_response(api_error_from_edit("invalid_request", edited.error()));
  return design_response(*session, compact, status);
}

}  // namespace

service::Response set_item_route(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  const std::string item_id = path_param(request, "item");
  FrameResult<bool> compact = extract_compact_query(request);
  // The error of a FrameResult is already a finished response and is returned as it is; an
  // ApiError has to go through error_response first.
  if (!compact) return std::move(compact.error());
  FrameResult<SetItemRequest> body =
      read_request_record(request, set_item_request_spec(), BlankBody::Refused,
                          "the request body is missing: the body must be a JSON object");
  if (!body) return std::move(body.error());
  // The design is looked up after the body was read, so a malformed body is reported even when the
  // design id is unknown too.
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id);
  if (!session) return error_response(std::move(session.error()));
  return set_item_task(*session, *compact, item_id, std::move(*body));
}

service::Response add_item_route(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  FrameResult<AddItemRequest> body = read_request_record(request, add_item_request_spec());
  if (!body) return std::move(body.error());
  // The record reader lets a missing product pass, so it is refused here, before body->product is
  // read below.
  if (!body->product)
    return error_response(api_error("invalid_request", api_model::missing_member_sentence("product")));
  // Without a catalog any product is unknown, and the pointer must not be followed by the lookup
  // below.
  if (state.catalog.catalog == nullptr)
    return error_response(api_error("not_found", "unknown product: " + *body->product));
  Result<std::shared_ptr<const product::Product>, ApiError> product =
      find_catalog_product(*state.catalog.catalog, *body->product);
  if (!product) return error_response(std::move(product.error()));
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id);
  if (!session) return error_response(std::move(session.error()));

  NewItemSpec fields;
  // Only an absent quantity becomes 1; a given one is passed on as it is, even 0.
  fields.quantity = body->quantity.value_or(1);
  if (body->decals) {
    // The same two steps as in item_patch, so an added item's decals meet the same checks as a
    // changed item's.
    Result<std::vector<document::Decal>, ApiError> decals = convert_item_decals(*body->decals);
    if (!decals) return error_response(std::move(decals.error()));
    Result<std::vector<std::string>, ApiError> ids = given_decal_ids(*body->decals);
    if (!ids) return error_response(std::move(ids.error()));
    fields.decals = std::move(*decals);
    fields.decal_ids = std::move(*ids);
  }
  // Trimmed as in item_patch: orders are matched by exact text, so " K1" and "K1" would otherwise
  // be two orders.
  if (body->order) fields.order = std::string(unicode::trim_white_space(*body->order));
  fields.stock = std::move(body->stock);
  fields.stock_roles = std::move(body->stock_roles);
  // The lambda bounds the lock to the add. add_item_to_design_locked needs it held, and it is
  // released before the answer is built.
  EditResult<std::string> added = [&]() -> EditResult<std::string> {
    std::lock_guard lock((*session)->mutex);
    return add_item_to_design_locked(*session, *product, std::move(fields), nullptr);
  }();
  if (!added) return error_response(api_error_from_edit("invalid_request", added.error()));
  return design_response(**session, *compact, 201);
}

service::Response duplicate_item_route(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  const std::string item_id = path_param(request, "item");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id);
  if (!session) return error_response(std::move(session.error()));
  // The copy's id serves only to tell success from failure here; the answer is the whole design,
  // in which the copy is the last item added.
  EditResult<std::string> copied = duplicate_item(*session, item_id);
  if (!copied) return error_response(api_error_from_edit("invalid_request", copied.error()));
  return design_response(**session, *compact, 201);
}

service::Response remove_item_route(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  const std::string item_id = path_param(request, "item");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id);
  if (!session) return error_response(std::move(session.error()));
  // remove_item runs while the arguments are evaluated, so its lock is released by the time
  // edit_answer builds the response.
  return edit_answer(*session, *compact, 200, remove_item(*session, item_id));
}

service::Response move_item_route(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  const std::string item_id = path_param(request, "item");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  FrameResult<MoveItemRequest> body = read_request_record(request, move_item_request_spec());
  if (!body) return std::move(body.error());
  // Refused here because the index is read without a check below. A negative or too large one
  // passes this point, and move_design_item refuses it against the list's length.
  if (!body->index) return error_response(api_error("invalid_request", api_model::missing_member_sentence("index")));
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id);
  if (!session) return error_response(std::move(session.error()));
  // Moving an item to the place it already has counts as success and answers 200 with the design
  // as it stands.
  return edit_answer(*session, *compact, 200, move_design_item(*session, item_id, *body->index));
}

}  // namespace kolvo::server
