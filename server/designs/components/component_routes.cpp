/*
 * Answers the HTTP requests that list, remove, save and add library components. Each handler loads
 * the library from the path in the app state or hands that path on, so nothing is cached between
 * requests. The two POST handlers decode the body through a record spec, check the name and only
 * then look up the design, so a bad name is answered before an unknown design. Saving turns a copy
 * of the design's items into TOML and writes it to the library; adding passes the work to
 * add_component_edit and answers with the design.
 */
#include "api_model/schema_check.h"
#include "server/designs/components/component_routes.h"

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "api_model/json_value_reader.h"
#include "base/unicode.h"
#include "design/component_library/component_library.h"
#include "server/designs/answers/design_view.h"
#include "server/designs/components/component_edit.h"
#include "server/designs/frame/frame.h"
#include "server/designs/lookups/lookups.h"

namespace kolvo::server {

namespace {

using nlohmann::ordered_json;
namespace aj = api_model;

// The name is optional here so that a body without one still decodes and require_component_name
// can answer with its own sentence. An absent or blank item_id means the whole cut list.
struct SaveComponentRequest {
  std::optional<std::string> name;
  std::optional<std::string> item_id;
  bool replace = false;  // a name in use is replaced, keeping its place
};

// An absent quantity or params leaves the component's saved values in force.
struct AddComponentRequest {
  std::optional<std::string> name;
  std::optional<std::uint32_t> quantity;
  std::optional<ordered_json> params;
};

// A JSON object as a value; null is none; any other kind is refused.
Result<std::optional<ordered_json>> read_optional_object(aj::JsonReader& in) {
  // Peeking leaves the value unread, so the branch chosen below can still read it from its start.
  KOLVO_TRY(aj::JsonKind kind, in.peek());
  if (kind == aj::JsonKind::Null) {
    KOLVO_TRY_STATUS(in.read_null());
    return std::optional<ordered_json>();
  }
  if (kind != aj::JsonKind::Object) return in.invalid_type("a map");
  KOLVO_TRY(ordered_json value, aj::read_json_value(in));
  return std::optional<ordered_json>(std::move(value));
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid; initialization of a local static is thread-safe.
const aj::JsonRecordSpec<SaveComponentRequest>& save_request_spec() {
  using R = SaveComponentRequest;
  static const aj::JsonRecordSpec<R> spec{
      "SaveComponentRequest",
      {aj::json_field("name", aj::FieldNeed::Defaulted, &R::name, aj::optional_form(aj::read_text)),
       aj::json_field("item_id", aj::FieldNeed::Defaulted, &R::item_id, aj::optional_form(aj::read_text)),
       aj::json_field("replace", aj::FieldNeed::Defaulted, &R::replace, aj::read_boolean)}};
  return spec;
}

const aj::JsonRecordSpec<AddComponentRequest>& add_request_spec() {
  using R = AddComponentRequest;
  static const aj::JsonRecordSpec<R> spec{
      "AddComponentRequest",
      {aj::json_field("name", aj::FieldNeed::Defaulted, &R::name, aj::optional_form(aj::read_text)),
       aj::json_field("quantity", aj::FieldNeed::Defaulted, &R::quantity, aj::optional_form(aj::read_u32)),
       aj::json_field("params", aj::FieldNeed::Defaulted, &R::params, read_optional_object)}};
  return spec;
}

service::Response json_response(std::uint16_t status, std::string body) {
  return service::Response::with_body(status, "application/json", std::move(body));
}

// The name is written as a JSON string, not pasted between quotes, so that a name such as 5" box
// still gives valid JSON.
std::string summary_object(std::string_view name) {
  std::string out = "{\"name\":";
  aj::write_json_string(out, name);
  out += '}';
  return out;
}

// The operation is the verb of the sentence: "read" gives "failed to read component library: " and
// then the cause.
service::Response library_error(std::string_view operation, const Error& cause) {
  return error_response(
      api_error("library_error", "failed to " + std::string(operation) + " component library: " + cause.message));
}

service::Response not_saved(std::string_view cause) {
  return error_response(api_error("not_saved", "failed to save component: " + std::string(cause)));
}

// The component of one item, or of the whole cut list; refusals as answers.
Result<definition::TomlValue, service::Response> component_of(DesignSession& session,
                                                          const std::optional<std::string>& item_id) {
  // Works on a copy of the items, so edits made to the design meanwhile do not change what is
  // being saved.
  const std::vector<StoredItem> items = lock_items_copy(session);
  if (item_id) {
    for (const StoredItem& item : items) {
      if (item.id != *item_id) continue;
      // The record is made afresh from product, params and quantity, with decals and the enabled
      // flag carried over by hand; the item's order and placing are not copied. A field that
      // should be saved with a single item must be added here.
      Result<design::JobItem> record = design::JobItem::create(item.body.product, item.body.params, item.body.quantity);
      if (!record)
        return Unexpected<service::Response>{
            error_response(api_error_from_edit("invalid_request", invalid_from(record.error())))};
      record->decals = item.body.decals;
      record->enabled = item.body.enabled;
      return design::item_to_toml(*record);
    }
    return Unexpected<service::Response>{
        error_response(api_error_from_edit("invalid_request", EditFailure::not_found("unknown item: " + *item_id)))};
  }
  if (items.empty())
    return Unexpected<service::Response>{
        error_response(api_error("invalid_request", "design has no items to save as a bundle"))};
  // A whole cut list is wrapped in an "items" array even when it holds one item, whereas a save by
  // item_id gives that item's table bare.
  definition::TomlValue::Array members;
  members.reserve(items.size());
  for (const StoredItem& item : items) members.push_back(design::item_to_toml(item.body));
  return definition::TomlValue::table({definition::TomlEntry{"items", definition::TomlValue::array(std::move(members)), {}}});
}

}  // namespace

Result<void, ApiError> require_component_name(const std::optional<std::string>& name) {
  if (!name) return Unexpected<ApiError>{api_error("invalid_request", api_model::missing_member_sentence("name"))};
  // Trimming serves only this test: a name of three spaces is refused, while " Box " passes with
  // its spaces.
  if (unicode::trim_white_space(*name).empty())
    return Unexpected<ApiError>{api_error("invalid_request", api_model::blank_member_sentence("name"))};
  return {};
}

service::Response list_components(const AppState& state, service::Request&) {
  Result<definition::TomlValue> library = design::load_component_library(state.library);
  if (!library) return library_error("read", library.error());
  std::string body = "[";
  if (library->is_table()) {
    for (const definition::TomlEntry& entry : library->as_table()) {
      // The opening bracket makes the size 1, so the first entry gets no comma: entries A and B
      // give [{"name":"A"},{"name":"B"}]. A library without entries gives [].
      if (body.size() > 1) body += ',';
      body += summary_object(entry.key);
    }
  }
  body += ']';
  return json_response(200, std::move(body));
}

service::Response remove_component_route(const AppState& state, service::Request& request) {
  const std::string name = path_param(request, "name");
  // A name the library lacks (a missing file or folder included) writes nothing.
  Result<definition::TomlValue> library = design::load_component_library(state.library);
  // A failed load is answered with the same "failed to write" sentence as a failed removal.
  if (!library) return library_error("write", library.error());
  if (library->find(name) == nullptr) return service::Response::empty(204);
  // Only a failure changes the answer; whichever bool comes back, the status is 204.
  Result<bool> removed = design::remove_component(state.library, name);
  if (!removed) return library_error("write", removed.error());
  return service::Response::empty(204);
}

service::Response save_component_route(const AppState& state, service::Request& request) {
  FrameResult<SaveComponentRequest> body = read_request_record(request, save_request_spec());
  if (!body) return std::move(body.error());
  if (Result<void, ApiError> named = require_component_name(body->name); !named)
    return error_response(std::move(named.error()));
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));

