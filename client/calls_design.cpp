/*
 * Builds and sends the calls that open, change, save and close designs and components. Most
 * changes end in one helper that sends a text body and decodes the answer as the design's new
 * view; save and close drop the answer, and the component calls decode summaries instead. Bodies
 * are either written straight into a sink or built as a JSON tree and then encoded. In both cases
 * encoding comes first, so a value that cannot be written ends the call before a request goes out.
 */
#include "client/calls_design.h"

#include "api_model/json_text.h"
#include "api_model/merge_patch.h"
#include "client/body.h"
#include "client/cam_member.h"
#include "client/decode.h"

namespace kolvo::client {

namespace {

using nlohmann::ordered_json;

// Ids are encoded here, so callers pass them raw; encoding one beforehand would encode it twice.
std::string design_path_of(std::string_view design_id) { return "/designs/" + encode_path_segment(design_id); }

// A body of nullopt means a request without one, as the GET and DELETE calls use it; that differs
// from the "{}" a new design sends.
ClientResult<DesignView> send_text(const Client& client, std::string_view method, std::string_view path,
                                   std::optional<std::string> body) {
  ClientResult<Answer> answer = client.request(method, path, std::move(body));
  if (!answer) return client_failure(std::move(answer).error());
  return decode_design_answer(path, *answer);
}

// Success for any 2xx; the answer's body is read and dropped.
ClientResult<void> send_dropping_answer(const Client& client, std::string_view method, std::string_view path,
                                        std::optional<std::string> body) {
  ClientResult<Answer> answer = client.request(method, path, std::move(body));
  if (!answer) return client_failure(std::move(answer).error());
  return {};
}

// Uses up the sink. The writers' own results are dropped by the callers in this file, so this is
// where a failed write has to come out.
ClientResult<std::string> taken(api_model::JsonSink&& sink) {
  Result<std::string> text = std::move(sink).take();
  if (!text) return client_failure(ClientError::transport("request body not encoded: " + text.error().message));
  return std::move(*text);
}

}  // namespace

// For "lid.json" the body is {"design_path":"lid.json"}; characters JSON needs escaped are left to
// the writer.
ClientResult<std::string> design_path_body(std::string_view design_path) {
  api_model::JsonSink sink;
  api_model::ObjectWriter body(sink);
  (void)api_model::json_field_str(body, "design_path", design_path);
  (void)api_model::json_end_object(body);
  return taken(std::move(sink));
}

ClientResult<DesignView> new_design(const Client& client, UnsavedChanges unsaved) {
  // Both bodies are fixed texts, so no encoding step is needed and none can fail.
  return send_text(client, "POST", "/designs", unsaved == UnsavedChanges::Discarded ? R"({"discard_unsaved":true})" : "{}");
}

ClientResult<DesignView> load_design(const Client& client, std::string_view design_path, UnsavedChanges unsaved) {
  api_model::JsonSink sink;
  api_model::ObjectWriter body(sink);
  (void)api_model::json_field_str(body, "design_path", design_path);
  // The flag is written when true and otherwise left out, never sent as false.
  if (unsaved == UnsavedChanges::Discarded) (void)api_model::json_field_bool(body, "discard_unsaved", true);
  (void)api_model::json_end_object(body);
  ClientResult<std::string> text = taken(std::move(sink));
  if (!text) return client_failure(std::move(text).error());
  return send_text(client, "POST", "/designs/load", std::move(*text));
}

ClientResult<DesignView> get_design(const Client& client, std::string_view design_id) {
  return get_design_at(client, design_path_of(design_id));
}

// Takes a ready path and uses it as it is; any id in it must already be encoded. The same holds
// for the other calls here that take a path.
ClientResult<DesignView> get_design_at(const Client& client, std::string_view path) {
  return send_text(client, "GET", path, std::nullopt);
}

ClientResult<void> save_design(const Client& client, std::string_view design_id, std::string_view design_path) {
  ClientResult<std::string> body = design_path_body(design_path);
  if (!body) return client_failure(std::move(body).error());
  return send_dropping_answer(client, "POST", design_path_of(design_id) + "/save", std::move(*body));
}

ClientResult<void> close_design(const Client& client, std::string_view design_id, UnsavedChanges unsaved) {
  // The DELETE carries no body, so the flag travels in the query:
  // "/designs/d1?discard_unsaved=true" for the id d1.
  const std::string_view query = unsaved == UnsavedChanges::Discarded ? "?discard_unsaved=true" : "";
  return send_dropping_answer(client, "DELETE", design_path_of(design_id) + std::string(query), std::nullopt);
}

ClientResult<DesignView> delete_for_design(const Client& client, std::string_view path) {
  return send_text(client, "DELETE", path, std::nullopt);
}

// Common end of the calls that build their body as a tree; the text is complete before the request
// starts.
ClientResult<DesignView> send_for_design(const Client& client, std::string_view method, std::string_view path,
                                         const ordered_json& body) {
  ClientResult<std::string> text = encode_json_body(body);
  if (!text) return client_failure(std::move(text).error());
  return send_text(client, method, path, std::move(*text));
}

ClientResult<DesignView> patch_for_design(const Client& client, std::string_view path, const ordered_json& body) {
  return send_for_design(client, "PATCH", path, body);
}

ClientResult<DesignView> add_item(const Client& client, std::string_view design_id, std::string_view product) {
  ordered_json body = ordered_json::object();
  api_model::value_field_str(body, "product", product);
  // A new item starts with a quantity of 1; patch_item changes it later.
  api_model::value_field_i32(body, "quantity", 1);
  return send_for_design(client, "POST", design_path_of(design_id) + "/items", body);
}

ClientResult<DesignView> set_item_order(const Client& client, std::string_view design_id, const ItemId& item_id,
                                        std::string_view order) {
  ordered_json body = ordered_json::object();
  api_model::value_field_str(body, "order", order);
  return send_for_design(client, "PATCH", item_path(design_id, item_id, ""), body);
}

// Members of the change that are not set are left out of the body, so they are not mentioned to
// the server at all. A change with nothing set still sends a PATCH with {}.
ClientResult<DesignView> patch_item(const Client& client, std::string_view design_id, const ItemId& item_id,
                                    const ItemChange& change) {
  ordered_json body = ordered_json::object();
  if (change.params) body["params"] = *change.params;
  if (change.quantity) api_model::value_field_i32(body, "quantity", *change.quantity);
  // A list that is set but empty is not the same as no list: it sends "decals":[], while an unset
  // one sends no "decals" member.
  if (change.decals) {
    // This reference points into body. An ordered_json object stores its members in a vector, so
    // adding another member to body while the loop runs could leave the reference dangling.
    ordered_json& decals = api_model::value_field_array(body, "decals", change.decals->size());
    for (const Decal& decal : *change.decals) {
      ClientResult<ordered_json> value = decal_object(decal);
      // One decal that cannot be encoded ends the whole call, and nothing is sent for the others.
      if (!value) return client_failure(ClientError::transport("not encoded: " + value.error().message));
      decals.push_back(std::move(*value));
    }
  }
  return send_for_design(client, "PATCH", item_path(design_id, item_id, ""), body);
}

ClientResult<DesignView> set_stock(const Client& client, std::string_view design_id, const ordered_json& patch) {
  ordered_json body = ordered_json::object();
  // The stock patch is wrapped as {"patch":…}, while the CAM settings patch further down is itself
  // the whole body.
  body["patch"] = patch;
  return send_for_design(client, "PATCH", design_path_of(design_id) + "/stock", body);
}

ClientResult<DesignView> set_design_stock(const Client& client, std::string_view design_id,
                                          const StockId& stock_id, const std::optional<std::string>& name,
                                          const std::optional<ordered_json>& patch) {
  api_model::JsonSink sink;
  {
    api_model::ObjectWriter body(sink);
    (void)api_model::json_field_opt_string(body, "name", name);
    // A missing patch is written out as "patch":null and not omitted. A patch that is present goes
    // in as an object.
    if (patch) {
      (void)api_model::json_write_map(body, "patch", *patch);
    } else {
      (void)api_model::json_field_null(body, "patch");
    }
    (void)api_model::json_end_object(body);
  }
  ClientResult<std::string> text = taken(std::move(sink));
  if (!text) return client_failure(std::move(text).error());
  return send_text(client, "PATCH", design_path_of(design_id) + "/stocks/" + encode_path_segment(stock_id.text()),
                   std::move(*text));
}

// Turns both settings into JSON trees and keeps the difference. If before reads {"a":1,"b":2} and
// after reads {"a":1,"b":3}, the patch is {"b":3}; a member that is gone from after appears as
// null.
ClientResult<ordered_json> cam_settings_patch(const api_model::CamSettings& before,
                                              const api_model::CamSettings& after) {
  ClientResult<ordered_json> old_value = cam_settings_object(before);
  if (!old_value) return client_failure(std::move(old_value).error());
  ClientResult<ordered_json> new_value = cam_settings_object(after);
  if (!new_value) return client_failure(std::move(new_value).error());
  // The order of the arguments matters: swapped, the patch would lead from the new settings back
  // to the old ones.
  return api_model::make_merge_patch(*old_value, *new_value);
}

ClientResult<DesignView> edit_cam_settings(const Client& client, std::string_view design_id,
                                           const api_model::CamSettings& before,
                                           const api_model::CamSettings& after) {
  // Equal settings give an empty patch, and the request is still made, so the caller gets a
  // current view either way.
  ClientResult<ordered_json> patch = cam_settings_patch(before, after);
  if (!patch) return client_failure(std::move(patch).error());
  return patch_for_design(client, design_path_of(design_id) + "/cam", *patch);
}

ClientResult<std::vector<ComponentSummary>> list_components(const Client& client) {
  constexpr std::string_view path = "/components";
  ClientResult<Answer> answer = client.request("GET", path);
  if (!answer) return client_failure(std::move(answer).error());
  // The summaries are read by a function, not a field table, so it goes into list_form directly.
  return decode_answer(path, *answer, api_model::list_form(read_component_summary));
}

ClientResult<DesignView> add_component(const Client& client, std::string_view design_id, std::string_view name) {
  ordered_json body = ordered_json::object();
  api_model::value_field_str(body, "name", name);
  // Quantity and parameters are sent as explicit nulls, so this call states no choice of its own
  // for either.
  body["quantity"] = nullptr;
  body["params"] = nullptr;
  return send_for_design(client, "POST", design_path_of(design_id) + "/components", body);
}

// Answers a component summary and not a design view, which is why it sends its request itself
// instead of going through send_for_design.
ClientResult<ComponentSummary> save_component(const Client& client, std::string_view design_id,
                                              std::string_view name, const std::optional<ItemId>& item_id,
                                              bool replace) {
  ordered_json body = ordered_json::object();
  api_model::value_field_str(body, "name", name);
  // Without an item the member is still sent, as "item_id":null; "replace" is treated the other
  // way and appears only when true.
  if (item_id)
    api_model::value_field_str(body, "item_id", item_id->text());
  else
    body["item_id"] = nullptr;
  if (replace) body["replace"] = true;
  ClientResult<std::string> text = encode_json_body(body);
  if (!text) return client_failure(std::move(text).error());
  const std::string path = design_path_of(design_id) + "/save-component";
  ClientResult<Answer> answer = client.request("POST", path, *text);
  if (!answer) return client_failure(std::move(answer).error());
  return decode_answer(path, *answer, read_component_summary);
}

}  // namespace kolvo::client
