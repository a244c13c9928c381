// Saving the open design to a file, opening a file as the open design,
// dropping a kept-aside item and the diagnostics copy. The paths are the
// client's, used exactly as sent: the server writes and reads them itself.
#include "api_model/schema_check.h"
#include "server/designs/design_routes.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "base/files/file_replace.h"
#include "design/store/save_design.h"
#include "server/designs/answers/design_view.h"
#include "server/designs/files_export.h"
#include "server/designs/files_routes.h"
#include "server/designs/files_work.h"
#include "server/designs/frame/frame.h"
#include "server/export/writers/export_writers.h"

namespace kolvo::server {

namespace {

namespace aj = api_model;

// Save and load share this record and each acts on its own flag: save_design reads replace,
// load_design reads discard_unsaved. The other route's flag is parsed but has no effect.
struct DesignFileRequest {
  std::optional<std::string> design_path;
  bool replace = false;          // a save may write over a file that is not a Kolvo design
  std::optional<bool> discard_unsaved;  // true: a load may drop the open design's unsaved changes
};

// The static spec is built on the first call, which the language makes safe between threads, so
// the returned reference stays valid for later requests.
const aj::JsonRecordSpec<DesignFileRequest>& design_file_request_spec() {
  static const aj::JsonRecordSpec<DesignFileRequest> fields{
      "DesignFileRequest",
      {aj::json_field("design_path", aj::FieldNeed::Defaulted, &DesignFileRequest::design_path,
                      aj::optional_form(aj::read_text)),
       aj::json_field("replace", aj::FieldNeed::Defaulted, &DesignFileRequest::replace, aj::read_boolean),
       aj::json_field("discard_unsaved", aj::FieldNeed::Defaulted, &DesignFileRequest::discard_unsaved,
                      aj::optional_form(aj::read_boolean))}};
  return fields;
}


// The path exactly as sent; blank, absent and null are missing. A design
// path is a local file path: any name the file system accepts is used, a
// line feed included (messages show such a path quoted); only NUL, which
// would cut the path short at the system and name another file, is refused.
FrameResult<DesignFileRequest> parse_design_file_request(const service::Request& request) {
  FrameResult<DesignFileRequest> read =
      read_request_record(request, design_file_request_spec(), BlankBody::Refused,
                          api_model::missing_member_sentence("design_path"));
  if (!read) return Unexpected<FrameRefusal>{std::move(read.error())};
  // All three fields are declared Defaulted, so a body without a path still parses. This test is
  // what makes design_path required, and it must come before the dereferences below.
  if (!read->design_path)
    return Unexpected<FrameRefusal>{
        error_response(api_error("invalid_request", api_model::missing_member_sentence("design_path")))};
  if (is_blank_body(*read->design_path))
    return Unexpected<FrameRefusal>{
        error_response(api_error("invalid_request", api_model::blank_member_sentence("design_path")))};
  // A JSON string can carry NUL as an escape and std::string keeps it: "a", NUL, "b" has length 3,
  // yet a C-string file call would see only "a".
  if (read->design_path->find('\0') != std::string::npos) {
    return Unexpected<FrameRefusal>{error_response(
        api_error("invalid_request", "design_path holds the control character U+0000; a path is plain text"))};
  }
  return std::move(*read);
}

// The body is parsed before the design is looked up, so a malformed request is answered as such
// even when the id is unknown. The write itself runs inside answer_once_nests_landed; success is
// 204 with no body.
service::Response save_design(const AppState& state, service::Request& request) {
  FrameResult<DesignFileRequest> asked = parse_design_file_request(request);
  if (!asked) return std::move(asked.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  const std::string& path = *asked->design_path;
  // Without replace, the save goes on only if the path holds nothing or a Kolvo design. The test
  // comes before the wait for the nests, so a refusal does not wait for them.
  if (!asked->replace && !design::store::holds_kolvo_design_or_nothing(path))
    return error_response(api_error("not_saved", "failed to save design to " + files::shown_path(path) +
                                                 ": the file there is not a "
                                                 "Kolvo design; save with \"replace\": true to write over it"));
  // The lambda owns copies of the catalog pointer, the session pointer and the path, so it relies
  // on no local of this function and keeps the session alive for as long as it exists.
  return answer_once_nests_landed(*session, [catalog = state.catalog.catalog, session = *session, path] {
    Result<void, ApiError> saved = write_design_file(path, *catalog, session);
    if (!saved) return error_response(std::move(saved.error()));
    return service::Response::empty(204);
  });
}

// Answers 201 with the view of the newly opened design. Whatever can be refused from the request
// alone is checked before open_session_from_file, which replaces the open design as its last step.
service::Response load_design(const AppState& state, service::Request& request) {
  // Read ahead of the load because a bad query found afterwards would answer with an error
  // although the open design had already been replaced.
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  FrameResult<DesignFileRequest> asked = parse_design_file_request(request);
  if (!asked) return std::move(asked.error());
  // Another client's load never drops the open design's unsaved work without
  // a word: it is refused unless the request says to discard it.
  const UnsavedChanges unsaved = asked->discard_unsaved.value_or(false) ? UnsavedChanges::Discarded : UnsavedChanges::Refused;
  // With Refused, unsaved changes are looked for twice: before the file is read and again just
  // before the swap, so an edit made during the load is kept too. On failure the design that was
  // open stays open.
  Result<std::shared_ptr<DesignSession>, ApiError> loaded =
      open_session_from_file(*state.registry, *asked->design_path, *state.catalog.catalog, unsaved);
  if (!loaded) return error_response(std::move(loaded.error()));
  return design_response(**loaded, *compact, 201);
}

service::Response remove_kept_aside_route(const AppState& state, service::Request& request) {
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  // The index is handed on as the text from the path, so remove_kept_aside has to judge whether it
  // names an item.
  Result<void, ApiError> removed = remove_kept_aside(*session, path_param(request, "index"));
  if (!removed) return error_response(std::move(removed.error()));
  return design_response(**session, false, 200);
}

// Capturing state by value copies the AppState even though the parameter is a reference, so a
// handler does not depend on the lifetime of the caller's object.
service::Handler bound(const AppState& state, service::Response (*route)(const AppState&, service::Request&)) {
  return [state, route](service::Request& request) { return route(state, request); };
}

}  // namespace

// Answers the diagnostics copy as JSON, the file's bytes carried in base64, and waits for the
// nests as save_design does.
service::Response get_design_file_route(const AppState& state, service::Request& request) {
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  return answer_once_nests_landed(*session, [library = state.library, catalog = state.catalog.catalog,
                                             session = *session]() -> service::Response {
    Result<DesignFileAnswer, ApiError> file = write_diagnostics_file(library, *catalog, session);
    if (!file) return error_response(std::move(file.error()));
    // Base64 needs no escaping, so its length is exact. In compact form the braces, keys, quotes
    // and separators take 34 of the extra 64 bytes, which leaves 30 for the file name.
    aj::JsonSink sink(file->kolvo_base64.size() + 64);
    {
      // The writer refers to the sink, so its scope ends before the sink is moved from below.
      aj::ObjectWriter object(sink);
      Status written = aj::json_field_str(object, "file_name", file->file_name);
      // Each step runs only if the one before succeeded, so written still holds the first error
      // when it is tested.
      if (written) written = aj::json_field_str(object, "kolvo_base64", file->kolvo_base64);
      if (written) written = aj::json_end_object(object);
      if (!written)
        return error_response(failed_task_error("cannot write the design file answer: " + written.error().message));
    }
    Result<std::string> body = std::move(sink).take();
    if (!body) return error_response(failed_task_error("cannot write the design file answer: " + body.error().message));
    return service::Response::with_body(200, "application/json", std::move(*body));
  });
}

service::Response export_bundle_route(const AppState& state, service::Request& request) {
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  // The callback is given the frozen design, not the live session, so it must use its parameter.
  // The call blocks on the nests by itself, hence no answer_once_nests_landed here.
  Result<std::vector<ExportedFile>, ApiError> bundle =
      build_export_bundle(**session, [](DesignSession& design) { return export_printed_parts(design); });
  if (!bundle) return error_response(std::move(bundle.error()));
  Result<std::string> body = write_export_bundle(*bundle);
  if (!body) return error_response(failed_task_error("cannot write the export bundle: " + body.error().message));
  return service::Response::with_body(200, "application/json", std::move(*body));
}

// Only load, save and kept-aside removal are added here; get_design_file_route and
// export_bundle_route are not part of this table.
RouteTable files_routes(const AppState& state) {
  RouteTable table;
  table.add("POST", "/designs/load", "loadDesign", BodyKind::record, bound(state, load_design));
  table.add("POST", "/designs/{id}/save", "saveDesign", BodyKind::record, bound(state, save_design));
  // The names in braces are the keys the routes pass to path_param, so renaming one means changing
  // both places.
  table.add("DELETE", "/designs/{id}/kept-aside/{index}", "removeKeptAside", BodyKind::none,
            bound(state, remove_kept_aside_route));
  return table;
}

}  // namespace kolvo::server