  std::optional<std::string> item_id = body->item_id;
  // A blank id counts as none, so "  " saves the whole cut list and is not looked up as an item.
  if (item_id && unicode::trim_white_space(*item_id).empty()) item_id.reset();
  const std::filesystem::path folder = std::filesystem::path(state.library).parent_path();
  // A library path that is a bare file name has no parent and needs no folder; a folder that
  // already exists is not an error.
  if (!folder.empty()) {
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed) return not_saved(failed.message());
  }
  Result<definition::TomlValue, service::Response> component = component_of(**session, item_id);
  if (!component) return std::move(component.error());
  // Looked up before the save, because afterwards the name would be there either way. A failed
  // load here only leaves replaced false; the save below decides whether the request fails.
  Result<definition::TomlValue> before = design::load_component_library(state.library);
  const bool replaced = before && before->find(*body->name) != nullptr;
  if (Status saved = design::save_component(state.library, *body->name, *component, body->replace); !saved) {
    // A name already taken has its own error code, with a hint on how to replace it; other
    // failures share not_saved.
    if (saved.error().code == design::kNameInUseCode) {
      return error_response(api_error("name_in_use", "failed to save component: " + saved.error().message +
                                                         " (save with \"replace\": true)"));
    }
    return not_saved(saved.error().message);
  }
  // 200 needs both a name that was there and a request to replace it; a new name gives 201 even
  // with replace set.
  return json_response(replaced && body->replace ? 200 : 201, summary_object(*body->name));
}

service::Response add_component(const AppState& state, service::Request& request) {
  FrameResult<AddComponentRequest> body = read_request_record(request, add_request_spec());
  if (!body) return std::move(body.error());
  if (Result<void, ApiError> named = require_component_name(body->name); !named)
    return error_response(std::move(named.error()));
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  // The catalog is dereferenced in the call below, so its absence has to be answered first.
  if (state.catalog.catalog == nullptr)
    return error_response(api_error("not_added", "no product catalog is loaded"));
  EditResult<> added = add_component_edit(state.library, *state.catalog.catalog, *session, *body->name,
                                          body->quantity, body->params ? &*body->params : nullptr);
  if (!added) {
    // Refusals keep their own text under "not_added"; other failures take the general mapping from
    // edit failures to API errors.
    if (added.error().is_refusal())
      return error_response(api_error("not_added", added.error().text()));
    return error_response(api_error_from_edit("invalid_request", added.error()));
  }
  // The false asks for the full design, not the compact form; this route reads no compact query.
  return design_response(**session, false, 201);
}

}  // namespace kolvo::server
