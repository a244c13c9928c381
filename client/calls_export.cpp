/*
 * Encodes export requests as JSON text, posts them and reads the answer back as a JobExport. Both
 * public calls meet in post_export, which receives the body as a result, so one that failed to
 * encode ends the call before any request is made. The answer then goes through decode_job_export,
 * whose table for a job nests the table for a panel. Encoding, request and decoding failures share
 * one ClientResult, and the caller gets the first that occurred.
 */
#include "client/calls_export.h"

#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "client/decode.h"
#include "client/reading.h"

namespace kolvo::client {

namespace {

using api_model::json_field;
using api_model::JsonRecordSpec;
using api_model::optional_form;
using api_model::read_text;
using api_model::record_form;
using reading::kDefaulted;
using reading::null_or;
using reading::nullable_list;

// The form in each row decides what null means: read_text alone refuses it, optional_form gives an
// empty optional, null_or the value beside it, nullable_list an empty list.
const JsonRecordSpec<PanelSend>& panel_send_spec() {
  using R = PanelSend;
  static const JsonRecordSpec<R> fields{
      "PanelSend",
      {json_field("project_name", kDefaulted, &R::project_name, read_text),
       json_field("qvpr_path", kDefaulted, &R::qvpr_path, read_text),
       json_field("gcode_paths", kDefaulted, &R::gcode_paths, nullable_list(read_text)),
       json_field("setup_sheet_path", kDefaulted, &R::setup_sheet_path, optional_form(read_text)),
       json_field("valid", kDefaulted, &R::valid, null_or(api_model::read_boolean, false)),
       json_field("issues", kDefaulted, &R::issues, nullable_list(read_text))}};
  return fields;
}

const JsonRecordSpec<JobExport>& job_export_spec() {
  using R = JobExport;
  // panel_send_spec() finishes its own static while this one is being built, and both last until
  // the program ends, so the nested form can rely on that table.
  static const JsonRecordSpec<R> fields{
      "JobExport",
      {json_field("folder", kDefaulted, &R::folder, read_text),
       json_field("projects", kDefaulted, &R::projects, nullable_list(record_form(panel_send_spec()))),
       json_field("files", kDefaulted, &R::files, nullable_list(read_text)),
       json_field("warnings", kDefaulted, &R::warnings, nullable_list(read_text)),
       json_field("no_gcode", kDefaulted, &R::no_gcode, optional_form(read_text))}};
  return fields;
}

ClientResult<std::string> taken(api_model::JsonSink&& sink) {
  Result<std::string> text = std::move(sink).take();
  // The body builders discard each field's status, so this is where a text that could not be
  // encoded comes to light.
  if (!text) return client_failure(ClientError::transport("request body not encoded: " + text.error().message));
  return std::move(*text);
}

// POST `path` with `body`, bounded by the export time-out, the answer read
// as a JobExport.
ClientResult<JobExport> post_export(const Client& client, const std::string& path, ClientResult<std::string> body) {
  // An encoding failure is passed on unchanged, before the client is used.
  if (!body) return client_failure(std::move(body).error());
  ClientResult<Answer> answer = client.request("POST", path, std::move(*body), kExportRequestTimeout);
  if (!answer) return client_failure(std::move(answer).error());
  return decode_job_export(path, *answer);
}

}  // namespace

ClientResult<std::string> job_export_body(const JobExportRequest& request) {
  api_model::JsonSink sink;
  {
    // The inner block ends the writer before taken() moves the sink it writes to.
    api_model::ObjectWriter body(sink);
    (void)api_model::json_field_opt_string(body, "folder", request.folder);
    (void)api_model::json_field_opt_i32(body, "panel", request.panel);
    // With no folder, no panel and only G-code off, the body is
    // {"folder":null,"panel":null,"gcode":false}; the three flags left on are not written.
    if (!request.gcode) (void)api_model::json_field_bool(body, "gcode", false);
    if (!request.models) (void)api_model::json_field_bool(body, "models", false);
    if (!request.printed) (void)api_model::json_field_bool(body, "printed", false);
    if (!request.guides) (void)api_model::json_field_bool(body, "guides", false);
    (void)api_model::json_end_object(body);
  }
  return taken(std::move(sink));
}

ClientResult<std::string> spoilboard_send_body(const SpoilboardSendRequest& request) {
  api_model::JsonSink sink;
  {
    api_model::ObjectWriter body(sink);
    (void)api_model::json_field_opt_string(body, "tool", request.tool);
    (void)api_model::json_field_opt_string(body, "folder", request.folder);
    (void)api_model::json_end_object(body);
  }
  return taken(std::move(sink));
}

ClientResult<JobExport> export_job(const Client& client, std::string_view design_id,
                                   const JobExportRequest& request) {
  // The id is encoded before joining, so a slash inside it cannot add a level to the path.
  return post_export(client, "/designs/" + encode_path_segment(design_id) + "/export-job", job_export_body(request));
}

ClientResult<JobExport> send_spoilboard_pins(const Client& client, const SpoilboardSendRequest& request) {
  return post_export(client, "/cam/spoilboard-pins", spoilboard_send_body(request));
}

ClientResult<JobExport> decode_job_export(std::string_view path, const Answer& answer) {
  return decode_answer(path, answer, record_form(job_export_spec()));
}

}  // namespace kolvo::client
