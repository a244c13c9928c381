#include "server/designs/design_routes.h"

#include <memory>
#include <optional>
#include <utility>

#include "api_model/json_record.h"
#include "base/log.h"
#include "mark/decal_art.h"
#include "server/designs/answers/design_view.h"
#include "server/designs/files_work.h"
#include "server/designs/frame/frame.h"
#include "server/designs/items/item_routes.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/renders/views.h"
#include "server/designs/sessions/sessions.h"
#include "server/designs/stock_routes.h"

namespace kolvo::server {

namespace {

namespace aj = api_model;

struct NewDesignRequest {
  std::optional<bool> discard_unsaved;  // true: the new design may drop the open design's unsaved changes
};

const aj::JsonRecordSpec<NewDesignRequest>& new_design_request_spec() {
  static const aj::JsonRecordSpec<NewDesignRequest> fields{
      "NewDesignRequest",
      {aj::json_field("discard_unsaved", aj::FieldNeed::Defaulted, &NewDesignRequest::discard_unsaved,
                      aj::optional_form(aj::read_boolean))}};
  return fields;
}

// POST /designs: a blank design from the saved setup, made the open design;
// always answered in full. Like a load, it never drops the open design's
// unsaved work unless the request says to: asked before the blank design is
// made and again just before the swap (an edit may land meanwhile).
service::Response create_design(const AppState& state, service::Request& request) {
  FrameResult<NewDesignRequest> asked = read_request_record(request, new_design_request_spec());
  if (!asked) return std::move(asked.error());
  DesignRegistry& registry = *state.registry;
  const auto unsaved_refusal = [&]() -> std::optional<service::Response> {
    if (asked->discard_unsaved.value_or(false)) return std::nullopt;
    if (std::optional<ApiError> refused = unsaved_changes_refusal(registry)) return error_response(std::move(*refused));
    return std::nullopt;
  };
  if (std::optional<service::Response> refused = unsaved_refusal()) return std::move(*refused);
  mark_base::Settings setup;
  if (registry.readers().setup) {
    Result<mark_base::Settings> read = registry.readers().setup();
    if (read) {
      setup = std::move(*read);
    } else {
      // The stock still opens at the schema's defaults: a setup that cannot
      // be read refuses its values as a refused value would be.
      log::warn("kolvo_server::design::registry", "the setup section could not be read: " + read.error().message);
    }
  }
  const std::uint64_t drawn_since = mark::decal_art_clock();
  Result<std::shared_ptr<DesignSession>, ApiError> session = open_design_session(registry, setup_overlay(setup));
  if (!session) return error_response(std::move(session.error()));
  if (std::optional<service::Response> refused = unsaved_refusal()) {
    shut_down_design(**session);  // never registered: its nests are cancelled before it goes
    return std::move(*refused);
  }
  replace_current_design(registry, *session, drawn_since);
  return design_response(**session, false, 201);
}

service::Response get_current_design(const AppState& state, service::Request& request) {
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  std::shared_ptr<DesignSession> session = state.registry->current();
  if (session == nullptr) return error_response(api_error("not_found", "no design is currently open"));
  return design_response(*session, *compact, 200);
}

service::Response get_design(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id);
  if (!session) return error_response(std::move(session.error()));
  return design_response(**session, *compact, 200);
}

// 204 once the design is closed; 202 while clients follow it, the close
// then waiting for the last of them (the design stays open meanwhile, so
// the answer does not say it is done). Unsaved work is never dropped unless
// the query says discard_unsaved=true.
service::Response close_design(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  FrameResult<bool> discard = extract_boolean_query(request, "discard_unsaved");
  if (!discard) return std::move(discard.error());
  DesignRegistry& registry = *state.registry;
  const std::shared_ptr<DesignSession> open = registry.current();
  if (open == nullptr || open->id != id) return error_response(api_error("not_found", "unknown design: " + id));
  if (!*discard)
    if (std::optional<ApiError> refused = unsaved_changes_refusal(registry)) return error_response(std::move(*refused));
  switch (close_session(registry, id)) {
    case CloseOutcome::NotOpen:
      return error_response(api_error("not_found", "unknown design: " + id));
    case CloseOutcome::Pending:
      return service::Response::empty(202);
    case CloseOutcome::Closed:
      break;
  }
  return service::Response::empty(204);
}

service::Handler bound(const AppState& state, service::Response (*route)(const AppState&, service::Request&)) {
  return [state, route](service::Request& request) { return route(state, request); };
}

}  // namespace

RouteTable core_design_routes(const AppState& state) {
  RouteTable table;
  table.add("POST", "/designs", "createDesign", BodyKind::record, bound(state, create_design));
  table.add("GET", "/designs/current", "getCurrentDesign", BodyKind::none, bound(state, get_current_design));
  table.add("GET", "/designs/{id}", "getDesign", BodyKind::none, bound(state, get_design));
  table.add("DELETE", "/designs/{id}", "closeDesign", BodyKind::none, bound(state, close_design));
  table.add("PATCH", "/designs/{id}/stock", "setStock", BodyKind::record,
            [state](service::Request& request) { return set_stock(state, request); });
  table.add("POST", "/designs/{id}/items", "addItem", BodyKind::record, bound(state, add_item_route));
  table.add("PATCH", "/designs/{id}/items/{item}", "setItem", BodyKind::record, bound(state, set_item_route));
  table.add("DELETE", "/designs/{id}/items/{item}", "removeItem", BodyKind::none, bound(state, remove_item_route));
  table.add("POST", "/designs/{id}/items/{item}/duplicate", "duplicateItem", BodyKind::none,
            bound(state, duplicate_item_route));
  table.add("POST", "/designs/{id}/items/{item}/move", "moveItem", BodyKind::record, bound(state, move_item_route));
  table.add("GET", "/designs/{id}/parts", "getParts", BodyKind::none,
            [state](service::Request& request) { return parts_route(state, request); });
  table.add("GET", "/designs/{id}/sizing", "checkSizing", BodyKind::none,
            [state](service::Request& request) { return sizing_route(state, request); });
  return table;
}

}  // namespace kolvo::server
