/*
 * Maps the API's JSON records to structs and wraps its endpoints in blocking functions. A call
 * typically builds a path with project_path, sends it through get or post, and hands the answer to
 * a record or list reader; KOLVO_TRY passes a failure at one of these steps straight to the
 * caller. The calls keep no state between them, and the only shared data are the record specs,
 * built once on first use and then read. A job is started by one call and followed by another, so
 * waiting for it is left to the caller.
 */
#include "cam_client/rest/calls.h"

#include <charconv>
#include <utility>

#include "base/ascii.h"

namespace kolvo::cam_client {

namespace {

using OptText = OptionalForm<TextForm>;

}  // namespace

// Like the other specs here, a function-local static: built on the first call, with C++ guarding
// against two threads building it at once, and never rebuilt, so the returned reference stays good
// while the program runs.
const CamRecordSpec<ProjectSummaryDto>& project_summary_spec() {
  using P = ProjectSummaryDto;
  // Each entry ties a JSON name to a struct member and the form of its value, so a member added to
  // the struct is not read until it gets an entry here.
  static const CamRecordSpec<P> spec = cam_record<P>(
      "ProjectSummaryDto", {cam_field("id", FieldNeed::Defaulted, &P::id, TextForm{}),
                            cam_field("name", FieldNeed::Defaulted, &P::name, TextForm{}),
                            cam_field("path", FieldNeed::Defaulted, &P::path, OptText{}),
                            cam_field("revision", FieldNeed::Defaulted, &P::revision, I64Form{}),
                            cam_field("dirty", FieldNeed::Defaulted, &P::dirty, BoolForm{}),
                            cam_field("clients", FieldNeed::Defaulted, &P::clients, I32Form{}),
                            cam_field("subscribers", FieldNeed::Defaulted, &P::subscribers, I32Form{})});
  return spec;
}

const CamRecordSpec<ToolDto>& tool_spec() {
  static const CamRecordSpec<ToolDto> spec = cam_record<ToolDto>(
      "ToolDto", {cam_field("id", FieldNeed::Defaulted, &ToolDto::id, TextForm{}),
                  cam_field("kind", FieldNeed::Defaulted, &ToolDto::kind, TextForm{}),
                  cam_field("properties", FieldNeed::Defaulted, &ToolDto::properties, JsonObjectForm{}),
                  cam_field("meta", FieldNeed::Defaulted, &ToolDto::meta, RecordForm<LibraryMeta>{&library_meta_spec}),
                  cam_field("origin_ids", FieldNeed::Defaulted, &ToolDto::origin_ids, ListForm<TextForm>{})});
  return spec;
}

const CamRecordSpec<ToolpathStatusDto>& toolpath_status_spec() {
  using T = ToolpathStatusDto;
  static const CamRecordSpec<T> spec = cam_record<T>(
      "ToolpathStatusDto",
      {cam_field("state", FieldNeed::Defaulted, &T::state, TextForm{}),
       cam_field("last_job_id", FieldNeed::Defaulted, &T::last_job_id, OptText{}),
       cam_field("error", FieldNeed::Defaulted, &T::error, OptText{}),
       cam_field("effective_voxel_resolution", FieldNeed::Defaulted, &T::effective_voxel_resolution, F64Form{})});
  return spec;
}

const CamRecordSpec<ValidationIssueDto>& validation_issue_spec() {
  using V = ValidationIssueDto;
  static const CamRecordSpec<V> spec = cam_record<V>(
      "ValidationIssueDto", {cam_field("severity", FieldNeed::Defaulted, &V::severity, TextForm{}),
                             cam_field("source", FieldNeed::Defaulted, &V::source, TextForm{}),
                             cam_field("message", FieldNeed::Defaulted, &V::message, TextForm{}),
                             cam_field("suggestion", FieldNeed::Defaulted, &V::suggestion, OptText{})});
  return spec;
}

const CamRecordSpec<ValidationReportDto>& validation_report_spec() {
  using V = ValidationReportDto;
  // The issues are tied to their own spec by the function's address, not by a call, so this
  // initializer does not itself build the nested spec.
  static const CamRecordSpec<V> spec = cam_record<V>(
      "ValidationReportDto",
      {cam_field("ok", FieldNeed::Defaulted, &V::ok, BoolForm{}),
       cam_field("issues", FieldNeed::Defaulted, &V::issues,
                 ListForm<RecordForm<ValidationIssueDto>>{{&validation_issue_spec}})});
  return spec;
}

namespace {

const CamRecordSpec<ValueRangeDto>& value_range_spec() {
  static const CamRecordSpec<ValueRangeDto> spec = cam_record<ValueRangeDto>(
      "ValueRangeDto", {cam_field("min", FieldNeed::Defaulted, &ValueRangeDto::min, F64Form{}),
                        cam_field("max", FieldNeed::Defaulted, &ValueRangeDto::max, F64Form{})});
  return spec;
}

const CamRecordSpec<GcodeBoundsDto>& gcode_bounds_spec() {
  using B = GcodeBoundsDto;
  static const CamRecordSpec<B> spec = cam_record<B>(
      "GcodeBoundsDto", {cam_field("min_x", FieldNeed::Defaulted, &B::min_x, F64Form{}),
                         cam_field("max_x", FieldNeed::Defaulted, &B::max_x, F64Form{}),
                         cam_field("min_y", FieldNeed::Defaulted, &B::min_y, F64Form{}),
                         cam_field("max_y", FieldNeed::Defaulted, &B::max_y, F64Form{}),
                         cam_field("min_z", FieldNeed::Defaulted, &B::min_z, F64Form{}),
                         cam_field("max_z", FieldNeed::Defaulted, &B::max_z, F64Form{})});
  return spec;
}

const CamRecordSpec<GcodeProgramSummaryDto>& gcode_summary_spec() {
  using S = GcodeProgramSummaryDto;
  using Range = OptionalForm<RecordForm<ValueRangeDto>>;
  // The bounds and both ranges are optional, which keeps a program without them (nullopt) apart
  // from one whose range really is 0 to 0. The feed and s members share one range spec.
  static const CamRecordSpec<S> spec = cam_record<S>(
      "GcodeProgramSummaryDto",
      {cam_field("line_count", FieldNeed::Defaulted, &S::line_count, U64Form{}),
       cam_field("units", FieldNeed::Defaulted, &S::units, TextForm{}),
       cam_field("bounds", FieldNeed::Defaulted, &S::bounds, OptionalForm<RecordForm<GcodeBoundsDto>>{{&gcode_bounds_spec}}),
       cam_field("feed", FieldNeed::Defaulted, &S::feed, Range{{&value_range_spec}}),
       cam_field("s", FieldNeed::Defaulted, &S::s, Range{{&value_range_spec}}),
       cam_field("estimated_seconds", FieldNeed::Defaulted, &S::estimated_seconds, F64Form{})});
  return spec;
}

const CamRecordSpec<GcodeProgramDto>& gcode_program_spec() {
  using G = GcodeProgramDto;
  // An optional tool_number tells no number apart from tool 0. The summary is a plain record, so
  // its struct defaults stand for a missing one: 0 lines, empty units.
  static const CamRecordSpec<G> spec = cam_record<G>(
      "GcodeProgramDto",
      {cam_field("name", FieldNeed::Defaulted, &G::name, TextForm{}),
       cam_field("tool_type", FieldNeed::Defaulted, &G::tool_type, TextForm{}),
       cam_field("gcode", FieldNeed::Defaulted, &G::gcode, OptText{}),
       cam_field("tool_number", FieldNeed::Defaulted, &G::tool_number, OptionalForm<I32Form>{}),
       cam_field("tool_name", FieldNeed::Defaulted, &G::tool_name, OptText{}),
       cam_field("summary", FieldNeed::Defaulted, &G::summary, RecordForm<GcodeProgramSummaryDto>{&gcode_summary_spec})});
  return spec;
}

}  // namespace

const CamRecordSpec<GcodeExportDto>& gcode_export_spec() {
  using G = GcodeExportDto;
  // The warnings entry uses a different helper from its neighbours because a null is accepted
  // there as an empty list. Changing it to cam_field would give up that tolerance.
  static const CamRecordSpec<G> spec = cam_record<G>(
      "GcodeExportDto",
      {cam_field("programs", FieldNeed::Defaulted, &G::programs,
                 ListForm<RecordForm<GcodeProgramDto>>{{&gcode_program_spec}}),
       cam_field_null_default("warnings", &G::warnings, ListForm<TextForm>{}),
       cam_field("setup_sheet_name", FieldNeed::Defaulted, &G::setup_sheet_name, TextForm{}),
       cam_field("setup_sheet", FieldNeed::Defaulted, &G::setup_sheet, OptText{})});
  return spec;
}

namespace {

// Shared by the two calls for which a missing body is a protocol error, fetch_project_state and
// start_toolpath_job. Elsewhere an empty body can be a valid answer.
const char* const kEmptyBody = "the server answered with an empty body";

// "/projects/{segment}{rest}", the id percent-encoded.
CamResult<std::string> project_path(std::string_view project_id, std::string_view rest = {}) {
  // Only the id is encoded; rest is appended as it stands, so callers pass ready-made text with
  // its own separator. An id "a b" with "/operations" gives /projects/a%20b/operations, and with
  // ":close" it gives /projects/a%20b:close.
  KOLVO_TRY(std::string segment, path_segment(project_id));
  return "/projects/" + segment + std::string(rest);
}

// Returns the answer without looking at its status, as post does; the caller tests it or passes
// the answer to a function that takes it.
CamResult<CamAnswer> get(const CamClient& client, std::string path) {
  return execute(client, new_request(client, "GET", std::move(path)));
}

CamResult<CamAnswer> post(const CamClient& client, std::string path, const std::optional<ordered_json>& body) {
  // Building a request with a body can fail, unlike the one in get, so that failure is returned
  // before anything is sent. A nullopt body is passed on as it is, distinct from an empty JSON
  // object.
  KOLVO_TRY(CamRequest request, json_request(client, "POST", std::move(path), body));
  return execute(client, request);
}

// A whole answer body read by `read` (a list reader over the text).
template <class Read>
auto read_answer_text(const CamAnswer& answer, Read read) -> CamResult<typename decltype(read(
    std::declval<JsonReader&>()))::value_type> {
  // Expects the caller to have ruled out error statuses already: whatever goes wrong from here on
  // is reported as a malformed answer, carrying the status of the answer that was read.
  JsonReader in = cam_text_reader(answer.body);
  auto value = read(in);
  if (value) {
    // A value that was read is not enough: finish() has to succeed as well before the result
    // counts, so a good list followed by something finish() rejects is still an error.
    if (Status end = in.finish(); !end) return cam_fail(malformed_response_error(answer.status, end.error().message));
    return std::move(*value);
  }
  return cam_fail(malformed_response_error(answer.status, value.error().message));
}

// An optional sign, then digits only, within i64.
std::optional<std::int64_t> decimal_i64(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  bool negative = false;
  // Takes one sign at most: "+-5" leaves "-5" for the digit test, which rejects the minus. A lone
  // "+" leaves nothing and is rejected too.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Digits are checked here because from_chars stops quietly at the first other character. The
  // plus sign is left out below because from_chars does not accept one: " +42" is read as 42.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // Read as the negative magnitude so that the smallest i64 fits.
  const std::string signed_text = (negative ? "-" : "") + std::string(text);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  // Catches overflow: 9223372036854775808 is all digits but one too large, so the result is
  // nullopt, while the same digits with a minus fit.
  if (error != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

}  // namespace

CamResult<ProjectDto> create_project(const CamClient& client, std::string_view name) {
  ordered_json body = ordered_json::object();
  body["name"] = std::string(name);
  KOLVO_TRY(CamAnswer answer, post(client, "/projects:new", body));
  return read_answer_record(project_spec(), answer);
}

CamResult<ProjectStateDto> fetch_project_state(const CamClient& client, std::string_view project_id) {
  // Fails before a request is made if the id cannot be turned into a path segment.
  KOLVO_TRY(std::string path, project_path(project_id));
  KOLVO_TRY(CamAnswer answer, get(client, std::move(path)));
  KOLVO_TRY(std::optional<ProjectStateDto> state, decode_project_state_answer(answer.status, answer.body));
  // The decoder has dealt with error statuses by now, so a nullopt here belongs to a 2xx answer
  // without a state.
  if (!state) return cam_fail(CamError::protocol(kEmptyBody));
  return std::move(*state);
}

CamResult<std::vector<ProjectSummaryDto>> list_projects(const CamClient& client) {
  KOLVO_TRY(CamAnswer answer, get(client, "/projects"));
  // Has to come before the empty-body test: a 500 without a body would otherwise pass for a server
  // with no open projects.
  if (!is_success(answer)) return cam_fail(error_from_response(answer));
  if (answer.body.empty()) return std::vector<ProjectSummaryDto>();
  return read_answer_text(answer, [](JsonReader& in) {
    return ListForm<RecordForm<ProjectSummaryDto>>{{&project_summary_spec}}.text(in);
  });
}

CamResult<ProjectOperations> fetch_operations(const CamClient& client, std::string_view project_id) {
  KOLVO_TRY(std::string path, project_path(project_id, "/operations"));
  // The path is copied, not moved as in the other calls, because the error message below still
  // needs it.
  KOLVO_TRY(CamAnswer answer, get(client, path));
  if (!is_success(answer)) return cam_fail(error_from_response(answer));
  ProjectOperations out;
  // An empty body leaves the list empty but does not end the call, since the revision header is
  // still required.
  if (!answer.body.empty()) {
    KOLVO_TRY(out.operations, read_answer_text(answer, [](JsonReader& in) { return read_operation_list(in); }));
  }
  std::optional<std::int64_t> revision;
  for (const auto& [name, value] : answer.headers) {
    if (!equals_ignoring_ascii_case(name, "X-Project-Revision")) continue;
    // A value that is not a decimal i64 gives nullopt, so a header reading "abc" ends in the same
    // error as a missing one.
    revision = decimal_i64(value);
    break;  // a later header of the name is not tried
  }
  // The operations are given up as well: a caller never gets a list without the revision sent
  // along in the same answer. The error keeps the answer's 2xx status under the code "internal".
  if (!revision)
    return cam_fail(CamError::api(CamApiError{
        ErrorDto{"internal", "response to GET " + path + " carries no X-Project-Revision", std::nullopt, std::nullopt},
        answer.status}));
  out.revision = *revision;
  return out;
}

CamResult<std::int64_t> project_revision(const CamClient& client, std::string_view project_id) {
  // Fetches the whole list for one number, so the cost grows with the open projects, and the
  // revision is only as fresh as that answer. Errors from the listing come back unchanged.
  KOLVO_TRY(std::vector<ProjectSummaryDto> projects, list_projects(client));
  for (const ProjectSummaryDto& project : projects)
    if (project.id == project_id) return project.revision;
  return cam_fail(CamError::protocol("project " + std::string(project_id) + " is not open on the server"));
}

CamResult<ValidationReportDto> validate_toolpaths(const CamClient& client, std::string_view project_id) {
  KOLVO_TRY(std::string path, project_path(project_id, "/toolpaths:validate"));
  KOLVO_TRY(CamAnswer answer, post(client, std::move(path), std::nullopt));
  return read_answer_record(validation_report_spec(), answer);
}

CamResult<std::monostate> start_toolpath_job(const CamClient& client, std::string_view project_id) {
  KOLVO_TRY(std::string path, project_path(project_id, "/toolpaths/jobs"));
  // Only the presence of a revision counts and its value is dropped. Success says nothing about
  // the outcome of the job, which has to be read with toolpath_status.
  KOLVO_TRY(std::optional<std::int64_t> revision, write_for_revision(client, "POST", std::move(path), std::nullopt));
  if (!revision) return cam_fail(CamError::protocol(kEmptyBody));
  return std::monostate{};
}

CamResult<ToolpathStatusDto> toolpath_status(const CamClient& client, std::string_view project_id) {
  KOLVO_TRY(std::string path, project_path(project_id, "/toolpaths/status"));
  KOLVO_TRY(CamAnswer answer, get(client, std::move(path)));
  return read_answer_record(toolpath_status_spec(), answer);
}

ordered_json gcode_export_body(const GcodeExportRequest& request) {
  ordered_json body = ordered_json::object();
  // Both arms are spelled as ordered_json because the conditional needs one type; the
  // default-constructed one is JSON null. With nothing set the body is
  // {"z_datum":null,"per_tool_files":null}.
  body["z_datum"] = request.z_datum ? ordered_json(*request.z_datum) : ordered_json();
  body["per_tool_files"] = request.per_tool_files ? ordered_json(*request.per_tool_files) : ordered_json();
  // Added last, and ordered_json keeps insertion order, so moving these assignments changes the
  // text that is sent. A value of false is still written; only nullopt leaves the member out.
  if (request.include_gcode) body["include_gcode"] = *request.include_gcode;
  return body;
}

CamResult<GcodeExportDto> export_gcode(const CamClient& client, std::string_view project_id,
                                       const GcodeExportRequest& request) {
  KOLVO_TRY(std::string path, project_path(project_id, "/export/gcode"));
  KOLVO_TRY(CamAnswer answer, post(client, std::move(path), gcode_export_body(request)));
  return read_answer_record(gcode_export_spec(), answer);
}

CamResult<std::monostate> release_project(const CamClient& client, std::string_view project_id) {
  KOLVO_TRY(std::string path, project_path(project_id, ":close"));
  ordered_json body = ordered_json::object();
  body["force"] = true;
  KOLVO_TRY(CamAnswer answer, post(client, std::move(path), body));
  // The status alone decides, and a body on success is not read, so an empty or unexpected one
  // does no harm.
  if (!is_success(answer)) return cam_fail(error_from_response(answer));
  return std::monostate{};
}

}  // namespace kolvo::cam_client
