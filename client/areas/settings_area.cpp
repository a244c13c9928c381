/*
 * Reads and patches the settings sections over HTTP. Two templates carry the calls: one sends a
 * GET, the other wraps the changes as {"patch":…} and sends a PATCH, and both hand the answer to a
 * form that decides its result type. Sections come back as plain JSON objects, the setup as a
 * record, and schemas as undecoded text.
 */
#include "client/areas/settings_area.h"

#include "api_model/json_record.h"
#include "client/body.h"
#include "client/decode.h"
#include "client/design_view.h"
#include "client/reading.h"

namespace kolvo::client {

namespace {

// A section answer: one JSON object, repeats read as `get` says.
Result<nlohmann::ordered_json> read_section(api_model::JsonReader& in) {
  // The kind is checked first because read_param_map also takes null, as the "stock" field below
  // relies on; without the check a null answer would pass as an empty section.
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  if (kind != api_model::JsonKind::Object) return in.invalid_type("a map");
  return read_param_map(in);
}

const api_model::JsonRecordSpec<SetupView>& setup_spec() {
  using api_model::FieldNeed;
  using api_model::json_field;
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const api_model::JsonRecordSpec<SetupView> fields{
      "SetupView",
      {json_field("saved", FieldNeed::Defaulted, &SetupView::saved, reading::null_or(api_model::read_boolean, false)),
       json_field("stock", FieldNeed::Defaulted, &SetupView::stock, read_param_map)}};
  return fields;
}

// PATCH `path` with {"patch": a copy of `patch`}, the answer read by `form`.
template <class Form>
ClientResult<api_model::FormValue<Form>> send_patch(const Client& client, std::string_view path,
                                                    const nlohmann::ordered_json& patch, Form form) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["patch"] = patch;
  ClientResult<std::string> text = encode_json_body(body);
  // An encoding failure returns before the request is made.
  if (!text) return client_failure(std::move(text).error());
  ClientResult<Answer> answer = client.request("PATCH", path, std::move(*text));
  if (!answer) return client_failure(std::move(answer).error());
  return decode_answer(path, *answer, form);
}

template <class Form>
ClientResult<api_model::FormValue<Form>> get_decoded(const Client& client, std::string_view path, Form form) {
  ClientResult<Answer> answer = client.request("GET", path);
  if (!answer) return client_failure(std::move(answer).error());
  // The path goes along so that a decode error can name the call.
  return decode_answer(path, *answer, form);
}

}  // namespace

ClientResult<nlohmann::ordered_json> SettingsArea::get() const { return get_decoded(client, path, read_section); }

ClientResult<nlohmann::ordered_json> SettingsArea::patch(const nlohmann::ordered_json& changes) const {
  return send_patch(client, path, changes, read_section);
}

// For the machine section this asks for "/machine/schema".
ClientResult<std::string> SettingsArea::schema() const { return client.get_text(path + "/schema"); }

ClientResult<SetupView> setup(const Client& client) {
  return get_decoded(client, "/setup", api_model::record_form(setup_spec()));
}

ClientResult<SetupView> patch_setup(const Client& client, const nlohmann::ordered_json& patch) {
  return send_patch(client, "/setup", patch, api_model::record_form(setup_spec()));
}

ClientResult<std::string> setup_schema(const Client& client) { return client.get_text("/setup/schema"); }

}  // namespace kolvo::client
