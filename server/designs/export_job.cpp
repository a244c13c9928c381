/*
 * Answers a request to export a design's whole job. The body is read and checked, the session is
 * looked up, and the export runs as time-limited work on that session under a cancel token. Faults
 * in the request return early; the work's result, good or bad, leaves through one response
 * builder, and an exception becomes a failed-task error.
 */
#include "server/designs/export_job.h"

#include <exception>
#include <memory>
#include <utility>

#include "server/designs/folder_export.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/design_work.h"

namespace kolvo::server {

const api_model::JsonRecordSpec<JobExportRequest>& job_export_request_fields() {
  namespace aj = api_model;
  using R = JobExportRequest;
  // Built once and handed out by reference. Every field is defaulted, so a request may leave out
  // all of them.
  static const aj::JsonRecordSpec<R> fields{
      "JobExportRequest",
      {aj::json_field("folder", aj::FieldNeed::Defaulted, &R::folder, aj::optional_form(aj::read_text)),
       aj::json_field("panel", aj::FieldNeed::Defaulted, &R::panel, aj::optional_form(aj::read_i32)),
       aj::json_field("gcode", aj::FieldNeed::Defaulted, &R::gcode, aj::read_boolean),
       aj::json_field("models", aj::FieldNeed::Defaulted, &R::models, aj::read_boolean),
       aj::json_field("printed", aj::FieldNeed::Defaulted, &R::printed, aj::read_boolean),
       aj::json_field("guides", aj::FieldNeed::Defaulted, &R::guides, aj::read_boolean)}};
  return fields;
}

service::Response export_job_route(const AppState& state, service::Request& request) {
  FrameResult<JobExportRequest> body = read_request_record(request, job_export_request_fields());
  if (!body) return std::move(body.error());
  // A folder left out is checked as empty text, so it passes here.
  if (std::optional<ApiError> refused = refuse_control_characters("folder", body->folder.value_or("")))
    return error_response(std::move(*refused));
  Result<std::shared_ptr<DesignSession>, ApiError> found = find_design(state, path_param(request, "id"));
  if (!found) return error_response(std::move(found.error()));
  const std::shared_ptr<DesignSession> session = std::move(*found);
  // Shared ownership lets the work keep the gateway alive by itself, whether it is the state's or
  // one made for this request.
  const std::shared_ptr<const CamGateway> gateway =
      state.cam ? std::shared_ptr<const CamGateway>(state.cam) : std::make_shared<QuorvaneGateway>();
  using Outcome = Result<api_model::JobExport, ApiError>;
  try {
    const DesignWorkToken token(*session);
    EditResult<Outcome> ran = run_design_work<Outcome>(
        *session, token.token(), "job export", "",
        std::function<Outcome()>([session, wanted = *body, gateway, catalog = state.catalog.catalog] {
          // The README lists the design's warnings as every export does.
          const ReadmeWarnings warnings = [catalog](DesignSession& design) { return readme_warnings(design, *catalog); };
          return run_job_export(*session, wanted, *gateway, warnings);
        }),
        kJobExportLimit);
    // Only a timeout is reworded. The count is printed as hours, so the limit must stay in that
    // unit.
    if (!ran && ran.error().cause == EditFailure::Cause::WorkTimedOut)
      ran = Unexpected<EditFailure>{EditFailure::invalid("the job export did not finish within " +
                                                         std::to_string(kJobExportLimit.count()) +
                                                         " hours; it is cancelled and the folder put back")};
    // Two layers can fail: the outer one is an edit failure of the work, turned into an API error
    // here; the inner one is the export's own.
    JsonAnswer answer = job_export_response(ran ? std::move(*ran) : Outcome(Unexpected<ApiError>{
                                                                       api_error_from_edit("invalid_request", ran.error())}));
    return service::Response::with_body(answer.status, JsonAnswer::content_type, std::move(answer.body));
  } catch (...) {
    return error_response(failed_task_error(panicked_task_description("exportJob", std::current_exception())));
  }
}

}  // namespace kolvo::server
