#include "api_model/schema_check.h"
#include "server/designs/folder_export.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "base/log.h"
#include "base/unicode.h"
#include "server/designs/design_routes.h"
#include "server/designs/frame/frame.h"
#include "server/designs/renders/warnings.h"
#include "server/cam/quorvane/gateway.h"
#include "server/designs/export_job.h"
#include "server/designs/rebuild/design_work.h"
#include "server/export/folder/export_folder.h"
#include "server/export/job/job_run.h"
#include "server/export/panels/export_snapshot.h"
#include "server/export/panels/panel_export.h"
#include "server/export/text/panel_texts.h"
#include "server/export/writers/export_writers.h"

namespace kolvo::server {

namespace {

struct ExportRequest {
  std::optional<std::string> dir;
  std::optional<bool> include_step;
};

const api_model::JsonRecordSpec<ExportRequest>& export_request_spec() {
  using R = ExportRequest;
  namespace aj = api_model;
  static const aj::JsonRecordSpec<R> fields{
      "ExportRequest",
      {aj::json_field("dir", aj::FieldNeed::Defaulted, &R::dir, aj::optional_form(aj::read_text)),
       aj::json_field("include_step", aj::FieldNeed::Defaulted, &R::include_step,
                      aj::optional_form(aj::read_boolean))}};
  return fields;
}

ApiError not_exported(const std::string& dir, const std::string& reason) {
  return api_error("not_exported", "failed to export design to " + dir + ": " + reason);
}

}  // namespace

EditResult<std::vector<std::string>> readme_warnings(DesignSession& session, const design::Catalog& catalog) {
  KOLVO_TRY(const std::vector<api_model::CamWarning> found, collect_design_warnings(session, catalog));
  std::vector<std::string> sentences;
  sentences.reserve(found.size());
  for (const api_model::CamWarning& warning : found) sentences.push_back(warning.message);
  return sentences;
}

EditResult<std::vector<BundleFile>> gather_job_files(DesignSession& live, bool include_step,
                                                     const std::optional<std::vector<std::string>>& warnings) {
  std::vector<BundleFile> files;
  KOLVO_TRY_STATUS(gather_job_files(live, include_step, warnings, [&files](BundleFile&& file) {
    files.push_back(std::move(file));
    return true;
  }));
  return files;
}

EditResult<void> gather_job_files(DesignSession& live, bool include_step,
                                  const std::optional<std::vector<std::string>>& warnings,
                                  const std::function<bool(BundleFile&&)>& take) {
  // The steps look at the stop between boards; here it is looked at between
  // the steps themselves too.
  const auto stopped = [] { return Unexpected<EditFailure>{EditFailure::design_closed()}; };
  // One frozen design for every step (the caller's, when it froze one for the warnings).
  KOLVO_TRY(const std::shared_ptr<DesignSession> frozen, freeze_design_for_export(live));
  DesignSession& session = *frozen;
  run_export_step_hook("frozen");
  // The names handed on, for the README's item list; false once `take` refused.
  std::vector<std::string> names;
  bool taking = true;
  const auto hand_on = [&](BundleFile&& file) {
    names.push_back(file.name);
    taking = take(std::move(file));
    return taking;
  };
  // Every step hands each file on as it is made, so the export holds the
  // files of the board or the items under way, never the job's.
  KOLVO_TRY(JobSummary job, build_panel_export(session, std::nullopt, hand_on));
  if (!taking) return {};
  run_export_step_hook("sheets");
  if (warnings) job.warnings = *warnings;
  job.guides = true;
  job.models = include_step;
  if (job.spoilboard_pins && !hand_on(BundleFile(*job.spoilboard_pins))) return {};
  if (current_token_cancelled()) return stopped();
  KOLVO_TRY_STATUS(export_printed_parts(session, hand_on));
  if (!taking) return {};
  run_export_step_hook("printed");
  if (current_token_cancelled()) return stopped();
  KOLVO_TRY_STATUS(export_build_guides(session, std::nullopt, hand_on));
  if (!taking) return {};
  if (current_token_cancelled()) return stopped();
  // The installation guides' notes are the job export's to report; this
  // export answers only what it wrote.
  KOLVO_TRY_STATUS(export_installation_guides(session, std::nullopt, hand_on));
  if (!taking) return {};
  run_export_step_hook("guides");
  if (include_step) {
    if (current_token_cancelled()) return stopped();
    KOLVO_TRY_STATUS(export_item_models(session, hand_on));
    if (!taking) return {};
    run_export_step_hook("models");
  }
  list_item_files(job.items, names);
  for (BundleFile& text : export_panel_texts(job, std::nullopt, GcodeState{GcodeNotAsked{}}))
    if (!hand_on(std::move(text))) break;
  return {};
}

Result<std::vector<std::string>, ApiError> export_to_folder(DesignSession& session, const std::string& dir,
                                                            bool include_step, const CamGateway& gateway,
                                                            const std::optional<std::vector<std::string>>& warnings) {
  // Through the job export's folder guard, which undoes a failed export, so
  // each file is written as soon as it is made instead of the tree being held.
  Result<ExportFolder, ApiError> folder = prepare_export_folder(dir, gateway, "failed to export design to ");
  if (!folder) return Unexpected<ApiError>{std::move(folder.error())};
  std::optional<ApiError> refused;
  EditResult<void> gathered = gather_job_files(session, include_step, warnings, [&](BundleFile&& file) {
    // Stopped here, the export is undone like any other that fails.
    if (current_token_cancelled()) {
      refused = not_exported(dir, "the export was stopped");
      return false;
    }
    Result<std::string> written = folder->write_file(file.name, file.content);
    if (!written) refused = not_exported(dir, written.error().message);
    return written.has_value();
  });
  if (!gathered) {
    if (gathered.error().is_refusal())
      return Unexpected<ApiError>{not_exported(dir, gathered.error().message)};
    return Unexpected<ApiError>{api_error_from_edit("invalid_request", gathered.error())};
  }
  if (refused) return Unexpected<ApiError>{*std::move(refused)};
  Result<std::vector<std::string>> paths = folder->finish();
  if (!paths) return Unexpected<ApiError>{not_exported(dir, paths.error().message)};
  return std::move(*paths);
}

service::Response export_to_folder_route(const AppState& state, service::Request& request) {
  // Every check of the body comes before the design is looked up.
  FrameResult<ExportRequest> body = read_request_record(request, export_request_spec());
  if (!body) return std::move(body.error());
  if (!body->dir) return error_response(api_error("invalid_request", api_model::missing_member_sentence("dir")));
  if (unicode::trim_white_space(*body->dir).empty())
    return error_response(api_error("invalid_request", api_model::blank_member_sentence("dir")));
  if (std::optional<ApiError> refused = refuse_control_characters("dir", *body->dir))
    return error_response(std::move(*refused));
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  const std::shared_ptr<const CamGateway> gateway =
      state.cam ? std::shared_ptr<const CamGateway>(state.cam) : std::make_shared<QuorvaneGateway>();
  // On the design's work threads under a token of its own, which the
  // design's close and the server's stop cancel: a stop asked for during a
  // long export ends it at its next board instead of waiting for all of them.
  using Outcome = Result<std::vector<std::string>, ApiError>;
  Outcome files = Unexpected<ApiError>{api_error("not_exported", "failed to export design to " + *body->dir)};
  try {
    const DesignWorkToken token(**session);
    EditResult<Outcome> ran = run_design_work<Outcome>(
        **session, token.token(), "folder export", "",
        std::function<Outcome()>([session = *session, dir = *body->dir, step = body->include_step.value_or(false),
                                  gateway, catalog = state.catalog.catalog] {
          // The README's warnings (readme_warnings) and every file follow from
          // one frozen design; should the warnings not be had, the job's own.
          EditResult<std::shared_ptr<DesignSession>> frozen = freeze_design_for_export(*session);
          if (!frozen) {
            if (frozen.error().is_refusal())
              return Outcome(Unexpected<ApiError>{not_exported(dir, frozen.error().message)});
            return Outcome(Unexpected<ApiError>{api_error_from_edit("invalid_request", frozen.error())});
          }
          std::optional<std::vector<std::string>> warnings;
          if (EditResult<std::vector<std::string>> found = readme_warnings(**frozen, *catalog)) {
            warnings = std::move(*found);
          } else {
            log::warn("kolvo_server::design::export",
                      "the README keeps the job's own warnings; the design's could not be gathered: " +
                          found.error().text());
          }
          run_export_step_hook("warnings");
          return export_to_folder(**frozen, dir, step, *gateway, warnings);
        }),
        kJobExportLimit);
    if (!ran) return error_response(api_error_from_edit("invalid_request", ran.error()));
    files = std::move(*ran);
  } catch (...) {
    return error_response(failed_task_error(panicked_task_description("exportToFolder", std::current_exception())));
  }
  if (!files) return error_response(std::move(files.error()));
  std::string out = "{\"dir\":";
  api_model::write_json_string(out, *body->dir);
  out += ",\"files\":[";
  for (std::size_t i = 0; i < files->size(); ++i) {
    if (i > 0) out += ',';
    api_model::write_json_string(out, (*files)[i]);
  }
  out += "]}";
  return service::Response::with_body(200, "application/json", std::move(out));
}

RouteTable folder_routes(const AppState& state) {
  RouteTable table;
  table.add("POST", "/designs/{id}/export/files", "exportToFolder", BodyKind::record,
            [state](service::Request& request) { return export_to_folder_route(state, request); });
  return table;
}

}  // namespace kolvo::server
