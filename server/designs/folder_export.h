// The job-files export: the open design's whole job tree (each panel's sheets
// in its folder, the spoilboard's pin row when a board is pinned, printed
// parts, guides, item models on request, instructions and the README) written
// into a server-side folder, each file as it is made, through the export
// folder guard.
#pragma once

#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "design/catalog.h"
#include "server/designs/state/design_state.h"
#include "server/error/api_error.h"
#include "server/export/job/job_run.h"
#include "server/export/text/job_texts.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// The design's warnings as a job folder's README lists them (the warnings
// route's sentences, boards numbered as the panel folders are).
EditResult<std::vector<std::string>> readme_warnings(DesignSession& session, const design::Catalog& catalog);

// Every file of the tree in writing order, or the first failure of a step.
// The README lists `warnings` when given (the design's warnings), else the
// job's own.
EditResult<std::vector<BundleFile>> gather_job_files(DesignSession& session, bool include_step,
                                                     const std::optional<std::vector<std::string>>& warnings = {});
// The same files handed to `take` in the same order as each is made, so that
// the export holds a board's sheets or a few items' files at once, never the
// job's (a large rack's models are hundreds of megabytes together, 400 signs'
// guide meshes more); a `take` that returns false ends the call there with no
// failure of its own (the taker keeps why).
EditResult<void> gather_job_files(DesignSession& session, bool include_step,
                                  const std::optional<std::vector<std::string>>& warnings,
                                  const std::function<bool(BundleFile&&)>& take);

// The tree written into `dir` (absolute or relative to the working folder,
// created when missing) through the folder guard (prepare_export_folder): a
// file no export of ours wrote is refused with 422 "folder_not_empty"; the
// previous export is set aside and put back when this one fails. Answers the
// absolute paths written, in order, each once. A writer's sentence or a
// file-system failure is 422 "not_exported"
// "failed to export design to {dir}: {reason}"; other design failures as
// api_error_from_edit maps them.
Result<std::vector<std::string>, ApiError> export_to_folder(DesignSession& session, const std::string& dir,
                                                            bool include_step, const CamGateway& gateway,
                                                            const std::optional<std::vector<std::string>>& warnings = {});

// POST /designs/{id}/export/files: the body read and `dir` checked before the
// design is looked up, then export_to_folder; 200 {"dir", "files"}.
service::Response export_to_folder_route(const AppState& state, service::Request& request);

}  // namespace kolvo::server
