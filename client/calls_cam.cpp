/*
 * Fetches the CAM tool list with one GET and decodes it through a field table, passing request and
 * decode failures on to the caller.
 */
#include "client/calls_cam.h"

#include <string>

#include "api_model/json_record.h"
#include "client/decode.h"
#include "client/reading.h"

namespace kolvo::client {

namespace {

using api_model::json_field;
using api_model::JsonRecordSpec;
using api_model::optional_form;
using api_model::read_f64;
using api_model::read_text;
using reading::kDefaulted;

const JsonRecordSpec<CamTool>& cam_tool_spec() {
  using R = CamTool;
  // The table is built once, on first use. Null is handled per field: null_or gives diameter a 0,
  // optional_form gives none, and a bare read_text refuses it.
  static const JsonRecordSpec<R> fields{
      "CamTool",
      {json_field("preset_id", kDefaulted, &R::preset_id, read_text),
       json_field("tool_id", kDefaulted, &R::tool_id, read_text), json_field("name", kDefaulted, &R::name, read_text),
       json_field("tool_name", kDefaulted, &R::tool_name, read_text),
       json_field("kind", kDefaulted, &R::kind, read_text),
       json_field("diameter", kDefaulted, &R::diameter, reading::null_or(read_f64, 0.0)),
       json_field("material", kDefaulted, &R::material, optional_form(read_text)),
       json_field("materials", kDefaulted, &R::materials, api_model::list_form(read_text)),
       json_field("angle", kDefaulted, &R::angle, optional_form(read_f64)),
       json_field("tip_diameter", kDefaulted, &R::tip_diameter, optional_form(read_f64))}};
  return fields;
}

}  // namespace

ClientResult<std::vector<CamTool>> cam_tools(const Client& client, std::optional<std::string_view> machine) {
  std::string path = "/cam/tools";
  // "laser" gives "/cam/tools?machine=laser". An empty text still adds "?machine="; just an absent
  // one leaves the query out.
  if (machine) path += "?machine=" + encode_path_segment(*machine);
  ClientResult<Answer> answer = client.request("GET", path);
  if (!answer) return client_failure(std::move(answer).error());
  // The path with its query is what a decode error names.
  return decode_answer(path, *answer, api_model::list_form(api_model::record_form(cam_tool_spec())));
}

}  // namespace kolvo::client
