// The job export run: the open design's whole job written into a folder the
// caller chose (panel sheets, item models and guides, CAM projects and
// programs when asked, panel instructions, README), with the reason when no
// G-code could be made. Whatever fails and wherever the run is cut off, the
// folder holds the previous export or the new one, never a mix: nothing is
// written before the folder's checks pass, the previous export is set aside
// first and put back by the undo, and the folder's turn is held throughout.
//
// Runs on one design work thread (the design's close and the server's stop
// cancel its token, checked between steps and inside the CAM send). The
// design's lock is taken only inside the steps' reads; no lock is held across
// a CAM call or a file write.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api_model/job_export.h"
#include "base/result.h"
#include "server/cam/quorvane/gateway.h"
#include "server/designs/state/design_state.h"
#include "server/error/api_error.h"
#include "server/export/folder/export_folder.h"

namespace kolvo::server {

inline constexpr std::string_view kJobFolderLogTarget = "kolvo_server::cam::folder::aside";

// A member left out takes its default.
struct JobExportRequest {
  std::optional<std::string> folder;
  std::optional<std::int32_t> panel;  // 1-based across the stocks; none: every board
  bool gcode = true;
  bool models = true;
  bool printed = true;
  bool guides = true;
  friend bool operator==(const JobExportRequest&, const JobExportRequest&) = default;
};

// The returned guard holds the folder's turn until it finishes or is dropped.
// Made absolute and normal, created; a finished export's leftovers removed; an
// unfinished export undone and the previous one put back (logged); refused
// when it holds a file no export of ours wrote (422 "folder_not_empty") or the
// CAM application has a previous project open (422 "project_open"); then the
// previous export and its sidecars set aside. Any other failure is 422
// "not_exported" "failed to export into {folder as given}: {reason}".
Result<ExportFolder, ApiError> prepare_job_folder(const std::optional<std::string>& folder, const CamGateway& gateway);

// The same for every folder export, "not_exported" worded
// "{failure_prefix}{folder as given}: {reason}".
Result<ExportFolder, ApiError> prepare_export_folder(const std::optional<std::string>& folder, const CamGateway& gateway,
                                                     std::string_view failure_prefix);

// As a job folder's README lists them, from the design the export reads (its
// frozen copy).
using ReadmeWarnings = std::function<EditResult<std::vector<std::string>>(DesignSession&)>;

// The answer, or the first failure with the folder as before the call. The
// README lists `readme_warnings`' list when given and available (so it is the
// folder export's), else the answer's.
Result<api_model::JobExport, ApiError> run_job_export(DesignSession& session, const JobExportRequest& request,
                                                      const CamGateway& gateway,
                                                      const ReadmeWarnings& readme_warnings = {});

}  // namespace kolvo::server
